#include "FloatingPointNumberValidator.h"

#include <QRegularExpression>

FloatingPointNumberValidator::FloatingPointNumberValidator(QObject *parent, int maximumLength)
    : QValidator(parent), m_maximumLength(maximumLength)
{
}

FloatingPointNumberValidator::~FloatingPointNumberValidator() = default;

void FloatingPointNumberValidator::setRange(double bottom, double top)
{
    m_ranged = true;
    m_bottom = bottom;
    m_top = top;
}

QValidator::State FloatingPointNumberValidator::validate(QString &input, int &) const
{
    static const QRegularExpression number(QStringLiteral("\\A-?[0-9]{0,2}\\.?[0-9]?\\z"));
    if (!number.match(input).hasMatch())
        return Invalid;
    // Refused at once, so that the field never holds what cannot be saved. Typed from the
    // left, every allowed number of a range about zero gets there through texts inside it.
    bool isNumber = false;
    const double value = input.toDouble(&isNumber);
    if (m_ranged && isNumber && (value < m_bottom || value > m_top))
        return Invalid;
    return Acceptable;
}
