#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

class StopCauses;

// Holds, over the whole session with one meter, what no single reply can: whatever the meter
// answers, in whatever order, an audiogroup that logs, stores no sample and shows no other
// cause for kStallPolls acquisition intervals shows why on its light and in one E entry (what
// the meter answered to which request, or what became of its samples), until samples are
// stored again. A meter that asks again for the configuration just read (status 2) is told as
// a status held and asked no faster than one. Used on the meter's thread.
class SessionWatch
{
public:
    // The requests, numbered as the device's stages.
    enum Request { Login = 0, Data = 1, Config = 2, RequestCount = 3 };
    // A few polls: every other cause is told sooner, a healthy meter stores at every poll.
    static constexpr int kStallPolls = 4;
    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    SessionWatch(StopCauses &causes, Clock now);

    // The meter's address as told, and the audiogroups that log now (none while the meter does
    // not log); the wait of one that did not log begins now.
    void setMeter(const QString &address, const QStringList &loggingAudioGroups);
    // Every wait begins again now: nothing was asked while the meter was paused.
    void restart();

    // sent: the transport took it. A data request names the audiogroups it asks for.
    void requestSent(Request request, bool sent, const QStringList &asked = QStringList());
    // code: the status the reply brought, -1 for a reply that cannot be used; pollMs: the
    // acquisition interval, which paces a meter that keeps asking for its configuration.
    void replied(Request request, int code, qint64 pollMs);
    // A data reply that could be used, with samples for these audiogroups: the meter hands
    // its data out, no loop holds it, and their store results are on their way.
    void dataCame(const QStringList &withSamples);
    // problem: why the store refused the batch, as it said.
    void stored(const QString &name, int code, int storedSamples, const QString &problem);

    // While the meter keeps asking for its configuration, each request waits this long after
    // the one before; 0 otherwise.
    qint64 loopPaceMs() const { return m_loopPaceMs; }
    // Until the next request may go out; 0 at once.
    qint64 msUntilRequestAllowed() const;
    // Tells the audiogroups that wait untold; until the next one would be due, -1 none.
    void check(qint64 pollMs);
    qint64 msUntilCheck(qint64 pollMs) const;

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    struct Answer
    {
        qint64 at;
        Request request;
        int code;
    };
    struct Wait
    {
        explicit Wait(qint64 from = 0) : since(from) {}
        qint64 since;
        // The store's last failure since, 0 none, and its words.
        int storeCode = 0;
        QString storeProblem;
        // When samples last went to the store: its result is waited for a poll.
        qint64 handedAt = kNever;
        // Since: data requests that asked for it; data replies without a new sample of it;
        // samples of it that came and were not stored.
        int asked = 0;
        int repliesWithout = 0;
        bool samplesCame = false;
        // As last told or reworded.
        QString text;
    };
    // The light shows this watch's cause for the audiogroup.
    bool isTold(const QString &name) const;
    QString describe(const Wait &wait, qint64 stallMs) const;
    QString describeAnswers(qint64 since) const;

    StopCauses &m_causes;
    Clock m_now;
    QString m_address;
    QMap<QString, Wait> m_waits;
    // The latest answers, oldest first; enough to say what a waiting audiogroup was answered.
    QList<Answer> m_answers;
    qint64 m_pendingSince = kNever;
    Request m_pending = Login;
    qint64 m_lastDataRequestAt = kNever;
    // Configuration reads since samples last came.
    int m_configReads = 0;
    qint64 m_loopPaceMs = 0;
    qint64 m_lastRequestAt = kNever;
};
