/*
 * Builds the words the stop causes use for waits and late replies, and the whole-second difference
 * between two millisecond times.
 */
#include "WaitWords.h"

#include <algorithm>

namespace WaitWords {

QString noSampleStored(qint64 seconds, const QString &words, bool moreThan)
{
    return QStringLiteral("no sample stored for %1%2 s; %3")
        .arg(moreThan ? QStringLiteral("more than ") : QString())
        .arg(seconds)
        .arg(words);
}

QString notAnswered(const QString &address, const char *request)
{
    return QStringLiteral("the meter at %1 has not answered its %2 request")
        .arg(address, QLatin1String(request));
}

QString forSeconds(const QString &words, qint64 seconds)
{
    return QStringLiteral("%1 for %2 s").arg(words).arg(seconds);
}

QString answersAfter(const QString &address, const char *request, qint64 delayMs)
{
    // delayMs is cut to tenths, never rounded: 12399 gives 12.3.
    return QStringLiteral("the meter at %1 answers its %2 request after %3 s")
        .arg(address, QLatin1String(request))
        .arg(delayMs / 100 / 10.0, 0, 'f', 1);
}

qint64 secondsBetween(qint64 since, qint64 now)
{
    // Seconds are cut before subtracting, so since 1999 and now 3001 give 2; a negative result
    // becomes 0.
    return std::max<qint64>(0, now / 1000 - since / 1000);
}

} // namespace WaitWords
