/*
 * Reads an audiogroup's SQLite file through prepared statements held in m_levelStatements (indexed
 * by statement kind, then zoom level) and in named members, and turns each result row into AgData,
 * AgEvent, AgDbConfig or a single number. Each file read resets its statement before binding and
 * again on every way out, through SQLiteStatementReset or an explicit sqlite3_reset, so the next
 * call can bind anew. Failures come back as -1, through the err out-parameter or the return value.
 * A multi-row read that stops before SQLITE_DONE gives nothing back, and is logged once per
 * distinct code through m_loggedReadFailure. Calls with fromCache set, and the last-sample and
 * program reads, are answered by getCache() without touching the file.
 */
#include "SQLiteAgDataModel.h"

#include "AgDataVector.h"
#include "KivUtils.h"
#include "SQLiteRows.h"
#include "SQLiteStatementReset.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

// The reads: level rows, newest, oldest and counts, events, the latest configuration and the
// Version count, from the file or from the cache.

using SQLiteRows::columnText;

namespace {

// Capacity hint limit of a range read: a view never needs more than about 512 rows.
constexpr double kMaxRangeReserve = 4096.0;

// Builds an event from the current row: column 2 is taken as the timecode, and columns 0, 1, 3, 4
// and 5 go to the constructor in that order, so the events selects must return their columns in
// that order.
AgEvent toEvent(sqlite3_stmt *statement)
{
    return AgEvent(toTimecode(static_cast<qint64>(sqlite3_column_int64(statement, 2))),
                   sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                   sqlite3_column_int64(statement, 3), sqlite3_column_int64(statement, 4),
                   sqlite3_column_int64(statement, 5));
}

} // namespace

// Fixed column positions 0 to 13 map to the fields, so every level select must list its columns in
// this order. The loudness columns 3 to 11 pass through AgData::fromStored. The source name is
// left unset, and callers add it.
AgData SQLiteAgDataModel::toSample(sqlite3_stmt *statement) const
{
    AgData sample;
    sample.setEmpty(false);
    sample.setTimestamp(sqlite3_column_int64(statement, 0));
    sample.setTimecode(toTimecode(static_cast<qint64>(sqlite3_column_int64(statement, 1))));
    sample.setProgramId(sqlite3_column_int64(statement, 2));
    sample.setTP(AgData::fromStored(sqlite3_column_double(statement, 3)));
    sample.setTPMax(AgData::fromStored(sqlite3_column_double(statement, 4)));
    sample.setM100ms(AgData::fromStored(sqlite3_column_double(statement, 5)));
    sample.setM400ms(AgData::fromStored(sqlite3_column_double(statement, 6)));
    sample.setMMax(AgData::fromStored(sqlite3_column_double(statement, 7)));
    sample.setS(AgData::fromStored(sqlite3_column_double(statement, 8)));
    sample.setSMax(AgData::fromStored(sqlite3_column_double(statement, 9)));
    sample.setI(AgData::fromStored(sqlite3_column_double(statement, 10)));
    sample.setLRA(AgData::fromStored(sqlite3_column_double(statement, 11)));
    sample.setEvents(sqlite3_column_int64(statement, 12));
    sample.setFlags(sqlite3_column_int64(statement, 13));
    return sample;
}

// Appends the level-0 rows in [from, to] to whatever *rows already holds, and returns 0 only when
// the step reaches SQLITE_DONE. Unlike readData it logs nothing.
int SQLiteAgDataModel::readLevelZeroRows(qint64 from, qint64 to, std::vector<AgData> *rows)
{
    sqlite3_stmt *select = m_levelStatements[kSelectRange][0];
    if (!select || sqlite3_reset(select) != SQLITE_OK)
        return -1;
    // From here the guard resets the statement on every return path, leaving it ready to be bound
    // again.
    SQLiteStatementReset reset(select);
    if (sqlite3_bind_int64(select, 1, from) != SQLITE_OK ||
        sqlite3_bind_int64(select, 2, to) != SQLITE_OK)
        return -1;
    // Read once, so every row of this read carries the same source name.
    const QString sourceName = getAgConfig().getName();
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        rows->push_back(toSample(select));
        rows->back().setSourceName(sourceName);
    }
    return rc == SQLITE_DONE ? 0 : -1;
}

// The caller owns the returned vector; readRecentData, for one, deletes it. On failure nullptr is
// returned and *err is set to -1. err may be null.
AgDataVector *SQLiteAgDataModel::readData(int level, qint64 from, qint64 to, int *err)
{
    int ignored = 0;
    // code aliases *err, or a local when err is null, so the later steps write one place either
    // way.
    int &code = err ? *err : ignored;
    // isZoomLevel keeps an out-of-range level from indexing the statement table.
    sqlite3_stmt *select = isZoomLevel(level) ? m_levelStatements[kSelectRange][level] : nullptr;
    if (!select || sqlite3_reset(select) != SQLITE_OK) {
        code = -1;
        return nullptr;
    }
    SQLiteStatementReset reset(select);
    if (sqlite3_bind_int64(select, 1, from) != SQLITE_OK ||
        sqlite3_bind_int64(select, 2, to) != SQLITE_OK) {
        code = -1;
        return nullptr;
    }
    const QString sourceName = getAgConfig().getName();
    auto rows = std::make_unique<AgDataVector>(sourceName, level);
    // Only a hint: a reversed or very wide range must not reserve without bound.
    const double expected = (double(to) - double(from)) / zoomLevelToSampleIntervalMs(level);
    // Worked example: with a level interval of 1000 ms, a range of 10,000,000 ms expects 10,000
    // rows and reserves 4096, while a reversed range expects a negative count and reserves 0.
    rows->reserve(static_cast<int>(std::min(std::max(expected, 0.0), kMaxRangeReserve)));
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        AgData sample = toSample(select);
        sample.setSourceName(sourceName);
        rows->append(sample);
    }
    // A read that ends early (a damaged page) must not pass for the whole range: program
    // loudness and the views would take the missing rows for silence.
    if (rc != SQLITE_DONE) {
        logReadFailure(kSampleRows, rc);
        code = -1;
        return nullptr;
    }
    // Clearing the remembered code after a full read makes a later failure with the same code
    // logged again.
    m_loggedReadFailure[kSampleRows] = 0;
    code = 0;
    return rows.release();
}

qint64 SQLiteAgDataModel::readMaxTimestamp(int level, int *err, bool fromCache)
{
    if (fromCache) {
        *err = 0;
        return getCache().getMaxTimestamp(level);
    }
    return readLevelValue(kNewest, level, err);
}

qint64 SQLiteAgDataModel::readMinTimestamp(int level, int *err, bool fromCache)
{
    if (fromCache) {
        *err = 0;
        return getCache().getMinTimestamp(level);
    }
    return readLevelValue(kOldest, level, err);
}

// Narrows the count to int. -1 still marks a failure, as err does.
int SQLiteAgDataModel::readCount(int level, int *err)
{
    return static_cast<int>(readLevelValue(kCount, level, err));
}

// Runs a one-row, one-column select for the given kind and level. On failure the value is -1,
// which is also returned as the result, so callers must test err rather than the value. The reset
// in the failure path clears a step that failed or returned no row.
qint64 SQLiteAgDataModel::readLevelValue(int kind, int level, int *err)
{
    sqlite3_stmt *select = isZoomLevel(level) ? m_levelStatements[kind][level] : nullptr;
    if (!select || sqlite3_reset(select) != SQLITE_OK || sqlite3_step(select) != SQLITE_ROW) {
        if (select)
            sqlite3_reset(select);
        *err = -1;
        return -1;
    }
    const qint64 value = sqlite3_column_int64(select, 0);
    sqlite3_reset(select);
    *err = 0;
    return value;
}

// Finds the newest timestamp, then reads from AgCache::recentSpanStart(level, newest) up to it,
// copies the rows into a vector and frees the heap vector readData returned.
std::vector<AgData> SQLiteAgDataModel::readRecentData(int level, int *err, bool fromCache)
{
    if (fromCache) {
        *err = 0;
        return getCache().getRecentData(level);
    }
    const qint64 newest = readMaxTimestamp(level, err, false);
    if (*err != 0)
        return {};
    AgDataVector *rows = readData(level, AgCache::recentSpanStart(level, newest), newest, err);
    if (!rows) {
        *err = -1;
        return {};
    }
    std::vector<AgData> recent(rows->begin(), rows->end());
    delete rows;
    return recent;
}

// Answered only from the cache, so err is always 0.
AgData SQLiteAgDataModel::readLastData(int level, int *err)
{
    *err = 0;
    return getCache().getLastData(level);
}

Program SQLiteAgDataModel::readProgram(int mode, qint64 time, int *err)
{
    *err = 0;
    return getCache().getProgram(mode, time);
}

std::vector<Program> SQLiteAgDataModel::readPrograms(int *err)
{
    *err = 0;
    return getCache().getPrograms();
}

// m_loggedReadFailure holds, per read kind, the last code logged. A repeat of that code is
// skipped, and a successful read resets it to 0. The message uses the connection's error text when
// a connection exists, otherwise the generic text for the code.
void SQLiteAgDataModel::logReadFailure(ReadKind kind, int code)
{
    // A file that stays damaged is logged once, not at every retry of the lazy open.
    if (m_loggedReadFailure[kind] == code)
        return;
    m_loggedReadFailure[kind] = code;
    const char *what = kind == kEventRows ? "events" : "samples";
    logLine(2, "reading the %s failed: %s (%d)\n", what,
            db() ? sqlite3_errmsg(db()) : sqlite3_errstr(code), code);
}

// Appends every row the statement yields. On failure it logs and clears all of *events, so a
// caller gets either the complete set or nothing. Its 0 or -1 is stored directly as the caller's
// err.
int SQLiteAgDataModel::readEventRows(sqlite3_stmt *select, std::vector<AgEvent> *events)
{
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW)
        events->push_back(toEvent(select));
    if (rc == SQLITE_DONE) {
        m_loggedReadFailure[kEventRows] = 0;
        return 0;
    }
    // Half the events would hide programs, and a backup would delete event rows it never
    // copied.
    logReadFailure(kEventRows, rc);
    events->clear();
    return -1;
}

std::vector<AgEvent> SQLiteAgDataModel::readAllEvents(int *err, bool fromCache)
{
    if (fromCache) {
        *err = 0;
        return getCache().getAllEvents();
    }
    std::vector<AgEvent> events;
    sqlite3_stmt *select = m_selectAllEvents;
    if (!select || sqlite3_reset(select) != SQLITE_OK) {
        *err = -1;
        return events;
    }
    SQLiteStatementReset reset(select);
    *err = readEventRows(select, &events);
    return events;
}

// Binds from and to as parameters 1 and 2 of the range select.
std::vector<AgEvent> SQLiteAgDataModel::readEvents(qint64 from, qint64 to, int *err, bool fromCache)
{
    if (fromCache) {
        *err = 0;
        return getCache().getEvents(from, to);
    }
    std::vector<AgEvent> events;
    sqlite3_stmt *select = m_selectEventsRange;
    if (!select || sqlite3_reset(select) != SQLITE_OK) {
        *err = -1;
        return events;
    }
    SQLiteStatementReset reset(select);
    if (sqlite3_bind_int64(select, 1, from) != SQLITE_OK ||
        sqlite3_bind_int64(select, 2, to) != SQLITE_OK) {
        *err = -1;
        return events;
    }
    *err = readEventRows(select, &events);
    return events;
}

// Only the first row is used: column 0 as an integer, and columns 1 to 3 as text. A failed reset
// or an empty result gives a default AgDbConfig with err -1.
AgDbConfig SQLiteAgDataModel::readLatestConfig(int *err)
{
    sqlite3_stmt *select = m_selectLatestConfig;
    if (!select || sqlite3_reset(select) != SQLITE_OK) {
        *err = -1;
        return AgDbConfig();
    }
    SQLiteStatementReset reset(select);
    if (sqlite3_step(select) != SQLITE_ROW) {
        *err = -1;
        return AgDbConfig();
    }
    *err = 0;
    return AgDbConfig(sqlite3_column_int64(select, 0), columnText(select, 1), columnText(select, 2),
                      columnText(select, 3));
}

// Returns the single integer of the version count select; ensureVersionRow uses it to decide
// whether to write the Version row.
int SQLiteAgDataModel::readVersionCount(int *err)
{
    sqlite3_stmt *select = m_selectVersionCount;
    if (!select || sqlite3_reset(select) != SQLITE_OK) {
        *err = -1;
        return -1;
    }
    SQLiteStatementReset reset(select);
    if (sqlite3_step(select) != SQLITE_ROW) {
        *err = -1;
        return -1;
    }
    *err = 0;
    return sqlite3_column_int(select, 0);
}
