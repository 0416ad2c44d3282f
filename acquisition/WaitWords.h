#pragma once

#include <QString>

// The sentences that tell how long something was waited for, built in one place for the log
// (as told, at a bound) and for the lights (as read, their seconds counting).
namespace WaitWords {

// "no sample stored for [more than ]<seconds> s; <words>"
QString noSampleStored(qint64 seconds, const QString &words, bool moreThan = false);
// "the meter at <address> has not answered its <request> request", which forSeconds completes.
QString notAnswered(const QString &address, const char *request);
// "<words> for <seconds> s"
QString forSeconds(const QString &words, qint64 seconds);
// "the meter at <address> answers its <request> request after <seconds> s", to a tenth.
QString answersAfter(const QString &address, const char *request, qint64 delayMs);
// The whole seconds from since to now (monotonic ms), as a clock's seconds tick: the lights
// change on the whole seconds of the clock, whenever the wait began.
qint64 secondsBetween(qint64 since, qint64 now);

} // namespace WaitWords
