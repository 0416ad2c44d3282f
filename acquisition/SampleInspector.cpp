/*
 * Inspects each audiogroup's reply batch in three passes. scan classifies every sample against the
 * stamp asked after and the UTC clock, dropBeyond removes those too far ahead, and report forwards
 * counts, the clock lead and gaps to the AcquisitionAgManager and logs them. The per-audiogroup
 * Watch state in m_watches, keyed by name, outlives one batch: run trackers, counts waiting for
 * their paced log line, and the leads of recent whole replies. Count lines are paced per cause;
 * the caller polls msUntilCountsDue and then calls tellDueCounts, or tellAllCounts to flush them
 * all.
 */
#include "SampleInspector.h"

#include "AcquisitionAgManager.h"

#include "data/AgDataVector.h"

#include <KivUtils.h>
#include <ORQLogging.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

SampleInspector::SampleInspector(AcquisitionAgManager &agManager, Clock now, Clock utcNow)
    : m_agManager(agManager), m_now(std::move(now)), m_utcNow(std::move(utcNow))
{
}

// The first stamp after a reset sets both ends, whatever from and to held from the line before.
void SampleInspector::Told::add(qint64 stamp)
{
    from = count == 0 ? stamp : std::min(from, stamp);
    to = count == 0 ? stamp : std::max(to, stamp);
    ++count;
}

SampleInspector::Finding SampleInspector::inspect(const QString &name, qint64 asked, int available,
                                                  AgDataVector &batch, qint64 replyMs)
{
    Watch &watch = m_watches[name];
    const qint64 utcNow = m_utcNow();
    // Every sample the meter holds after the one asked after came.
    const bool whole = asked >= 0 && available <= batch.size();
    const Scan found = scan(watch, asked, utcNow, batch);
    // The batch is rebuilt only when scan refused some samples, so an ordinary batch is not
    // copied.
    if (found.refused > 0)
        dropBeyond(utcNow + kFutureLimitMs, found.refused, batch);
    // Samples stamped at or before the newest stored one, sent or held back: the meter's clock
    // went back, and what its replies showed of it before no longer holds.
    if (found.old > 0 || (!found.hasNew && found.refused == 0 && asked >= 0 && available > 0))
        watch.leads.clear();
    // Leads cleared just above make this reply's rise 0, so no gap is read as a jump against leads
    // from before the clock went back. report runs before the early return, so a batch with new
    // samples still gets its counts, gaps and leads handled.
    report(name, watch, found, utcNow, whole, replyMs);
    Finding finding;
    finding.newest = found.newest;
    finding.hasNew = found.hasNew;
    if (found.hasNew)
        return finding;
    // With no new sample the cases are tried in order, refused samples first; the clock stays
    // ClockRight when asked is -1 and nothing was refused.
    if (found.refused > 0) {
        finding.clock = Finding::ClockAhead;
        // How far the newest refused stamp runs ahead, for example 900000 when it is 15 minutes
        // ahead.
        finding.clockMs = found.newestRefused - utcNow;
    } else if (asked > utcNow - kClockToleranceMs) {
        // The newest stored sample is not behind this computer's clock: the meter's clock
        // is not behind it either, it was ahead when that sample came.
        finding.clock = Finding::StoredAhead;
        finding.clockMs = asked - utcNow;
    } else if (asked >= 0 && (available > 0 || found.old > 0)) {
        finding.clock = Finding::ClockBehind;
        // Its newest sample, sent though not new, shows how far behind.
        if (found.old > 0 && utcNow - found.newestOld > kClockToleranceMs)
            finding.clockMs = utcNow - found.newestOld;
    }
    // What was seen of its clock running ahead no longer holds.
    if (finding.clock == Finding::ClockBehind || finding.clock == Finding::StoredAhead)
        m_agManager.setClockAheadMs(name, 0);
    return finding;
}

SampleInspector::Scan SampleInspector::scan(Watch &watch, qint64 asked, qint64 utcNow,
                                            const AgDataVector &batch)
{
    // Beyond futureLimit a sample is refused; between aheadLimit and futureLimit it is kept but
    // counted as ahead.
    const qint64 futureLimit = utcNow + kFutureLimitMs;
    const qint64 aheadLimit = utcNow + kClockToleranceMs;
    Scan found;
    // The newest stamp the store holds when the sample comes: the one asked after, then each
    // new sample of the batch. The store keeps only samples newer than it.
    qint64 newest = asked > 0 ? asked : -1;
    for (const AgData &sample : batch) {
        const qint64 stamp = sample.getTimestamp();
        if (stamp > futureLimit) {
            ++found.refused;
            found.newestRefused = std::max(found.newestRefused, stamp);
            // Only stamps that watch.futureRuns.add accepts count as fresh and wait for a log
            // line; refused still counts every such sample, so the batch is trimmed of all of
            // them.
            if (watch.futureRuns.add(stamp)) {
                ++found.freshFuture;
                found.newestFuture = std::max(found.newestFuture, stamp);
                watch.future.add(stamp);
            }
            continue;
        }
        found.newest = std::max(found.newest, stamp);
        if (stamp > aheadLimit)
            watch.ahead.add(stamp);
        // The asked sample sent again before anything newer is neither old nor new; once a newer
        // sample came, the same stamp counts as old.
        if (stamp == asked && newest == asked)
            continue; // the newest stored sample, sent again
        if (newest >= 0 && stamp <= newest) {
            ++found.old;
            found.newestOld = std::max(found.newestOld, stamp);
            if (watch.oldRuns.add(stamp)) {
                found.oldFrom = found.freshOld == 0 ? stamp : std::min(found.oldFrom, stamp);
                found.oldTo = found.freshOld == 0 ? stamp : std::max(found.oldTo, stamp);
                ++found.freshOld;
                watch.old.add(stamp);
            }
            continue;
        }
        found.hasNew = true;
        if (newest >= 0) {
            const qint64 step = stamp - newest;
            // The first new sample is measured from the asked stamp: asked 10000, then 10100,
            // 10200 and 12000 give interval 100 and one gap from 10200 to 12000.
            if (step > kGapToleranceMs) {
                // gapCount keeps counting past kMaxGapsTold, so tellGaps can log how many gaps
                // were left out.
                if (found.gapCount < kMaxGapsTold)
                    found.gaps[found.gapCount] = Gap{newest, stamp};
                ++found.gapCount;
            } else {
                found.interval = found.interval < 0 ? step : std::min(found.interval, step);
            }
        }
        newest = stamp;
    }
    return found;
}

void SampleInspector::dropBeyond(qint64 futureLimit, int refused, AgDataVector &batch)
{
    // Rebuilt with the batch's name and zoom level, keeping order, then moved over the caller's
    // batch.
    AgDataVector kept(batch.getName(), batch.getZoomLevel());
    kept.reserve(batch.size() - refused);
    for (const AgData &sample : batch)
        if (sample.getTimestamp() <= futureLimit)
            kept.append(sample);
    batch = std::move(kept);
}

void SampleInspector::report(const QString &name, Watch &watch, const Scan &found, qint64 utcNow,
                             bool wholeReply, qint64 replyMs)
{
    if (found.freshFuture > 0)
        m_agManager.onFutureSamples(name, found.freshFuture, found.newestFuture);
    if (found.freshOld > 0)
        m_agManager.onOldSamples(name, found.freshOld, found.oldFrom, found.oldTo);
    if (found.newest >= 0) {
        const qint64 aheadMs = found.newest - utcNow;
        // watch.aheadMs keeps the largest lead seen until the ahead count is logged; the manager
        // gets the current lead, or 0 within tolerance.
        if (aheadMs > kClockToleranceMs)
            watch.aheadMs = std::max(watch.aheadMs, aheadMs);
        m_agManager.setClockAheadMs(name, aheadMs > kClockToleranceMs ? aheadMs : 0);
    }
    // A jump is judged only on whole replies with a new sample; otherwise rise is 0 and every gap
    // is told as missing samples.
    const bool whole = wholeReply && found.hasNew;
    // A negative reply time counts as 0.
    const Lead lead{found.newest - utcNow, std::max<qint64>(replyMs, 0)};
    const qint64 rise = whole ? risen(watch.leads, lead) : 0;
    const bool jumped = tellGaps(name, found, utcNow + kClockToleranceMs, rise);
    if (whole) {
        // What it led before a jump holds no longer.
        if (jumped)
            watch.leads.clear();
        watch.leads.append(lead);
        // The list holds at most kLeadsKept leads; the oldest is dropped.
        if (watch.leads.size() > kLeadsKept)
            watch.leads.removeFirst();
    }
    // Not forced: a count is logged here only once its pacing minute has passed.
    tellCounts(name, watch, false);
}

qint64 SampleInspector::risen(const QList<Lead> &before, const Lead &now)
{
    // Replies that took alike waited alike: the most the meter led in them is its clock as it
    // was. Otherwise only what the clock surely rose counts, whenever between request and
    // reply the meter made them: the least it leads now beside the most it can have led.
    bool alike = false;
    qint64 mostAlike = 0;
    qint64 leastMost = std::numeric_limits<qint64>::max();
    for (const Lead &lead : before) {
        leastMost = std::min(leastMost, lead.ms + lead.replyMs);
        // Alike means reply times within kJumpToleranceMs. For example, with leads {500, 200} and
        // {600, 1000} before and now {5600, 250}, the first is alike and the rise is 5100. If
        // now's reply took 3000 instead, none is alike, leastMost is min(700, 1600) and the rise
        // is 4900.
        if (std::abs(lead.replyMs - now.replyMs) <= kJumpToleranceMs) {
            mostAlike = alike ? std::max(mostAlike, lead.ms) : lead.ms;
            alike = true;
        }
    }
    // With no lead before, the result is 0, which tellGaps reads as unknown.
    if (before.isEmpty())
        return 0;
    return now.ms - (alike ? mostAlike : leastMost);
}

qint64 SampleInspector::msUntilCountsDue() const
{
    // Stays -1 when no count of any watch waits; otherwise it ends as the soonest wait.
    qint64 due = -1;
    for (const Watch &watch : m_watches) {
        for (const Told *told : {&watch.future, &watch.old, &watch.ahead}) {
            const qint64 ms = msUntilDue(*told);
            if (ms >= 0 && (due < 0 || ms < due))
                due = ms;
        }
    }
    return due;
}

qint64 SampleInspector::msUntilDue(const Told &told) const
{
    if (told.count == 0)
        return -1;
    if (told.loggedAt == kNever)
        return 0;
    // Logged at 1000 with now at 30000: due in 31001 ms, strictly after the minute.
    return std::max<qint64>(0, told.loggedAt + kFutureLogPacingMs + 1 - m_now());
}

void SampleInspector::tellDueCounts()
{
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
        tellCounts(it.key(), it.value(), false);
}

void SampleInspector::tellAllCounts()
{
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
        tellCounts(it.key(), it.value(), true);
}

void SampleInspector::tellCounts(const QString &name, Watch &watch, bool forced)
{
    const std::pair<Told *, ToldKind> counts[] = {
        {&watch.future, ToldFuture}, {&watch.old, ToldOld}, {&watch.ahead, ToldAhead}};
    for (const auto &count : counts)
        if (count.first->count > 0 && (forced || msUntilDue(*count.first) == 0))
            tellSamples(name, *count.first, count.second, watch.aheadMs);
    // Reset only after the ahead line has used it, or when nothing ahead waits, so each line
    // reports the largest lead since the last one.
    if (watch.ahead.count == 0)
        watch.aheadMs = 0;
}

bool SampleInspector::tellGaps(const QString &name, const Scan &found, qint64 aheadLimit,
                               qint64 rise)
{
    bool jumped = false;
    // The smallest step between new samples, or 100 when the batch showed none.
    const qint64 interval = found.interval > 0 ? found.interval : kSampleIntervalMs;
    for (int i = 0; i < std::min(found.gapCount, kMaxGapsTold); ++i) {
        const Gap &gap = found.gaps[i];
        // The time with no sample, less one interval: a gap from 10200 to 12000 at 100 ms gives
        // span 1700 and 17 missing samples.
        const qint64 span = gap.to - gap.from - interval;
        // The meter's clock set ahead skips stamps, not samples: its newest sample then comes
        // as much further ahead of this computer's clock.
        if (rise > 0 && rise >= span - kJumpToleranceMs) {
            // The rise is used up by the gaps it explains: a rise of 5100 against a 5000 ms span
            // is a jump and leaves 100, too little for a following 1700 ms gap.
            rise -= span;
            jumped = true;
            KIV_LOG(3,
                    "Device[%s] audiogroup %s: the meter's clock jumped %.1f s ahead, after %s "
                    "and before %s: no sample is missing there\n",
                    meterName(), qUtf8Printable(name), span / 1000.0,
                    qUtf8Printable(isoUtcText(gap.from)), qUtf8Printable(isoUtcText(gap.to)));
            continue;
        }
        // Integer division: a span of 1750 at 100 ms gives 17 samples.
        const qint64 missing = span / interval;
        m_agManager.setLastGap(name, gap.from, gap.to, missing);
        KIV_LOG(2,
                "Device[%s] audiogroup %s: a gap of %.1f s in the meter's samples, after %s and "
                "before %s: %lld samples missing%s\n",
                meterName(), qUtf8Printable(name), span / 1000.0,
                qUtf8Printable(isoUtcText(gap.from)), qUtf8Printable(isoUtcText(gap.to)),
                static_cast<long long>(missing),
                gap.to > aheadLimit ? " (the meter's clock runs ahead)" : "");
    }
    // Only the first kMaxGapsTold gaps get a line each; the rest are logged as one count.
    if (found.gapCount > kMaxGapsTold)
        KIV_LOG(2, "Device[%s] audiogroup %s: %d more gaps in one reply\n", meterName(),
                qUtf8Printable(name), found.gapCount - kMaxGapsTold);
    return jumped;
}

void SampleInspector::tellSamples(const QString &name, Told &told, ToldKind kind, qint64 aheadMs)
{
    const QByteArray from = isoUtcText(told.from).toUtf8();
    const QByteArray to = isoUtcText(told.to).toUtf8();
    switch (kind) {
    case ToldFuture:
        KIV_LOG(2,
                "Device[%s] audiogroup %s: %d samples stamped more than %lld minutes ahead of "
                "this computer's clock not stored, stamped %s to %s; the newest %s (%lld)\n",
                meterName(), qUtf8Printable(name), told.count,
                static_cast<long long>(kFutureLimitMs / 60000), from.constData(), to.constData(),
                to.constData(), static_cast<long long>(told.to));
        break;
    case ToldOld:
        KIV_LOG(2,
                "Device[%s] audiogroup %s: %d samples not stored, stamped %s to %s: not after "
                "the newest stored sample\n",
                meterName(), qUtf8Printable(name), told.count, from.constData(), to.constData());
        break;
    case ToldAhead:
        // The lead is rounded to the nearest second: 2499 ms is logged as 2.
        KIV_LOG(3,
                "Device[%s] audiogroup %s: %d samples stamped %s to %s, ahead of this "
                "computer's clock, stored as sent: the meter's clock runs about %lld s ahead\n",
                meterName(), qUtf8Printable(name), told.count, from.constData(), to.constData(),
                static_cast<long long>((aheadMs + 500) / 1000));
        break;
    }
    // With count reset, the next add also resets from and to; loggedAt starts the next pacing
    // minute.
    told.count = 0;
    told.loggedAt = m_now();
}
