#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class AcquisitionAgManager;
class InstrumentConfig;

// What keeps a meter's audiogroups from their samples, told in the log and on the lights'
// tool tips: a cause of one audiogroup (left out of the meter's replies, no new sample), or
// of the whole meter (its requests fail), which the lights show before their own. A cause
// is logged whenever it is seen (the log writes its repeats at most once a minute), and
// once when it ends. Used on the meter's thread only.
class StopCauses
{
public:
    enum AgCause { AgCauseNone, AgCauseMissing, AgCauseNoNewSample };
    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    StopCauses(AcquisitionAgManager &agManager, Clock now);

    // The meter's name, address and audiogroups, as configured now.
    void setMeter(const InstrumentConfig &config);

    AgCause agCause(const QString &name) const;
    void beginAgCause(const QString &name, AgCause cause, const QString &text);
    // False when the audiogroup had no cause.
    bool endAgCause(const QString &name);

    // A request that brought no reply or an HTTP status other than 200.
    void requestFailed(int networkError, int httpStatus);
    // A reply came: true when it ends a failure.
    bool meterAnswered();

private:
    struct Cause
    {
        AgCause cause = AgCauseNone;
        QString text;
        qint64 since = 0;
    };
    const char *meterName() const { return m_nameUtf8.constData(); }
    // The cause the audiogroup's light shows: the meter's, else its own.
    void publish(const QString &name);
    void publishAll();

    AcquisitionAgManager &m_agManager;
    Clock m_now;
    QByteArray m_nameUtf8;
    QString m_address;
    QStringList m_audioGroups;
    QMap<QString, Cause> m_agCauses;
    // Why the meter is not reached, as logged; empty while it answers.
    QString m_linkCause;
    qint64 m_linkCauseSince = 0;
};
