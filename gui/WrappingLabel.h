#pragma once

#include <QLabel>

class QPainter;

// A label whose plain text wraps at its spaces. A word wider than a line (a long path)
// starts a line of its own and wraps after its separators, so that the text is shown whole
// instead of cut and no separator stands alone at a line's end. Its text() stays the text as
// given.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as it is shown in lines of `width` pixels.
    QStringList wrapLines(qreal width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the lines wrapLines gave out in `width` pixels and, with a painter, draws them
    // from `origin`; the height taken.
    qreal layOut(const QStringList &lines, qreal width, QPainter *painter,
                 const QPointF &origin) const;
};
