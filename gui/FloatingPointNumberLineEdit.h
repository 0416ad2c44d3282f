#pragma once

#include <QFont>
#include <QLineEdit>

class FloatingPointNumberValidator;

// A centred line edit for a threshold such as "-12.5": sign, two digits, point, one digit.
class FloatingPointNumberLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FloatingPointNumberLineEdit(QWidget *parent);
    ~FloatingPointNumberLineEdit() override;

    // The least width at which the widest value of the usual form shows whole, sign and
    // decimals included, in the field's font and style.
    int wholeValueWidth() const;
    // Numbers outside bottom..top cannot be typed.
    void setRange(double bottom, double top);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the frame, the margins and the cursor take of the field's width.
    int textOverhead() const;
    void fitText();

    FloatingPointNumberValidator *m_validator;
    // The font given to the field; a longer text is shown in a smaller one.
    QFont m_font;
    bool m_fitting = false;
};
