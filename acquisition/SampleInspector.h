#pragma once

#include "StampRuns.h"

#include <QMap>
#include <QString>

#include <array>
#include <functional>
#include <limits>

class AcquisitionAgManager;
class AgDataVector;

// Looks at each audiogroup's batch before it goes to the store: takes out the samples stamped
// too far ahead of this computer's clock; counts and logs them, the samples the store will not
// take (stamped at or before the one asked after or an earlier sample of the batch) and those
// stamped ahead of the clock; logs the gaps in what the meter
// delivered; and finds whether the batch brings a new sample, and if not, whether the meter's
// clock is likely behind. Used on the meter's thread only.
class SampleInspector
{
public:
    // A sample stamped further ahead of this computer's clock than this when it arrives is
    // not stored: one stray stamp years ahead would otherwise hold back every later sample.
    static constexpr qint64 kFutureLimitMs = 10 * 60 * 1000;
    // Samples of one audiogroup not stored, or stamped ahead, are logged at most this
    // often per cause.
    static constexpr qint64 kFutureLogPacingMs = 60000;
    // An ordinary offset between the meter's clock and this computer's. A sample stamped
    // further ahead is stored, and told as the meter's clock running ahead, so that it can
    // be set before samples are lost.
    static constexpr qint64 kClockToleranceMs = 2000;
    // Samples further apart than this, or a first sample this much later than the one it
    // was asked after, leave a gap in what the meter delivered.
    static constexpr qint64 kGapToleranceMs = 1000;
    // A gap is the meter's clock set ahead, not samples missing, when its newest sample comes
    // that much further ahead of this computer's clock than before, give or take this.
    static constexpr qint64 kJumpToleranceMs = 500;
    // How many whole replies before tell how far ahead of this computer's clock the meter's
    // newest sample comes: the latest.
    static constexpr int kLeadsKept = 8;
    // The meters' sample interval, when a reply does not show it.
    static constexpr qint64 kSampleIntervalMs = 100;

    using Clock = std::function<qint64()>;

    // What a batch showed of the audiogroup's samples.
    struct Finding
    {
        // When no sample is new, what the meter's clock likely is: behind the newest stored
        // sample (the meter sends samples stamped at or before it, or holds samples it does
        // not send), ahead (it sends only samples stamped beyond kFutureLimitMs), or set back
        // from ahead (the newest stored sample is not behind this computer's clock).
        enum Clock { ClockRight, ClockBehind, ClockAhead, StoredAhead };
        // The newest stamp left, -1 for none.
        qint64 newest = -1;
        // A sample newer than the one asked after.
        bool hasNew = false;
        Clock clock = ClockRight;
        // How far off the meter's clock is, ms, where the samples show it; 0 unknown.
        qint64 clockMs = 0;
    };

    // now: monotonic milliseconds; utcNow: this computer's clock, ms since the epoch (UTC).
    SampleInspector(AcquisitionAgManager &agManager, Clock now, Clock utcNow);

    void setMeterName(const QString &name) { m_nameUtf8 = name.toUtf8(); }
    // asked: the stamp the audiogroup was asked after, -1 when it was not asked; available:
    // the samples the meter says it holds; replyMs: how long the reply took after its request.
    Finding inspect(const QString &name, qint64 asked, int available, AgDataVector &batch,
                    qint64 replyMs);

    // A count waits kFutureLogPacingMs at most for its line: when the next one is due, in ms
    // (-1 none waits), and the lines of those due.
    qint64 msUntilCountsDue() const;
    void tellDueCounts();
    // Every count that waits, now: the program stops.
    void tellAllCounts();

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    static constexpr int kMaxGapsTold = 4;

    // Samples of one audiogroup and cause not yet logged: how many, their stamps.
    struct Told
    {
        int count = 0;
        qint64 from = 0;
        qint64 to = 0;
        qint64 loggedAt = kNever;
        void add(qint64 stamp);
    };
    // How far ahead of this computer's clock a reply's newest sample came (ms), and how long
    // the reply took after its request: the meter made it somewhere in between.
    struct Lead
    {
        qint64 ms;
        qint64 replyMs;
    };
    struct Watch
    {
        StampRuns futureRuns;
        StampRuns oldRuns;
        Told future;
        Told old;
        Told ahead;
        qint64 aheadMs = 0;
        // How far ahead of this computer's clock the newest sample of the latest whole replies
        // (the meter sent all it held) came, since its clock last went back, newest last.
        QList<Lead> leads;
    };
    struct Gap
    {
        qint64 from, to;
    };
    // What one batch holds, beyond what its watch counts.
    struct Scan
    {
        int refused = 0; // stamped beyond the future limit
        int freshFuture = 0;
        qint64 newestFuture = 0;
        qint64 newestRefused = 0;
        qint64 newestOld = -1;
        int freshOld = 0;
        qint64 oldFrom = 0;
        qint64 oldTo = 0;
        int old = 0;
        qint64 newest = -1;
        // Gaps among the samples newer than the one asked after, in the order sent.
        std::array<Gap, kMaxGapsTold> gaps{};
        int gapCount = 0;
        qint64 interval = -1;
        bool hasNew = false;
    };
    enum ToldKind { ToldFuture, ToldOld, ToldAhead };

    const char *meterName() const { return m_nameUtf8.constData(); }
    Scan scan(Watch &watch, qint64 asked, qint64 utcNow, const AgDataVector &batch);
    static void dropBeyond(qint64 futureLimit, int refused, AgDataVector &batch);
    // whole: the batch held every sample the meter had after the one asked after.
    // How far the meter's clock rose since the replies before, as far as they show.
    static qint64 risen(const QList<Lead> &before, const Lead &now);
    void report(const QString &name, Watch &watch, const Scan &scan, qint64 utcNow, bool whole,
                qint64 replyMs);
    // rise: how much further ahead the newest sample came than in the whole replies before,
    // 0 when that is not known. True when a gap was told as the meter's clock set ahead.
    bool tellGaps(const QString &name, const Scan &scan, qint64 aheadLimit, qint64 rise);
    void tellSamples(const QString &name, Told &told, ToldKind kind, qint64 aheadMs);
    // forced: whether or not its minute has passed.
    void tellCounts(const QString &name, Watch &watch, bool forced);
    qint64 msUntilDue(const Told &told) const;

    AcquisitionAgManager &m_agManager;
    Clock m_now;
    Clock m_utcNow;
    QByteArray m_nameUtf8;
    QMap<QString, Watch> m_watches;
};
