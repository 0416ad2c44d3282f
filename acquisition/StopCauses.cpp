/*
 * Collects what keeps a meter's audiogroups from their samples and passes it to the
 * AcquisitionAgManager. There are three kinds: the link cause, the meter-wide MeterCause slots,
 * and each audiogroup's own cause. Session events move a MeterCause through holdMeterCause (begun
 * or seen again), clearMeterCause (holding no longer), dimMeterCause (off the lights) and
 * endMeterCause (end logged, text emptied). The end comes either at once or, through
 * endQuietMeterCause, after kQuietMs unseen. Every change that can alter a light calls publishAll,
 * which resends the stop cause and late-replies note of each audiogroup that the last setMeter
 * listed.
 */
#include "StopCauses.h"

#include "AcquisitionAgManager.h"
#include "MeterStatus.h"
#include "RequestFailure.h"
#include "WaitWords.h"

#include "config/InstrumentConfig.h"

#include <ORQLogging.h>

#include <algorithm>

StopCauses::StopCauses(AcquisitionAgManager &agManager, Clock now)
    : m_agManager(agManager), m_now(std::move(now))
{
}

// Replaces the list that publishAll walks; causes already kept in m_agCauses stay, keyed by name.
void StopCauses::setMeter(const InstrumentConfig &config)
{
    m_nameUtf8 = config.getName().toUtf8();
    // Both parts are trimmed, so host " h " and port "80 " give "h:80".
    m_address =
        QStringLiteral("%1:%2").arg(config.getIpAdr().trimmed(), config.getPort().trimmed());
    m_audioGroups.clear();
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    for (const AgConfig &agConfig : agConfigs)
        m_audioGroups.append(agConfig.getName());
}

void StopCauses::logAgCause(const QString &name, const QString &text)
{
    KIV_LOG(2, "Device[%s] audiogroup %s: %s\n", meterName(), qUtf8Printable(name),
            qUtf8Printable(text));
}

void StopCauses::showAgCause(const QString &name, const QString &text, qint64 noSampleSince)
{
    // operator[] inserts an empty entry for a new name; unchanged words and time skip the publish.
    AgCause &current = m_agCauses[name];
    if (current.text == text && current.noSampleSince == noSampleSince)
        return;
    current = AgCause{text, noSampleSince};
    publish(name);
}

void StopCauses::endAgCause(const QString &name, const char *again, qint64 heldMs,
                            const QString &told)
{
    // Only logs, changing no stored cause; heldMs 1999 is logged as 1 s.
    KIV_LOG(4, "Device[%s] audiogroup %s: %s, %lld s after: %s\n", meterName(),
            qUtf8Printable(name), again, static_cast<long long>(heldMs / 1000),
            qUtf8Printable(told));
}

void StopCauses::requestFailed(int networkError, int httpStatus)
{
    const QString cause = RequestFailure(networkError, httpStatus).describe(m_address);
    // Only the first failure of an outage stamps its start and marks the meter unreachable; later
    // failures keep that start.
    if (m_linkCause.isEmpty()) {
        m_linkCauseSince = m_now();
        m_agManager.setUnreachable(true);
    }
    // Late replies and waits end where replies stop: the outage is told as its own.
    clearMeterCause(m_late);
    clearMeterCause(m_wait);
    // The lights are republished only when the words change, while the entry below is logged for
    // every failure.
    if (cause != m_linkCause) {
        m_linkCause = cause;
        publishAll();
    }
    KIV_LOG(2, "Device[%s] no samples: %s\n", meterName(), qUtf8Printable(cause));
}

bool StopCauses::meterAnswered()
{
    // False when no failure was pending, so the caller learns whether this reply ended an outage.
    if (m_linkCause.isEmpty())
        return false;
    KIV_LOG(4, "Device[%s] the meter answers again, %lld s after: %s\n", meterName(),
            static_cast<long long>((m_now() - m_linkCauseSince) / 1000),
            qUtf8Printable(m_linkCause));
    m_linkCause.clear();
    m_agManager.setUnreachable(false);
    publishAll();
    return true;
}

void StopCauses::passwordRefused(qint64 retryMs)
{
    // retryMs is shown in whole minutes: 90000 gives 1, 30000 gives 0.
    beginMeterCause(m_password,
                    QStringLiteral("the meter at %1 refuses the password; it is asked again "
                                   "every %2 minutes")
                        .arg(m_address)
                        .arg(retryMs / 60000));
    logBegun(m_password.logged, "no samples: " + m_password.text.toUtf8());
}

void StopCauses::passwordAccepted()
{
    endMeterCause(m_password, "the meter accepts the password again");
}

int StopCauses::countWithinWindow(QList<qint64> &times) const
{
    // After the append times is never empty, so first() is defined. Example: [0, 30000] at now
    // 70000 becomes [30000, 70000] and 2 is returned; an entry exactly 60000 ms old stays.
    const qint64 now = m_now();
    times.append(now);
    while (now - times.first() > kSessionEndWindowMs)
        times.removeFirst();
    return times.size();
}

void StopCauses::sessionEnded()
{
    // Fewer than kSessionEndsTold ends in the window tell nothing unless the cause already holds;
    // then each end holds it again, refreshing seen and pushing back its quiet end.
    if (countWithinWindow(m_sessionEnds) < kSessionEndsTold && m_sessions.text.isEmpty())
        return;
    beginSamplesCause(m_sessions,
                      QStringLiteral("the meter at %1 keeps ending this program's session, %2 "
                                   "times or more within a minute: likely another program "
                                   "logs the same meter")
                        .arg(m_address)
                        .arg(kSessionEndsTold));
    logBegun(m_sessions.logged, m_sessions.text.toUtf8());
}

bool StopCauses::dataRefused(qint64 retryMs)
{
    // With refusals at 0, 20000 and 50000 ms the third call returns true; once held, every refusal
    // returns true until samplesCame ends it.
    if (countWithinWindow(m_dataRefusals) < kSessionEndsTold && m_dataRefused.text.isEmpty())
        return false;
    beginSamplesCause(m_dataRefused,
                      QStringLiteral("the meter at %1 accepts the password at login but refuses "
                                   "the session's data requests; it is logged in again every "
                                   "%2 minutes")
                        .arg(m_address)
                        .arg(retryMs / 60000));
    logBegun(m_dataRefused.logged, "no samples: " + m_dataRefused.text.toUtf8());
    return true;
}

void StopCauses::samplesCame()
{
    // Stamped first, so beginSamplesCause dates a later cause from this reply.
    m_samplesAt = m_now();
    // Only refusals in a row count: samples show that the meter hands its data out.
    m_dataRefusals.clear();
    // Refused data and a meter wait end at once, not after the quiet time.
    endMeterCause(m_dataRefused, "samples come again");
    endMeterCause(m_wait, "samples come again");
    // Samples came: whatever the lights said of a held status, a bad reply or the sessions
    // ended is past, though their ends wait to be sure.
    for (MeterCause *cause : {&m_status, &m_malformed, &m_sessions}) {
        clearMeterCause(*cause);
        dimMeterCause(*cause);
    }
    // Only status and sessions can end here, and only once unseen for kQuietMs; a malformed reply
    // ends through wellFormedReply.
    endQuietMeterCause(m_status, "samples come again");
    endQuietMeterCause(m_sessions, "the meter keeps this program's session again");
}

void StopCauses::takeOverAsked()
{
    // since is kNever, so the held time counts from this call.
    beginMeterCause(m_takeOver,
                    QStringLiteral("another client holds the session of the meter at %1; "
                                   "logging waits for the user's answer whether to take the "
                                   "meter over")
                        .arg(m_address));
    logBegun(m_takeOver.logged, "no samples: " + m_takeOver.text.toUtf8());
}

void StopCauses::loggingSwitchedOff()
{
    endMeterCause(m_takeOver, "logging switched off for this meter");
}

void StopCauses::takeOverDenied()
{
    endMeterCause(m_takeOver, "the take-over was denied");
}

void StopCauses::takeOverAllowed()
{
    endMeterCause(m_takeOver, "the take-over was allowed");
}

void StopCauses::takeOverNotAsked()
{
    endMeterCause(m_takeOver, "the question whether to take the meter over cannot be shown");
    // The question's end is logged first; the session end then counts toward the repeated-ends
    // cause like any other.
    sessionEnded();
}

void StopCauses::malformedReply(const QString &problem)
{
    beginSamplesCause(m_malformed, QStringLiteral("the meter at %1 sends a reply that is not "
                                                  "well-formed XML: %2")
                                       .arg(m_address, problem));
    logBegun(m_malformed.logged, "no samples: " + m_malformed.text.toUtf8());
}

void StopCauses::wellFormedReply()
{
    // Clearing stops the held time but leaves the cause lit; it goes dark through samplesCame, or
    // when it ends after kQuietMs unseen.
    clearMeterCause(m_malformed);
    endQuietMeterCause(m_malformed, "the meter sends well-formed replies again");
}

void StopCauses::statusHeld(const char *request, int code, qint64 retryMs)
{
    // MeterStatus::NoReply gets words of its own; any other code is shown as its number.
    const QString answer = code == MeterStatus::NoReply
                               ? QStringLiteral("a reply the program cannot use")
                               : QStringLiteral("status %1").arg(code);
    // retryMs 1000 gives "every second", 2500 "every 2.5 seconds", 3000 "every 3 seconds".
    const QString pace = retryMs == 1000 ? QStringLiteral("every second")
                                         : QStringLiteral("every %1 seconds").arg(retryMs / 1000.0);
    beginSamplesCause(m_status,
                      QStringLiteral("the meter at %1 answers its %2 request with %3; it is "
                                     "asked again %4")
                          .arg(m_address, QLatin1String(request), answer, pace));
    logBegun(m_status.logged, "no samples: " + m_status.text.toUtf8());
}

void StopCauses::requestOverdue(const char *request, qint64 sentAt)
{
    const QString words = WaitWords::notAnswered(m_address, request);
    // Calls for the same request and send time while it is lit change nothing.
    if (m_late.lit && m_late.text == words && m_overdueSince == sentAt)
        return;
    // Only the first overdue request of a run is logged, with its wait so far: sent 4000 ms ago
    // gives "... for 4 s".
    const bool begun = m_late.text.isEmpty();
    m_overdueSince = sentAt;
    // Lit, with since at sentAt, so the lights count from when the request went out.
    holdMeterCause(m_late, words, sentAt, true);
    if (begun)
        logBegun(m_late.logged,
                 "no samples: " +
                     WaitWords::forSeconds(words, (m_now() - sentAt) / 1000).toUtf8());
}

void StopCauses::overdueGivenUp(qint64 waitedMs)
{
    // kNever means nothing is overdue, so a second call does nothing.
    if (m_overdueSince == kNever)
        return;
    m_overdueSince = kNever;
    // The words gain the time waited (waitedMs 30500 appends " for 30 s") and are kept for the end
    // entry, then cleared and dimmed off the lights.
    m_late.text = WaitWords::forSeconds(m_late.text, waitedMs / 1000);
    clearMeterCause(m_late);
    dimMeterCause(m_late);
}

void StopCauses::replyTook(const char *request, qint64 delayMs, qint64 boundMs)
{
    m_overdueSince = kNever;
    // A reply within the bound ends the late cause only after kQuietMs with no late reply.
    if (delayMs < boundMs) {
        clearMeterCause(m_late);
        dimMeterCause(m_late);
        endQuietMeterCause(m_late, "the meter answers in time again");
        return;
    }
    // Held unlit and uncleared, which publish shows as the late-replies note rather than as a stop
    // cause; since is set back by the delay, so now 100000 with delayMs 7000 dates it from 93000.
    const bool begun = m_late.text.isEmpty();
    // Its figure changes with every reply: the entry tells the first, the note the latest.
    holdMeterCause(m_late, WaitWords::answersAfter(m_address, request, delayMs),
                   m_now() - delayMs, false);
    if (begun)
        logBegun(m_late.logged, m_late.text.toUtf8());
}

void StopCauses::meterWait(const QString &stalled, qint64 since)
{
    // A late reply or a wait already told covers the meter, so nothing is logged again.
    if (!m_late.text.isEmpty() || !m_wait.text.isEmpty())
        return;
    holdMeterCause(m_wait, stalled, since, false);
    logBegun(m_wait.logged, "no samples: " + stalled.toUtf8());
}

void StopCauses::logBegun(std::string &logged, const QByteArray &what)
{
    // Kept in logged even when level 2 is not written, so logEnded still has the entry.
    logged = ORQ::formatString("Device[%s] %s\n", meterName(), what.constData());
    if (ORQ::logLevel() >= 2)
        ORQ::log(2, logged);
}

void StopCauses::logEnded(std::string &logged)
{
    // Its repeats are counted no longer: should it begin again, that is news.
    if (!logged.empty())
        ORQ::endRepeats(logged);
    logged.clear();
}

void StopCauses::holdMeterCause(MeterCause &cause, const QString &text, qint64 since, bool lit)
{
    // seen is refreshed on every call, even one that changes nothing, which keeps
    // endQuietMeterCause from ending a cause still reported.
    cause.seen = m_now();
    const bool cleared = cause.clearedAt != kNever;
    // Held again before its end was told: the time between is not counted as held.
    const qint64 heldAgainAt = since == kNever ? cause.seen : since;
    // Example: cleared at 10000 and held again at 25000 with since kNever moves since 15000 later.
    if (cleared && !cause.text.isEmpty() && heldAgainAt > cause.clearedAt)
        cause.since += heldAgainAt - cause.clearedAt;
    cause.clearedAt = kNever;
    if (cause.text == text && cause.lit == lit && !cleared)
        return;
    // Only a new cause takes since; new words on a holding cause keep its start.
    if (cause.text.isEmpty())
        cause.since = since == kNever ? cause.seen : since;
    cause.text = text;
    cause.lit = lit;
    publishAll();
}

void StopCauses::beginMeterCause(MeterCause &cause, const QString &text)
{
    holdMeterCause(cause, text, kNever, true);
}

void StopCauses::beginSamplesCause(MeterCause &cause, const QString &text)
{
    // With no samples yet (m_samplesAt 0) the cause dates from now.
    holdMeterCause(cause, text, m_samplesAt > 0 ? m_samplesAt : kNever, true);
}

void StopCauses::clearMeterCause(MeterCause &cause)
{
    // Only the first clear is stamped, so the end entry measures to when it first stopped holding.
    if (!cause.text.isEmpty() && cause.clearedAt == kNever) {
        cause.clearedAt = m_now();
        publishAll();
    }
}

void StopCauses::endMeterCause(MeterCause &cause, const char *again)
{
    if (cause.text.isEmpty())
        return;
    // How long it held, not how long its end waited to be sure.
    const qint64 heldUntil = cause.clearedAt != kNever ? cause.clearedAt : m_now();
    // Example: since 5000 and cleared at 65000 log 60 s, however long the end then waited.
    const long long seconds = (heldUntil - cause.since) / 1000;
    if (&cause == &m_takeOver) {
        // A question asked again is news; other causes that come and go are folded as
        // repeats. Its words say that logging waits for an answer, which is past now.
        logEnded(cause.logged);
        KIV_LOG(4,
                "Device[%s] %s, %lld s after the question whether to take the meter at %s "
                "over\n",
                meterName(), again, seconds, qUtf8Printable(m_address));
    } else {
        KIV_LOG(4, "Device[%s] %s, %lld s after: %s\n", meterName(), again, seconds,
                qUtf8Printable(cause.text));
    }
    cause.text.clear();
    cause.lit = false;
    cause.clearedAt = kNever;
    publishAll();
}

void StopCauses::dimMeterCause(MeterCause &cause)
{
    if (!cause.lit)
        return;
    cause.lit = false;
    publishAll();
}

void StopCauses::endQuietMeterCause(MeterCause &cause, const char *again)
{
    // Strictly longer than kQuietMs: a cause last seen at 100000 ends at 160001, not at 160000.
    if (!cause.text.isEmpty() && m_now() - cause.seen > kQuietMs)
        endMeterCause(cause, again);
}

const QString *StopCauses::stoppingCause() const
{
    if (!m_linkCause.isEmpty())
        return &m_linkCause;
    // The order sets priority: with password and status both lit, the password's words show.
    // m_late and m_wait are never stop causes.
    for (const MeterCause *meterCause :
         {&m_password, &m_dataRefused, &m_sessions, &m_takeOver, &m_malformed, &m_status})
        if (meterCause->lit)
            return &meterCause->text;
    return nullptr;
}

bool StopCauses::repliesStopped() const
{
    return stoppingCause() != nullptr;
}

QString StopCauses::shownCause(const QString &name) const
{
    // The meter's own cause comes first: while it holds, none of its audiogroups gets
    // samples, whatever else keeps one of them from its own. A request overdue keeps those
    // that nothing else keeps.
    if (const QString *cause = stoppingCause())
        return *cause;
    // value() gives an empty AgCause for an unknown name, so nothing is shown.
    const QString own = m_agCauses.value(name).text;
    return own.isEmpty() && m_late.lit ? m_late.text : own;
}

void StopCauses::publish(const QString &name)
{
    // Replies that come late are no stop cause: samples come, later.
    m_agManager.setLateReplies(name, !m_late.lit && m_late.clearedAt == kNever ? m_late.text
                                                                              : QString());
    if (const QString *cause = stoppingCause()) {
        m_agManager.setStopCause(name, *cause, 0);
        return;
    }
    const AgCause own = m_agCauses.value(name);
    if (own.text.isEmpty() && m_late.lit)
        m_agManager.setStopCause(name, m_late.text, 0, std::max<qint64>(m_overdueSince, 1));
    else
        m_agManager.setStopCause(name, own.text, own.noSampleSince);
}

void StopCauses::publishAll()
{
    for (const QString &name : qAsConst(m_audioGroups))
        publish(name);
}
