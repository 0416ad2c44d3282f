#include "StopCauses.h"

#include "AcquisitionAgManager.h"
#include "MeterStatus.h"
#include "RequestFailure.h"

#include "config/InstrumentConfig.h"

#include <ORQLogging.h>

StopCauses::StopCauses(AcquisitionAgManager &agManager, Clock now)
    : m_agManager(agManager), m_now(std::move(now))
{
}

void StopCauses::setMeter(const InstrumentConfig &config)
{
    m_nameUtf8 = config.getName().toUtf8();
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
    AgCause &current = m_agCauses[name];
    if (current.text == text && current.noSampleSince == noSampleSince)
        return;
    current = AgCause{text, noSampleSince};
    publish(name);
}

void StopCauses::endAgCause(const QString &name, const char *again, qint64 heldMs,
                            const QString &told)
{
    KIV_LOG(4, "Device[%s] audiogroup %s: %s, %lld s after: %s\n", meterName(),
            qUtf8Printable(name), again, static_cast<long long>(heldMs / 1000),
            qUtf8Printable(told));
}

void StopCauses::requestFailed(int networkError, int httpStatus)
{
    const QString cause = RequestFailure(networkError, httpStatus).describe(m_address);
    if (m_linkCause.isEmpty()) {
        m_linkCauseSince = m_now();
        m_agManager.setUnreachable(true);
    }
    if (cause != m_linkCause) {
        m_linkCause = cause;
        publishAll();
    }
    KIV_LOG(2, "Device[%s] no samples: %s\n", meterName(), qUtf8Printable(cause));
}

bool StopCauses::meterAnswered()
{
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
    const qint64 now = m_now();
    times.append(now);
    while (now - times.first() > kSessionEndWindowMs)
        times.removeFirst();
    return times.size();
}

void StopCauses::sessionEnded()
{
    if (countWithinWindow(m_sessionEnds) < kSessionEndsTold && m_sessions.text.isEmpty())
        return;
    beginMeterCause(m_sessions,
                    QStringLiteral("the meter at %1 keeps ending this program's session, %2 "
                                   "times or more within a minute: likely another program "
                                   "logs the same meter")
                        .arg(m_address)
                        .arg(kSessionEndsTold));
    logBegun(m_sessions.logged, m_sessions.text.toUtf8());
}

bool StopCauses::dataRefused(qint64 retryMs)
{
    if (countWithinWindow(m_dataRefusals) < kSessionEndsTold && m_dataRefused.text.isEmpty())
        return false;
    beginMeterCause(m_dataRefused,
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
    // Only refusals in a row count: samples show that the meter hands its data out.
    m_dataRefusals.clear();
    endMeterCause(m_dataRefused, "samples come again");
    endQuietMeterCause(m_status, "samples come again");
    endQuietMeterCause(m_sessions, "the meter keeps this program's session again");
    // Samples came: whatever the lights said of a held status or a bad reply is past.
    dimMeterCause(m_status);
    dimMeterCause(m_malformed);
}

void StopCauses::takeOverAsked()
{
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
    sessionEnded();
}

void StopCauses::malformedReply(const QString &problem)
{
    beginMeterCause(m_malformed,
                    QStringLiteral("the meter at %1 sends a reply that is not well-formed XML: %2")
                        .arg(m_address, problem));
    logBegun(m_malformed.logged, "no samples: " + m_malformed.text.toUtf8());
}

void StopCauses::wellFormedReply()
{
    endQuietMeterCause(m_malformed, "the meter sends well-formed replies again");
}

void StopCauses::statusHeld(const char *request, int code, qint64 retryMs)
{
    const QString answer = code == MeterStatus::NoReply
                               ? QStringLiteral("a reply the program cannot use")
                               : QStringLiteral("status %1").arg(code);
    const QString pace = retryMs == 1000 ? QStringLiteral("every second")
                                         : QStringLiteral("every %1 seconds").arg(retryMs / 1000.0);
    beginMeterCause(m_status,
                    QStringLiteral("the meter at %1 answers its %2 request with %3; it is asked "
                                   "again %4")
                        .arg(m_address, QLatin1String(request), answer, pace));
    logBegun(m_status.logged, "no samples: " + m_status.text.toUtf8());
}

void StopCauses::dataReplyTook(qint64 delayMs, qint64 boundMs)
{
    if (delayMs < boundMs) {
        dimMeterCause(m_late);
        endQuietMeterCause(m_late, "the meter answers its data requests in time again");
        return;
    }
    const bool begun = m_late.text.isEmpty();
    beginMeterCause(m_late, lateReplyText(m_address, delayMs));
    // Its figure changes with every reply: the entry tells the first, the light the latest.
    if (begun)
        logBegun(m_late.logged, m_late.text.toUtf8());
}

QString StopCauses::lateReplyText(const QString &address, qint64 delayMs)
{
    return QStringLiteral("the meter at %1 answers its data request after %2 s")
        .arg(address)
        .arg(delayMs / 100 / 10.0, 0, 'f', 1);
}

void StopCauses::logBegun(std::string &logged, const QByteArray &what)
{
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

void StopCauses::beginMeterCause(MeterCause &cause, const QString &text)
{
    cause.seen = m_now();
    if (cause.text == text && cause.lit)
        return;
    if (cause.text.isEmpty())
        cause.since = cause.seen;
    cause.text = text;
    cause.lit = true;
    publishAll();
}

void StopCauses::endMeterCause(MeterCause &cause, const char *again)
{
    if (cause.text.isEmpty())
        return;
    const long long seconds = (m_now() - cause.since) / 1000;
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
    if (!cause.text.isEmpty() && m_now() - cause.seen > kQuietMs)
        endMeterCause(cause, again);
}

const QString *StopCauses::meterCause() const
{
    if (!m_linkCause.isEmpty())
        return &m_linkCause;
    for (const MeterCause *meterCause :
         {&m_password, &m_dataRefused, &m_sessions, &m_takeOver, &m_malformed, &m_status, &m_late})
        if (meterCause->lit)
            return &meterCause->text;
    return nullptr;
}

bool StopCauses::meterCauseShown() const
{
    return meterCause() != nullptr;
}

QString StopCauses::shownCause(const QString &name) const
{
    // The meter's own cause comes first: while it holds, none of its audiogroups gets
    // samples, whatever else keeps one of them from its own.
    if (const QString *cause = meterCause())
        return *cause;
    return m_agCauses.value(name).text;
}

void StopCauses::publish(const QString &name)
{
    if (const QString *cause = meterCause()) {
        m_agManager.setStopCause(name, *cause, 0);
        return;
    }
    const AgCause own = m_agCauses.value(name);
    m_agManager.setStopCause(name, own.text, own.noSampleSince);
}

void StopCauses::publishAll()
{
    for (const QString &name : qAsConst(m_audioGroups))
        publish(name);
}
