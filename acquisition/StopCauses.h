#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <string>

class AcquisitionAgManager;
class InstrumentConfig;

// What keeps a meter's audiogroups from their samples, told in the log and on the lights'
// tool tips: a cause of one audiogroup, as the session watch decides it, or of the whole meter (its
// requests fail, it refuses the password, it refuses the data of the sessions it opens, it keeps
// ending the session, another client holds it, its replies are not well-formed, it keeps answering
// with a status that is no success), which the lights show before their own. A cause is logged
// whenever it is seen (the log writes its repeats at most once a minute), and once when it ends.
// Used on the meter's thread only.
class StopCauses
{
public:
    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    StopCauses(AcquisitionAgManager &agManager, Clock now);

    // The meter's name, address and audiogroups, as configured now.
    void setMeter(const InstrumentConfig &config);
    // "<address>:<port>", as the causes name the meter.
    const QString &address() const { return m_address; }

    // An audiogroup's own cause, as the session watch decides it: an E entry; its words on
    // the light (empty: none), which counts the time since noSampleSince (0: no time) before
    // them; and its end, after it held heldMs.
    void logAgCause(const QString &name, const QString &text);
    void showAgCause(const QString &name, const QString &text, qint64 noSampleSince);
    void endAgCause(const QString &name, const char *again, qint64 heldMs, const QString &told);
    // A cause of the whole meter is on the lights that keeps every reply from bringing
    // samples: it is what keeps every audiogroup. A request overdue is not such a cause: a
    // reply that came before it may have told more of an audiogroup.
    bool repliesStopped() const;
    // What the audiogroup's light says keeps it from its samples; empty for nothing.
    QString shownCause(const QString &name) const;

    // A request that brought no reply or an HTTP status other than 200.
    void requestFailed(int networkError, int httpStatus);
    // A reply came: true when it ends a failure.
    bool meterAnswered();

    // A login or configuration reply refused the password; the meter is asked again after
    // retryMs.
    void passwordRefused(qint64 retryMs);
    // A login or configuration reply with success.
    void passwordAccepted();

    // The meter ended this program's session; kSessionEndsTold of them within
    // kSessionEndWindowMs are told, as another program likely logs the same meter.
    static constexpr int kSessionEndsTold = 3;
    static constexpr qint64 kSessionEndWindowMs = 60000;
    // A cause that comes and goes with single replies (a session ended, a reply not
    // well-formed, a status held) ends only after this long without it: its end is told
    // once, not at every good reply between bad ones.
    static constexpr qint64 kQuietMs = kSessionEndWindowMs;
    void sessionEnded();
    // The meter refused a data request (status 6) of a session its login had accepted;
    // true once that happened kSessionEndsTold times within kSessionEndWindowMs with no
    // samples between, which is told, and until samples come: the meter is then logged in
    // again only every retryMs.
    bool dataRefused(qint64 retryMs);
    // A data reply with samples: a take-over the user allowed and refused data have ended; a
    // held status and replies not well-formed leave the lights at once (samples come), and
    // their end is logged once quiet for kQuietMs, as is the sessions' end.
    void samplesCame();

    // Another client holds the meter's session and the user is asked whether to take it
    // over: nothing is fetched until the answer. Told while logging waits for it.
    void takeOverAsked();
    // Logging is switched off for the meter (a take-over denied, say): no answer is waited
    // for any longer.
    void loggingSwitchedOff();
    // The user denied the take-over, and logging stays on.
    void takeOverDenied();
    void takeOverAllowed();
    // The question could not be held, so nobody answers it: told as a session end, as a
    // take-over nobody can be asked about is.
    void takeOverNotAsked();

    // A reply that is not well-formed XML, with the reader's words; its end once only
    // well-formed ones came for kQuietMs.
    void malformedReply(const QString &problem);
    void wellFormedReply();

    // The meter answered the request of one stage ("login", "configuration", "data") with a
    // status that is no success, again, and no other cause tells it (code -1: a reply that
    // cannot be used); the request goes out again every retryMs. Ends with samplesCame().
    void statusHeld(const char *request, int code, qint64 retryMs);

    // The request ("login", "configuration", "data") sent at sentAt has waited the stall's
    // bound for its reply and is still within its time-out: every audiogroup waits for it.
    // The meter's cause, told once while its replies are late; the lights count its time.
    void requestOverdue(const char *request, qint64 sentAt);
    // The request told overdue was given up after waitedMs (the link cause tells why), or
    // dropped by a pause: it holds no longer.
    void overdueGivenUp(qint64 waitedMs);
    // A reply came delayMs after its request. One later than boundMs (the stall's bound) kept
    // every audiogroup waiting that long: told as above, its delay a note on the lights while
    // replies come late, its end once they were in time for kQuietMs.
    void replyTook(const char *request, qint64 delayMs, qint64 boundMs);

    // Every audiogroup waits for what the meter does (the stall's words), and no cause of the
    // meter's tells it: replies late by less than the stall's bound, say; since the last
    // sample stored. Told once for the meter, and ended when samples come.
    void meterWait(const QString &stalled, qint64 since);

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    struct AgCause
    {
        QString text;
        qint64 noSampleSince = 0;
    };
    // A cause of the whole meter; empty text while it does not hold. since: when it began to
    // keep samples away; seen: when it was last begun or seen again; clearedAt: when it
    // stopped holding (samples came, a reply in time), kNever while it holds. lit: shown on
    // the lights; off once samples came, while its end waits for the quiet time.
    struct MeterCause
    {
        QString text;
        qint64 since = 0;
        qint64 seen = 0;
        qint64 clearedAt = kNever;
        bool lit = false;
        // The entry that told it, as written.
        std::string logged;
    };
    // E entry "Device[<meter>] <what>", kept in logged.
    void logBegun(std::string &logged, const QByteArray &what);
    // A cause told in logged ended.
    void logEnded(std::string &logged);
    // The cause holds now with these words, begun at since when it is new (kNever: now),
    // shown on the lights when lit.
    void holdMeterCause(MeterCause &cause, const QString &text, qint64 since, bool lit);
    void beginMeterCause(MeterCause &cause, const QString &text);
    // The same for a cause that keeps samples away from when they last came until they come
    // again.
    void beginSamplesCause(MeterCause &cause, const QString &text);
    // Its end is logged with how long it held.
    void endMeterCause(MeterCause &cause, const char *again);
    // Ends the cause once it was not seen for kQuietMs.
    void endQuietMeterCause(MeterCause &cause, const char *again);
    // It holds no longer from now, though its end waits for the quiet time.
    void clearMeterCause(MeterCause &cause);
    // Takes the cause off the lights; still logged as ended once quiet.
    void dimMeterCause(MeterCause &cause);
    // Adds now to the times and forgets those before the window; how many are left.
    int countWithinWindow(QList<qint64> &times) const;
    const char *meterName() const { return m_nameUtf8.constData(); }
    // The meter's cause that keeps every reply from its samples, as the lights show it;
    // null for none.
    const QString *stoppingCause() const;
    // The cause the audiogroup's light shows: the meter's, else its own.
    void publish(const QString &name);
    void publishAll();

    AcquisitionAgManager &m_agManager;
    Clock m_now;
    QByteArray m_nameUtf8;
    QString m_address;
    QStringList m_audioGroups;
    QMap<QString, AgCause> m_agCauses;
    // Why the meter is not reached, as logged; empty while it answers.
    QString m_linkCause;
    qint64 m_linkCauseSince = 0;
    MeterCause m_password;
    MeterCause m_dataRefused;
    MeterCause m_sessions;
    MeterCause m_takeOver;
    MeterCause m_malformed;
    MeterCause m_status;
    // Lit while a request is overdue (counted since m_overdueSince); once replies came late
    // again, their delay.
    MeterCause m_late;
    // A wait of every audiogroup told for the meter; never on the lights, which tell it.
    MeterCause m_wait;
    qint64 m_overdueSince = kNever;
    // When the last data reply with samples came, 0 none yet.
    qint64 m_samplesAt = 0;
    // When the meter ended the session, and refused a session's data, within the window.
    QList<qint64> m_sessionEnds;
    QList<qint64> m_dataRefusals;
};
