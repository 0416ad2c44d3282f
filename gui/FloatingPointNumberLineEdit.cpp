#include "FloatingPointNumberLineEdit.h"

#include "NumberValidatorFactory.h"

#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The widest text the validator lets through; a stored value such as "-1.25" is as wide.
const char kWidestValue[] = "-99.9";
// What QLineEdit keeps between the edge of its contents and the text, on either side.
constexpr int kInnerMargin = 2;

} // namespace

FloatingPointNumberLineEdit::FloatingPointNumberLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
    setValidator(createNumberValidator(kFloatingPointNumberValidator, 5, this));
}

FloatingPointNumberLineEdit::~FloatingPointNumberLineEdit() = default;

int FloatingPointNumberLineEdit::wholeValueWidth() const
{
    // A text wider than its room is scrolled to keep the cursor in view, which hides the
    // sign: the room holds the text and the cursor after it, within the margins and frame.
    const int text = fontMetrics().horizontalAdvance(QLatin1String(kWidestValue)) +
                     style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int frame = option.rect.width() - contents.width();
    return text + 2 * kInnerMargin + margins.left() + margins.right() + frame;
}
