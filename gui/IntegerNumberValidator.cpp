#include "IntegerNumberValidator.h"

#include <QRegularExpression>

IntegerNumberValidator::IntegerNumberValidator(QObject *parent, int maximumLength)
    : QValidator(parent), m_maximumLength(maximumLength)
{
}

IntegerNumberValidator::~IntegerNumberValidator() = default;

void IntegerNumberValidator::setRange(int bottom, int top)
{
    m_ranged = true;
    m_bottom = bottom;
    m_top = top;
}

QValidator::State IntegerNumberValidator::validate(QString &input, int &) const
{
    // \d would also take digits of other scripts, which no number parser here reads.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z"));
    if (input.size() > m_maximumLength || !digits.match(input).hasMatch())
        return Invalid;
    // Refused at once, so that the field never holds what cannot be saved.
    bool isNumber = false;
    const int value = input.toInt(&isNumber, 10);
    if (m_ranged && isNumber && (value < m_bottom || value > m_top))
        return Invalid;
    return Acceptable;
}
