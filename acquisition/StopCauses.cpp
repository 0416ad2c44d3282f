#include "StopCauses.h"

#include "AcquisitionAgManager.h"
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

StopCauses::AgCause StopCauses::agCause(const QString &name) const
{
    auto it = m_agCauses.constFind(name);
    return it == m_agCauses.constEnd() ? AgCauseNone : it->cause;
}

void StopCauses::beginAgCause(const QString &name, AgCause cause, const QString &text)
{
    Cause &current = m_agCauses[name];
    if (current.cause != cause || current.text != text) {
        if (current.cause == AgCauseNone)
            current.since = m_now();
        current.cause = cause;
        current.text = text;
        publish(name);
    }
    KIV_LOG(2, "Device[%s] audiogroup %s: %s\n", meterName(), qUtf8Printable(name),
            qUtf8Printable(text));
}

bool StopCauses::endAgCause(const QString &name)
{
    auto it = m_agCauses.find(name);
    if (it == m_agCauses.end() || it->cause == AgCauseNone)
        return false;
    KIV_LOG(4, "Device[%s] audiogroup %s: samples come again, %lld s after: %s\n", meterName(),
            qUtf8Printable(name), static_cast<long long>((m_now() - it->since) / 1000),
            qUtf8Printable(it->text));
    it->cause = AgCauseNone;
    it->text.clear();
    publish(name);
    return true;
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

void StopCauses::publish(const QString &name)
{
    auto it = m_agCauses.constFind(name);
    const QString own = it != m_agCauses.constEnd() ? it->text : QString();
    m_agManager.setStopCause(name, m_linkCause.isEmpty() ? own : m_linkCause);
}

void StopCauses::publishAll()
{
    for (const QString &name : qAsConst(m_audioGroups))
        publish(name);
}
