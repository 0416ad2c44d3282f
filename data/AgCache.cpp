/*
 * Keeps, per zoom level, the oldest timestamp, the newest sample and a window of recent rows, plus
 * the event rows and the current program derived from them. init resets everything from what the
 * store read at open. addData and addEvents then fold in each committed batch, and removeProgram
 * drops one program's events along with new oldest timestamps. Reads answer only from these
 * members. The program queries group consecutive events that share an id into programs, and the
 * last one ends at the newest level-0 sample.
 */
#include "AgCache.h"

#include "KivUtils.h"

#include <algorithm>

AgCache::AgCache() = default;

AgCache::~AgCache() = default;

qint64 AgCache::recentSpanStart(int level, qint64 newest)
{
    // The window is one zoom-level period plus 2000 ms. For example, if zoomLevelToMs(level) were
    // 60000, a newest row at 100000 would give a start of 38000.
    return newest - zoomLevelToMs(level) - 2000;
}

void AgCache::init(const QMap<int, qint64> &oldest, const std::vector<AgEvent> &events,
                   const QMap<int, std::vector<AgData>> &rows)
{
    // Levels missing from oldest read 0, and addData below treats 0 as unknown and fills it from
    // the rows' earliest timestamp.
    m_oldest.fill(0);
    for (auto it = oldest.constBegin(); it != oldest.constEnd(); ++it)
        if (isZoomLevel(it.key()))
            m_oldest[size_t(it.key())] = it.value();
    m_newest.fill(AgData());
    m_hasNewest.fill(false);
    for (std::deque<AgData> &recent : m_recent)
        recent.clear();
    // The rows go through addData, so they get the same newest pick, trimming and
    // one-row-per-timestamp rule as later batches.
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
        addData(it.key(), it.value());
    m_events.clear();
    m_eventTimestamps.clear();
    // addEvents recomputes m_current from m_newest[0], so the rows must already be added at this
    // point.
    addEvents(events);
}

void AgCache::addData(int level, const std::vector<AgData> &samples)
{
    // Empty batches and levels outside the zoom range change nothing, not even the oldest
    // timestamp.
    if (samples.empty() || !isZoomLevel(level))
        return;
    const size_t at = size_t(level);
    const AgData *latest = &samples.front();
    qint64 earliest = latest->getTimestamp();
    for (const AgData &sample : samples) {
        // Of rows sharing a timestamp the file keeps the last written: so does the cache.
        if (sample.getTimestamp() >= latest->getTimestamp())
            latest = &sample;
        earliest = std::min(earliest, sample.getTimestamp());
    }
    AgData &newest = m_newest[at];
    // The newest row only moves forward or to a row with the same timestamp. For example, with
    // newest at 5000, a batch whose latest row is 4000 leaves it alone.
    if (!m_hasNewest[at] || latest->getTimestamp() >= newest.getTimestamp()) {
        newest = *latest;
        m_hasNewest[at] = true;
    }
    // Once it is set, addData never changes the oldest timestamp; only init and removeProgram do.
    if (m_oldest[at] == 0)
        m_oldest[at] = earliest;

    // No held row is newer than the newest, so only the oldest leave the span.
    const qint64 spanEnd = newest.getTimestamp();
    const qint64 spanStart = recentSpanStart(level, spanEnd);
    std::deque<AgData> &recent = m_recent[at];
    while (!recent.empty() && recent.front().getTimestamp() < spanStart)
        recent.pop_front();
    for (const AgData &sample : samples) {
        const qint64 timestamp = sample.getTimestamp();
        // Rows older than the window are skipped, so a late batch of old rows never widens it.
        if (timestamp < spanStart || timestamp > spanEnd)
            continue;
        // Rows arrive newest last; a timestamp already held replaces the held row.
        if (recent.empty() || timestamp > recent.back().getTimestamp()) {
            recent.push_back(sample);
            continue;
        }
        // A row that is not newer than the tail is placed by binary search, which keeps the deque
        // sorted by time. An equal timestamp is overwritten in place.
        auto at = std::lower_bound(
            recent.begin(), recent.end(), timestamp,
            [](const AgData &row, qint64 stamp) { return row.getTimestamp() < stamp; });
        if (at != recent.end() && at->getTimestamp() == timestamp)
            *at = sample;
        else
            recent.insert(at, sample);
    }
}

void AgCache::addEvents(const std::vector<AgEvent> &events)
{
    for (const AgEvent &event : events) {
        // The set answers the usual case of a new timestamp without scanning m_events; only a
        // known timestamp pays for the linear search.
        if (m_eventTimestamps.contains(event.getTimestamp())) {
            auto same = std::find_if(m_events.begin(), m_events.end(), [&](const AgEvent &held) {
                return held.getTimestamp() == event.getTimestamp();
            });
            if (same != m_events.end()) {
                *same = event;
                continue;
            }
        }
        // getEvents stops at the first event later than its range, so it depends on events
        // arriving here in time order.
        m_events.push_back(event);
        m_eventTimestamps.insert(event.getTimestamp());
    }
    // The current program is recomputed after every batch, including an empty one.
    updateCurrentProgram();
}

void AgCache::rebuildEventTimestamps()
{
    // Keeps the set equal to the timestamps of the events that remain.
    m_eventTimestamps.clear();
    for (const AgEvent &event : m_events)
        m_eventTimestamps.insert(event.getTimestamp());
}

qint64 AgCache::newestLevelZeroTimestamp() const
{
    return m_newest[0].getTimestamp();
}

qint64 AgCache::newestLevelZeroEvents() const
{
    return m_newest[0].getEvents();
}

void AgCache::updateCurrentProgram()
{
    // Without events, the result is a default program whose only set field is type 0.
    Program current;
    current.setType(0);
    if (!m_events.empty()) {
        const AgEvent &last = m_events.back();
        current.setProgramId(last.getProgramId());
        current.setStart(last.getStartPgmTimestamp());
        // The scan starts from the front, so the first event carrying the last event's id gives
        // the start word, even if that event sits in an earlier, separate run of the same id.
        for (const AgEvent &event : m_events) {
            if (event.getProgramId() == last.getProgramId()) {
                current.setStartWord(event.getEvents());
                break;
            }
        }
        current.setEnd(newestLevelZeroTimestamp());
        current.setEndWord(newestLevelZeroEvents());
    }
    m_current = current;
}

void AgCache::removeProgram(const Program &program, const QMap<int, qint64> &oldest)
{
    for (auto it = oldest.constBegin(); it != oldest.constEnd(); ++it)
        if (isZoomLevel(it.key()))
            m_oldest[size_t(it.key())] = it.value();
    // An event goes only when both its program start and its id match; the caller supplies oldest
    // because removed rows can change it.
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [&](const AgEvent &event) {
                                      return event.getStartPgmTimestamp() == program.getStart() &&
                                             event.getProgramId() == program.getProgramId();
                                  }),
                   m_events.end());
    rebuildEventTimestamps();
}

qint64 AgCache::getMaxTimestamp(int level) const
{
    // Out-of-range levels read 0, the same as an empty level.
    return isZoomLevel(level) ? m_newest[size_t(level)].getTimestamp() : 0;
}

qint64 AgCache::getMinTimestamp(int level) const
{
    return isZoomLevel(level) ? m_oldest[size_t(level)] : 0;
}

AgData AgCache::getLastData(int level) const
{
    return isZoomLevel(level) ? m_newest[size_t(level)] : AgData();
}

std::vector<AgData> AgCache::getRecentData(int level) const
{
    if (!isZoomLevel(level))
        return {};
    const std::deque<AgData> &recent = m_recent[size_t(level)];
    return std::vector<AgData>(recent.begin(), recent.end());
}

std::vector<AgEvent> AgCache::getEvents(qint64 from, qint64 to) const
{
    std::vector<AgEvent> found;
    for (const AgEvent &event : m_events) {
        // Both ends are inclusive.
        if (event.getTimestamp() > to)
            break;
        if (event.getTimestamp() >= from)
            found.push_back(event);
    }
    return found;
}

Program AgCache::getProgram(int mode, qint64 time) const
{
    if (mode == 0)
        return m_current;
    if (mode != 1)
        return Program();
    auto first = std::find_if(m_events.begin(), m_events.end(),
                              [&](const AgEvent &event) { return event.getTimestamp() >= time; });
    // When no event lies at or after time, the result is the current program relabelled as type 1.
    if (first == m_events.end()) {
        Program current = m_current;
        current.setType(1);
        return current;
    }
    // The run starts at the first event at or after time and ends before the id changes. For
    // example, with events 10(A), 20(A), 30(B) and time 15, the run is the event at 20 and the
    // program is A ending at 20. A run that reaches the last event ends at the newest level-0
    // sample.
    auto other = std::find_if(first + 1, m_events.end(), [&](const AgEvent &event) {
        return event.getProgramId() != first->getProgramId();
    });
    if (other != m_events.end()) {
        const AgEvent &lastOfRun = *(other - 1);
        return Program(1, lastOfRun.getProgramId(), lastOfRun.getStartPgmTimestamp(),
                       lastOfRun.getTimestamp());
    }
    return Program(1, first->getProgramId(), first->getStartPgmTimestamp(),
                   newestLevelZeroTimestamp());
}

std::vector<Program> AgCache::getPrograms() const
{
    std::vector<Program> programs;
    size_t groupStart = 0;
    // A group closes where the next event's start or id differs from the group's head. For
    // example, ids A, A, B give A ending at its second event's timestamp, and B ending at the
    // newest level-0 sample.
    for (size_t i = 0; i < m_events.size(); ++i) {
        const AgEvent &head = m_events[groupStart];
        const bool lastOfGroup =
            i + 1 == m_events.size() ||
            m_events[i + 1].getStartPgmTimestamp() != head.getStartPgmTimestamp() ||
            m_events[i + 1].getProgramId() != head.getProgramId();
        if (!lastOfGroup)
            continue;
        Program program(1, head.getProgramId(), head.getStartPgmTimestamp(), 0);
        program.setStartWord(head.getEvents());
        if (i + 1 == m_events.size()) {
            // The open program runs up to the newest sample.
            program.setEnd(newestLevelZeroTimestamp());
            program.setEndWord(newestLevelZeroEvents());
        } else {
            program.setEnd(m_events[i].getTimestamp());
            program.setEndWord(m_events[i].getEvents());
        }
        programs.push_back(program);
        groupStart = i + 1;
    }
    return programs;
}
