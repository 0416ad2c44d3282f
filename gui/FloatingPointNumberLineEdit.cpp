#include "FloatingPointNumberLineEdit.h"

#include "FloatingPointNumberValidator.h"
#include "NumberValidatorFactory.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The widest value of the usual form: "-99.9" can be typed, and _config.xml may hold two
// decimals, as "-17.25".
const char kWidestValue[] = "-99.99";
// What QLineEdit keeps between the edge of its contents and the text, on either side.
constexpr int kInnerMargin = 2;
// The step by which a longer text's font is made smaller until the text fits.
constexpr double kShrinkStep = 0.5;

} // namespace

FloatingPointNumberLineEdit::FloatingPointNumberLineEdit(QWidget *parent)
    : QLineEdit(parent),
      m_validator(static_cast<FloatingPointNumberValidator *>(
          createNumberValidator(kFloatingPointNumberValidator, 5, this))),
      m_font(font())
{
    setAlignment(Qt::AlignCenter);
    setValidator(m_validator);
    connect(this, &QLineEdit::textChanged, this, &FloatingPointNumberLineEdit::fitText);
}

FloatingPointNumberLineEdit::~FloatingPointNumberLineEdit() = default;

int FloatingPointNumberLineEdit::wholeValueWidth() const
{
    return QFontMetrics(m_font).horizontalAdvance(QLatin1String(kWidestValue)) + textOverhead();
}

void FloatingPointNumberLineEdit::setRange(double bottom, double top)
{
    m_validator->setRange(bottom, top);
}

void FloatingPointNumberLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && !m_fitting) {
        m_font = font();
        fitText();
    }
}

void FloatingPointNumberLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    fitText();
}

int FloatingPointNumberLineEdit::textOverhead() const
{
    // A text wider than its room is scrolled to keep the cursor in view, which hides the
    // sign: the room holds the text and the cursor after it, within the margins and frame.
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int frame = option.rect.width() - contents.width();
    return style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this) + 2 * kInnerMargin +
           margins.left() + margins.right() + frame;
}

void FloatingPointNumberLineEdit::fitText()
{
    // Only a stored value with more digits than can be typed, as "-0.123457", is longer
    // than the field is wide: it is drawn smaller rather than scrolled out of sight.
    const int room = width() - textOverhead();
    QFont shown = m_font;
    while (QFontMetrics(shown).horizontalAdvance(text()) > room &&
           shown.pointSizeF() > 2 * kShrinkStep)
        shown.setPointSizeF(shown.pointSizeF() - kShrinkStep);
    if (shown == font())
        return;
    m_fitting = true;
    setFont(shown);
    m_fitting = false;
}
