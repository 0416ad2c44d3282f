#pragma once

#include <QValidator>

// Accepts an optional minus sign, up to two digits, an optional point and one optional
// last digit ("-12.5", "12.", ".5", "-", "123"); the empty text too. Never Intermediate.
// The maximum length is kept but plays no part in the check.
class FloatingPointNumberValidator : public QValidator
{
public:
    FloatingPointNumberValidator(QObject *parent, int maximumLength);
    ~FloatingPointNumberValidator() override;

    State validate(QString &input, int &pos) const override;
    int getMaximumLength() const { return m_maximumLength; }
    // From now on a number outside bottom..top is refused too; the texts that are no
    // number yet ("", "-", ".", "-.") stay allowed.
    void setRange(double bottom, double top);

private:
    int m_maximumLength;
    bool m_ranged = false;
    double m_bottom = 0.0;
    double m_top = 0.0;
};
