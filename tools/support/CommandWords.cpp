/*
 * Splits a line on runs of whitespace and reads words as numbers, with m_ok recording whether any
 * word read so far failed to parse.
 */
#include "CommandWords.h"

CommandWords::CommandWords(const QString &line)
    : m_words(line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
{
}

int CommandWords::integer(int index, int fallback)
{
    if (index >= m_words.size())
        return fallback;
    bool good = false;
    const int value = m_words.at(index).toInt(&good);
    m_ok = m_ok && good;
    return value;
}

double CommandWords::number(int index, double fallback)
{
    if (index >= m_words.size())
        return fallback;
    bool good = false;
    const double value = m_words.at(index).toDouble(&good);
    m_ok = m_ok && good;
    return value;
}
