#pragma once

#include "RequestPace.h"
#include "SampleInspector.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <limits>

class StopCauses;

// The one place that decides what a logging audiogroup's light and log say of its own
// samples; the meter's session reports the facts to it (what was asked, what the meter
// answered and how late, what a reply held, what the store made of it) and the meter's own
// causes come first (StopCauses). An audiogroup that the meter's replies leave out is told at
// once. One that stores no sample for kStallPolls acquisition intervals is told, on its light
// and in one E entry, with the party that keeps its samples (kParties, in the order they are
// weighed); the words stay true as things change, and the end names the party that held
// longest. What keeps every audiogroup alike, a request the meter has not answered within
// that bound, is the meter's, told once for it. Used on the meter's thread.
class SessionWatch
{
public:
    using Request = RequestPace::Request;
    // A few polls: every other cause is told sooner, a healthy meter stores at every poll.
    static constexpr int kStallPolls = 4;
    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    SessionWatch(StopCauses &causes, Clock now);

    // The meter's address as told, and the audiogroups that log now (none while the meter does
    // not log); the wait of one that did not log begins now, one that no longer logs is told
    // no longer.
    void setMeter(const QString &address, const QStringList &loggingAudioGroups);
    // Every wait begins again now: nothing was asked while the meter was paused, and what the
    // pause dropped is not waited for.
    void restart();

    // The transport took a request; a data request names the audiogroups it asks for.
    void requestSent(Request request, const QStringList &asked = QStringList());
    // code: the status the reply brought, -1 for a reply that cannot be used; pollMs: the
    // acquisition interval.
    void replied(Request request, int code, qint64 pollMs);
    // The request brought no reply (the meter's link cause tells why).
    void requestFailed(Request request);

    // A data reply left out an audiogroup it was asked for.
    void leftOut(const QString &name);
    // A data reply held a list for the audiogroup asked after the newest stored sample
    // (stamped asked): what it showed of its samples.
    void replyFound(const QString &name, qint64 asked, const SampleInspector::Finding &found);
    // A batch of the audiogroup's went to its store, which answers its batches in turn; one
    // with a new sample is waited for a poll.
    void handedToStore(const QString &name, bool hasNew);
    // The store's answer: samples new to the file, or none because the batch held nothing
    // newer than the file's newest (no failure), or a failure with the store's words.
    void stored(const QString &name, int code, int storedSamples, bool nothingNew,
                const QString &problem);
    // The audiogroup's database was asked which sample it holds last; its answer, ok when
    // the audiogroup may be asked for samples after it.
    void timestampAsked(const QString &name);
    void timestampAnswered(const QString &name, bool ok);

    // Tells the audiogroups that wait untold, and the request overdue, and keeps the words of
    // those told true.
    void check(qint64 pollMs);
    // Until the next one would be due, -1 none.
    qint64 msUntilCheck(qint64 pollMs) const;

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    // What the latest data reply that listed the audiogroup held of it.
    enum Finding {
        FoundNothing,
        FoundNewSamples,
        FoundNoNewSample,
        FoundClockBehind,
        FoundClockAhead,
        FoundStoredAhead
    };
    enum Told { ToldNone, ToldLeftOut, ToldStalled };
    // The parties a stall's words name.
    enum Party {
        StoreLate,
        StoreRefused,
        DatabaseSilent,
        DatabaseSlow,
        MeterClock,
        MeterNoNewSample,
        NotTaken,
        MeterAnswers,
        RequestInFlight,
        LateReply,
        NotAsked,
        MeterSilent,
        PartyCount
    };
    // What keeps an audiogroup's samples; no words while they are on their way. meters: a
    // fact of the whole meter, logged once for it and not for each audiogroup, though each
    // light shows it.
    struct Reason
    {
        Party party = NotAsked;
        QString words;
        bool meters = false;
    };
    struct Wait
    {
        explicit Wait(qint64 from = 0) : since(from), storedAt(from) {}
        // When the wait began: a sample stored, logging on, a cause of the meter's ended.
        qint64 since;
        // When a sample was last stored (or logging began).
        qint64 storedAt;
        // Data requests that asked for it since.
        int asked = 0;
        Finding finding = FoundNothing;
        qint64 foundAt = kNever;
        // How far the meter's clock was found off, ms; 0 unknown.
        qint64 clockMs = 0;
        qint64 newestStored = -1;
        // The batches with the store, oldest first: when each with a new sample went to it
        // (kNever for one without).
        QList<qint64> withStore;
        // Of those with a new sample the oldest, kNever none.
        qint64 handedAt() const
        {
            for (qint64 at : withStore)
                if (at != kNever)
                    return at;
            return kNever;
        }
        // The store's last failure since, 0 none, its words and when.
        int storeCode = 0;
        QString storeProblem;
        qint64 storeFailedAt = kNever;
        // When its database was asked for its newest sample and has not answered well yet;
        // how long its last answer took, until a data request asks for it.
        qint64 timestampOwedAt = kNever;
        qint64 timestampAnswerMs = 0;
        Told told = ToldNone;
        qint64 toldAt = 0;
        // Its E entry was written: its end is logged too. Not while the words are the meter's.
        bool logged = false;
        // The stall's bound when it was told.
        qint64 boundMs = 0;
        // The party shown, since when its time counts (kNever: not while the meter's cause
        // is shown), and per party how long it was shown and its latest words.
        Party shown = NotAsked;
        qint64 shownAt = kNever;
        std::array<qint64, PartyCount> heldMs{};
        std::array<QString, PartyCount> words;
    };
    // One party of kParties: its words when it keeps the audiogroup's samples, else none.
    using Finder = Reason (SessionWatch::*)(const Wait &wait, qint64 pollMs) const;
    struct PartyRow
    {
        Party party;
        Finder find;
        // Also where words told stay until a party that failed is found.
        bool whileTold;
    };
    static const PartyRow kParties[];

    // The wait begins now; what is in flight and what is told stay.
    static void beginAgain(Wait &wait, qint64 now);
    // boundMs: the stall's bound, for a stall.
    void tell(const QString &name, Wait &wait, Told told, const Reason &reason, qint64 boundMs);
    // As the log says a stall.
    static QString stalledText(const Wait &wait, const QString &words);
    // The shown words change to the reason's, without a new entry.
    void reword(const QString &name, Wait &wait, const Reason &reason);
    // The time of the words shown counts (false: while the meter's cause is shown).
    static void countShown(Wait &wait, qint64 now, bool counting);
    // The cause told ends; its end names the party that held longest, in its latest words.
    void end(const QString &name, Wait &wait, const char *again);
    void show(const QString &name, const Wait &wait);
    // What keeps the audiogroup's samples now: the first party of kParties that does; no
    // words while they are on their way, which changes nothing of what is told, nor, while
    // told, where no party is found that failed.
    Reason reason(const Wait &wait, qint64 pollMs, bool told) const;
    Reason storeLate(const Wait &wait, qint64 pollMs) const;
    Reason storeRefused(const Wait &wait, qint64 pollMs) const;
    Reason databaseSilent(const Wait &wait, qint64 pollMs) const;
    Reason databaseSlow(const Wait &wait, qint64 pollMs) const;
    Reason meterClock(const Wait &wait, qint64 pollMs) const;
    Reason meterNoNewSample(const Wait &wait, qint64 pollMs) const;
    Reason notTaken(const Wait &wait, qint64 pollMs) const;
    Reason requestInFlight(const Wait &wait, qint64 pollMs) const;
    Reason meterAnswers(const Wait &wait, qint64 pollMs) const;
    Reason lateReply(const Wait &wait, qint64 pollMs) const;
    Reason notAsked(const Wait &wait, qint64 pollMs) const;
    Reason meterSilent(const Wait &wait, qint64 pollMs) const;
    QString describeAnswers(qint64 since) const;
    // The request in flight is over: answered, failed or dropped.
    void clearPending();
    // A wait that begins now: the data request in flight asks for it already.
    Wait waitFromNow(const QString &name) const;

    StopCauses &m_causes;
    Clock m_now;
    QString m_address;
    QMap<QString, Wait> m_waits;
    // The latest answers, oldest first; enough to say what a waiting audiogroup was answered.
    struct Answer
    {
        qint64 at;
        Request request;
        int code;
    };
    QList<Answer> m_answers;
    // The request in flight, and since when; kNever none; the audiogroups it asks for.
    // Whether it was told overdue.
    qint64 m_pendingSince = kNever;
    Request m_pending = RequestPace::Login;
    QStringList m_pendingAsked;
    bool m_overdueTold = false;
    // When the latest reply that took a poll or more came, kNever none, to which request and
    // how long it took.
    qint64 m_replyAt = kNever;
    Request m_replied = RequestPace::Login;
    qint64 m_replyMs = 0;
};
