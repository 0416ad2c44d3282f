/*
 * Wraps a label's plain text into lines and paints them. wrapLines breaks the text at spaces by
 * measuring each candidate line with the label's font, and cuts an over-wide word after its
 * separators or, failing that, between characters. layOut then sets each finished line as a
 * QTextLayout of its own, with no wrapping, and either only sums the line heights or also draws
 * them. heightForWidth and paintEvent both run wrapLines and then layOut on the same contents
 * width, so the height asked for is the height painted.
 */
#include "WrappingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace {

// Only slash and backslash count: a word with neither is one part, and if it is wider than a line
// it breaks between characters.
bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// A path cut after each separator; the root's separators stay with the first folder, so that
// no part is a separator alone.
QStringList pathParts(const QString &word)
{
    // Example: "//srv/a/b" gives "//srv/", "a/", "b"; the leading "//" has no name before it, so
    // nothing is cut there.
    QStringList parts;
    QString part;
    bool named = false;
    for (const QChar c : word) {
        part += c;
        if (!isSeparator(c)) {
            named = true;
        } else if (named) {
            parts << part;
            part.clear();
            named = false;
        }
    }
    // The remainder after the last separator, such as a file name, is the final part.
    if (!part.isEmpty())
        parts << part;
    return parts;
}

} // namespace

WrappingLabel::WrappingLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

QStringList WrappingLabel::wrapLines(qreal width) const
{
    const QFontMetricsF metrics(font());
    // Widths are compared in fractional pixels with the same font that layOut uses, so a line
    // judged to fit is not cut when drawn.
    const auto fits = [&metrics, width](const QString &text) {
        return metrics.horizontalAdvance(text) <= width;
    };
    QStringList lines;
    // A newline always ends a line; an empty paragraph still gives one empty line, so blank lines
    // keep their height.
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QString line;
        bool started = false; // an empty word (two spaces) still takes its space
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (const QString &word : words) {
            const QString longer = started ? line + QLatin1Char(' ') + word : word;
            if (fits(longer)) {
                line = longer;
                started = true;
                continue;
            }
            // Only the very first word of a paragraph has nothing before it to flush.
            if (started)
                lines << line;
            line.clear();
            started = true;
            if (fits(word)) {
                line = word;
                continue;
            }
            // Wider than a line: it stands at a line's start and breaks only where it must,
            // after a separator, or anywhere within a part wider than a line.
            const QStringList parts = pathParts(word);
            for (const QString &part : parts) {
                // The line was cleared above, so the first part is tested on its own; later parts
                // join it for as long as they fit.
                if (fits(line + part)) {
                    line += part;
                    continue;
                }
                if (!line.isEmpty())
                    lines << line;
                line.clear();
                for (const QChar c : part) {
                    // The emptiness check puts at least one character on each line, even a
                    // character wider than the whole width, so the loop always moves forward.
                    if (!line.isEmpty() && !fits(line + c)) {
                        lines << line;
                        line.clear();
                    }
                    line += c;
                }
            }
        }
        // The paragraph's last line is added even when empty.
        lines << line;
    }
    return lines;
}

qreal WrappingLabel::layOut(const QStringList &lines, qreal width, QPainter *painter,
                            const QPointF &origin) const
{
    // Only the horizontal alignment goes to the layout; paintEvent places the block vertically
    // itself.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    // The lines are already broken; NoWrap keeps QTextLayout from breaking them again.
    option.setWrapMode(QTextOption::NoWrap);
    qreal height = 0;
    for (const QString &text : lines) {
        QTextLayout layout(text, font());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // The full width gives the horizontal alignment room to right-align or centre each line.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        layout.endLayout();
        height += line.height();
        // With no painter, this only measures.
        if (painter)
            layout.draw(painter, origin);
    }
    return height;
}

bool WrappingLabel::hasHeightForWidth() const
{
    return true;
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Example: a width of 200 with margins of 4 left and 4 right leaves lines of 192 pixels.
    const qreal lineWidth = width - margins.left() - margins.right();
    const qreal height = layOut(wrapLines(lineWidth), lineWidth, nullptr, QPointF());
    // Rounded up so a fractional last line is not clipped: a height of 37.2 becomes 38 before the
    // margins are added.
    return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    const int width = QLabel::sizeHint().width();
    // When a maximum width is set, the height is the one for that width; otherwise it is the one
    // for QLabel's own hinted width.
    return QSize(width, heightForWidth(maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    // The minimum is the full hint, so a layout cannot squeeze the label below the height its
    // wrapped text needs.
    return sizeHint();
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    const QStringList lines = wrapLines(area.width());
    // Measuring first gives the block's height for vertical alignment; the same lines are then
    // drawn, so nothing is wrapped twice differently.
    const qreal height = layOut(lines, area.width(), nullptr, QPointF());
    qreal top = area.top();
    // std::max keeps a block taller than the area starting at the top instead of above it.
    if (alignment() & Qt::AlignVCenter)
        top += std::max<qreal>(0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += std::max<qreal>(0, area.height() - height);
    QPainter painter(this);
    // The colour follows the enabled state, so a disabled label is drawn in the palette's disabled
    // colour.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    layOut(lines, area.width(), &painter, QPointF(area.left(), top));
}
