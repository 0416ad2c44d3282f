#include "SessionWatch.h"

#include "MeterStatus.h"
#include "StopCauses.h"

#include "data/AgStoreResult.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The answers kept: a few polls of a meter that runs through all three requests.
constexpr int kAnswersKept = 32;
// The pace of a held login or configuration request.
constexpr qint64 kRequestPacingMs = 1000;

const char *requestName(int request)
{
    static constexpr const char *kNames[] = {"login", "data", "configuration"};
    return kNames[request];
}

QString codeText(int code)
{
    return code == MeterStatus::NoReply ? QStringLiteral("a reply the program cannot use")
                                        : QStringLiteral("status %1").arg(code);
}

QString storeText(int code)
{
    if (code == -1)
        return QStringLiteral("its database is not open");
    if (code == kStoreFailedCode)
        return QStringLiteral("the store took none of them");
    return QString::fromUtf8(sqlite3_errstr(code));
}

} // namespace

SessionWatch::SessionWatch(StopCauses &causes, Clock now) : m_causes(causes), m_now(std::move(now))
{
}

void SessionWatch::setMeter(const QString &address, const QStringList &loggingAudioGroups)
{
    m_address = address;
    for (auto it = m_waits.begin(); it != m_waits.end();) {
        if (loggingAudioGroups.contains(it.key())) {
            ++it;
            continue;
        }
        if (isTold(it.key()))
            m_causes.endAgCause(it.key(), "logging switched off");
        it = m_waits.erase(it);
    }
    const qint64 now = m_now();
    for (const QString &name : loggingAudioGroups)
        if (!m_waits.contains(name))
            m_waits.insert(name, Wait(now));
}

void SessionWatch::restart()
{
    const qint64 now = m_now();
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it)
        if (!isTold(it.key()))
            *it = Wait(now);
    // A reply the pause dropped never comes.
    m_pendingSince = kNever;
}

bool SessionWatch::isTold(const QString &name) const
{
    return m_causes.agCause(name) == StopCauses::AgCauseStalled;
}

void SessionWatch::requestSent(Request request, bool sent, const QStringList &asked)
{
    if (!sent)
        return;
    const qint64 now = m_now();
    m_lastRequestAt = now;
    m_pending = request;
    m_pendingSince = now;
    if (request != Data)
        return;
    m_lastDataRequestAt = now;
    for (const QString &name : asked) {
        auto it = m_waits.find(name);
        if (it != m_waits.end())
            ++it->asked;
    }
}

void SessionWatch::replied(Request request, int code, qint64 pollMs)
{
    const qint64 now = m_now();
    if (m_pending == request)
        m_pendingSince = kNever;
    m_answers.append(Answer{now, request, code});
    if (m_answers.size() > kAnswersKept)
        m_answers.removeFirst();
    if (request == Config) {
        if (code == MeterStatus::Success)
            ++m_configReads;
        return;
    }
    if (code != MeterStatus::ConfigurationNeeded || m_configReads == 0)
        return;
    // Asked again for a configuration just read: each round of the loop (the configuration,
    // a login, the request again) goes at the pace of the request it answers.
    const bool data = request == Data;
    m_loopPaceMs = data ? pollMs : kRequestPacingMs;
    m_causes.statusHeld(requestName(request), code, m_loopPaceMs * (data ? 3 : 2));
}

void SessionWatch::dataCame(const QStringList &withSamples)
{
    m_configReads = 0;
    m_loopPaceMs = 0;
    const qint64 now = m_now();
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
        if (withSamples.contains(it.key())) {
            it->handedAt = now;
            it->samplesCame = true;
        } else {
            ++it->repliesWithout;
        }
    }
}

void SessionWatch::stored(const QString &name, int code, int storedSamples,
                          const QString &problem)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    it->handedAt = kNever;
    if (storedSamples <= 0) {
        if (code != 0 && code != kStoreGapCode) {
            it->storeCode = code;
            it->storeProblem = problem;
        }
        return;
    }
    if (isTold(name))
        m_causes.endAgCause(name);
    *it = Wait(m_now());
}

qint64 SessionWatch::msUntilRequestAllowed() const
{
    if (m_loopPaceMs <= 0 || m_lastRequestAt == kNever)
        return 0;
    return std::max<qint64>(0, m_lastRequestAt + m_loopPaceMs - m_now());
}

void SessionWatch::check(qint64 pollMs)
{
    const qint64 now = m_now();
    const qint64 stallMs = kStallPolls * pollMs;
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
        if (isTold(it.key())) {
            // Kept true as things change; told once.
            const QString text = describe(*it, stallMs);
            if (text != it->text)
                m_causes.rewordAgCause(it.key(), StopCauses::AgCauseStalled, text);
            it->text = text;
            continue;
        }
        // While a cause of its own tells it, the wait runs from now: a meter that comes
        // back from an outage has its polls to deliver before anything more is told.
        if (!m_causes.shownCause(it.key()).isEmpty()) {
            const qint64 handedAt = it->handedAt;
            *it = Wait(now);
            it->handedAt = handedAt;
            continue;
        }
        if (now - it->since < stallMs || (it->handedAt != kNever && now - it->handedAt < pollMs))
            continue;
        it->text = describe(*it, stallMs);
        m_causes.beginAgCause(it.key(), StopCauses::AgCauseStalled, it->text);
    }
}

qint64 SessionWatch::msUntilCheck(qint64 pollMs) const
{
    const qint64 now = m_now();
    qint64 due = -1;
    for (auto it = m_waits.cbegin(); it != m_waits.cend(); ++it) {
        // A wait told, by this watch or by a cause of its own, is looked at again only as
        // replies come: a cause ends with one, which wakes the thread anyway.
        if (isTold(it.key()) || !m_causes.shownCause(it.key()).isEmpty())
            continue;
        qint64 at = it->since + kStallPolls * pollMs;
        if (it->handedAt != kNever)
            at = std::max(at, it->handedAt + pollMs);
        const qint64 ms = std::max<qint64>(0, at - now);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

QString SessionWatch::describe(const Wait &wait, qint64 stallMs) const
{
    const QString stalled = QStringLiteral("no sample stored for more than %1 s; ").arg(stallMs / 1000);
    // What became of this audiogroup's samples first: the meter may be fine.
    if (wait.handedAt != kNever)
        return stalled + QStringLiteral("its database has not answered for %1 s")
                             .arg((m_now() - wait.handedAt) / 1000);
    if (wait.storeCode != 0)
        return stalled + QStringLiteral("its samples are not stored: %1")
                             .arg(wait.storeProblem.isEmpty() ? storeText(wait.storeCode)
                                                              : wait.storeProblem);
    if (wait.samplesCame)
        return stalled + QStringLiteral("the meter at %1 sends samples of it, but none was stored")
                             .arg(m_address);
    if (wait.repliesWithout > 0)
        return stalled + QStringLiteral("the meter at %1 answers its data request with status 0 "
                                        "but sends no new sample of it")
                             .arg(m_address);
    if (wait.asked == 0 && m_lastDataRequestAt != kNever && m_lastDataRequestAt >= wait.since)
        return stalled + QStringLiteral("it is not asked for samples: its database has not said "
                                        "which sample it holds last");
    return stalled + describeAnswers(wait.since);
}

QString SessionWatch::describeAnswers(qint64 since) const
{
    // Per request, the codes answered since, in order.
    QList<int> codes[RequestCount];
    for (const Answer &answer : m_answers)
        if (answer.at >= since && !codes[answer.request].contains(answer.code))
            codes[answer.request].append(answer.code);
    QStringList answered;
    for (int request : {Login, Config, Data}) {
        QStringList texts;
        for (int code : qAsConst(codes[request]))
            texts << codeText(code);
        if (!texts.isEmpty())
            answered << QStringLiteral("its %1 request with %2")
                            .arg(QLatin1String(requestName(request)),
                                 texts.join(QStringLiteral(" and ")));
    }
    if (!answered.isEmpty()) {
        const QString last = answered.takeLast();
        return QStringLiteral("the meter at %1 answers %2")
            .arg(m_address, answered.isEmpty() ? last
                                               : answered.join(QStringLiteral(", ")) +
                                                     QStringLiteral(" and ") + last);
    }
    if (m_pendingSince != kNever)
        return QStringLiteral("the meter at %1 does not answer its %2 request")
            .arg(m_address, QLatin1String(requestName(m_pending)));
    return QStringLiteral("no request was sent to the meter at %1 meanwhile").arg(m_address);
}
