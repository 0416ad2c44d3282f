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
}

bool SessionWatch::isTold(const QString &name) const
{
    return m_causes.agCause(name) == StopCauses::AgCauseStalled;
}

void SessionWatch::requestSent(Request request)
{
    m_lastRequestAt = m_now();
    m_pending = request;
    m_pendingSince = m_lastRequestAt;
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
    if (code != MeterStatus::ConfigurationNeeded)
        return;
    m_configAsks.append(now);
    while (now - m_configAsks.first() > kConfigAskWindowMs)
        m_configAsks.removeFirst();
    if (m_configReads == 0 && m_configAsks.size() < kConfigAsksTold)
        return;
    // Asked again for a configuration just read: each round of the loop (the configuration,
    // a login, the request again) goes at the pace of the request it answers.
    const bool data = request == Data;
    m_loopPaceMs = data ? pollMs : kRequestPacingMs;
    m_causes.statusHeld(requestName(request), code, m_loopPaceMs * (data ? 3 : 2));
}

void SessionWatch::samplesCame(const QStringList &names)
{
    m_configReads = 0;
    m_loopPaceMs = 0;
    const qint64 now = m_now();
    for (const QString &name : names) {
        auto it = m_waits.find(name);
        if (it != m_waits.end())
            it->handedAt = now;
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
        if (now - it->since < stallMs || (it->handedAt != kNever && now - it->handedAt < pollMs))
            continue;
        const QString text = describe(*it, stallMs);
        if (isTold(it.key())) {
            // Kept true as the meter's answers change; told once.
            if (text != it->text)
                m_causes.rewordAgCause(it.key(), StopCauses::AgCauseStalled, text);
        } else if (m_causes.shownCause(it.key()).isEmpty()) {
            m_causes.beginAgCause(it.key(), StopCauses::AgCauseStalled, text);
        }
        it->text = text;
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
        const qint64 bound = it->since + kStallPolls * pollMs;
        const qint64 ms = std::max<qint64>(
            0, it->handedAt == kNever ? bound - now : std::max(bound, it->handedAt + pollMs) - now);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

QString SessionWatch::describe(const Wait &wait, qint64 stallMs) const
{
    // Per request, the codes answered since the audiogroup's last stored sample, in order.
    QList<int> codes[RequestCount];
    for (const Answer &answer : m_answers)
        if (answer.at >= wait.since && !codes[answer.request].contains(answer.code))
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
    QString text = QStringLiteral("no sample stored for more than %1 s; ").arg(stallMs / 1000);
    if (!answered.isEmpty()) {
        const QString last = answered.takeLast();
        text += QStringLiteral("the meter at %1 answers %2")
                    .arg(m_address, answered.isEmpty()
                                        ? last
                                        : answered.join(QStringLiteral(", ")) +
                                              QStringLiteral(" and ") + last);
    } else if (m_pendingSince != kNever) {
        text += QStringLiteral("the meter at %1 does not answer its %2 request")
                    .arg(m_address, QLatin1String(requestName(m_pending)));
    } else {
        text += QStringLiteral("no data request was sent to the meter at %1 for it")
                    .arg(m_address);
    }
    if (wait.storeCode != 0)
        text += QStringLiteral("; its samples are not stored: %1")
                    .arg(wait.storeProblem.isEmpty() ? storeText(wait.storeCode)
                                                     : wait.storeProblem);
    return text;
}
