/*
 * Imports samples and events from a database file in the program's own layout, through a
 * ReadOnlyConnection that open opens and close releases. The bound queries give the timestamp
 * range. readData turns each level-0 row into an AgData with its timecode. readEvents builds
 * AgEvent values and counts rows whose program start is out of range; the destructor reports that
 * count once. Every read sets *error to -1 first and to 0 only when the whole slice converted.
 */
#include "SQLiteKIVDBImportSource.h"
#include "SampleColumns.h"

#include <AgData.h>
#include <AgDataVector.h>
#include <KivUtils.h>
#include <ORQLogging.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace {

// Wraps QVariant's conversion so that callers can chain it in one condition; *out is written even
// when the conversion fails.
bool toInt64(const QVariant &value, qint64 *out)
{
    bool ok = false;
    *out = value.toLongLong(&ok);
    return ok;
}

bool toDouble(const QVariant &value, double *out)
{
    bool ok = false;
    *out = value.toDouble(&ok);
    return ok;
}

} // namespace

SQLiteKIVDBImportSource::SQLiteKIVDBImportSource(const QString &filePath)
    : ADBImportSource(0, filePath), m_connection(QStringLiteral("SQLiteKIVDBImportSource"))
{
}

SQLiteKIVDBImportSource::~SQLiteKIVDBImportSource()
{
    // Logged at destruction, so a whole import gives one line whatever the number of slices.
    if (m_startsLeftOut > 0)
        KIV_LOG(3,
                "Import of %s: %d event rows not imported: their program start is not a time the "
                "store can hold (first %lld)\n",
                qUtf8Printable(getFilePath()), m_startsLeftOut,
                static_cast<long long>(m_firstStartLeftOut));
}

int SQLiteKIVDBImportSource::open()
{
    if (m_connection.isOpen())
        return 0;
    // Returns 0 on success and -1 otherwise; an already open connection is kept as it is.
    return m_connection.open(getFilePath()) ? 0 : -1;
}

void SQLiteKIVDBImportSource::close()
{
    m_connection.close();
}

qint64 SQLiteKIVDBImportSource::readBound(const QString &sql, int *error)
{
    *error = -1;
    QSqlQuery query(m_connection.database());
    // Only the first row's first column is used; an empty result counts as a failure, though the
    // aggregate queries below always return one row.
    if (!query.exec(sql) || !query.isActive() || !query.next())
        return -1;
    qint64 value = 0;
    if (!toInt64(query.value(0), &value))
        return -1;
    *error = 0;
    return value;
}

qint64 SQLiteKIVDBImportSource::getFirstTimestamp(int *error)
{
    // COALESCE turns the NULL of an empty table into 0, so an empty file reports 0 with *error 0,
    // not a failure.
    return readBound(QStringLiteral("SELECT COALESCE(MIN(timestamp), 0) FROM %1;")
                         .arg(agDataZoomLevelTableName(0)),
                     error);
}

qint64 SQLiteKIVDBImportSource::getLastTimestamp(int *error)
{
    return readBound(QStringLiteral("SELECT COALESCE(MAX(timestamp), 0) FROM %1;")
                         .arg(agDataZoomLevelTableName(0)),
                     error);
}

bool SQLiteKIVDBImportSource::hasSampleColumns(const QSqlQuery &query)
{
    // 14 is the column count of the select in readData, timestamp through Flags.
    return query.record().count() >= 14;
}

bool SQLiteKIVDBImportSource::convertSampleColumns(const QSqlQuery &query, AgData *sample,
                                                   bool widthChecked)
{
    if (!widthChecked && !hasSampleColumns(query))
        return false;
    // These readers adapt the query's columns to readSampleColumns, which pulls each value by
    // column number and stops at the first failed conversion.
    const auto readInt = [&query](int column, qint64 *out) {
        return toInt64(query.value(column), out);
    };
    const auto readDouble = [&query](int column, double *out) {
        return toDouble(query.value(column), out);
    };
    return readSampleColumns(sample, readInt, readDouble);
}

AgDataVector *SQLiteKIVDBImportSource::readData(qint64 from, qint64 to, int *error)
{
    *error = -1;
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT timestamp, timecode, programId, TP, TPMax, M100ms, "
                                      "M400ms, MMax, S, SMax, I, LRA, Events, Flags FROM %1 "
                                      "WHERE timestamp >= :from AND timestamp <= :to ORDER BY "
                                      "timestamp ASC;")
                           .arg(agDataZoomLevelTableName(0))))
        return nullptr;
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":to"), to);
    if (!query.exec())
        return nullptr;
    auto *samples = new AgDataVector();
    // Checked once, since each call to record() rebuilds it; a narrow result fails on its first
    // row, while a narrow empty result yields an empty vector.
    const bool wide = hasSampleColumns(query);
    while (query.next()) {
        AgData sample;
        qint64 timecode = 0;
        // Any row that does not convert discards the whole slice, so a caller never gets a partial
        // one; the timecode is read as a plain integer here.
        if (!wide || !convertSampleColumns(query, &sample, true) ||
            !toInt64(query.value(1), &timecode)) {
            delete samples;
            return nullptr;
        }
        sample.setTimecode(timecode);
        samples->append(sample);
    }
    // A read that stops on a damaged page ends the loop like the last row does.
    if (query.lastError().isValid()) {
        delete samples;
        return nullptr;
    }
    *error = 0;
    return samples;
}

std::vector<AgEvent> SQLiteKIVDBImportSource::readEvents(qint64 from, qint64 to, int *error)
{
    *error = -1;
    std::vector<AgEvent> events;
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "SELECT timestamp, startPgmTimestamp, timecode, programId, Events, Flags FROM events "
            "WHERE timestamp >= :from AND timestamp <= :to ORDER BY timestamp ASC;")))
        return {};
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":to"), to);
    if (!query.exec())
        return {};
    while (query.next()) {
        if (query.record().count() < 6)
            return {};
        qint64 values[6];
        for (int column = 0; column < 6; ++column) {
            if (!toInt64(query.value(column), &values[column]))
                return {};
        }
        // A damaged file's start would name the program's backup longer than the bound on
        // names allows; -1 is a start not known.
        const qint64 start = values[1];
        // Example: a start of -1 passes as unknown; a start of -5, or one at the ceiling, skips
        // only that row, not the slice.
        if (start != -1 && (start < 0 || start >= AgData::kTimestampCeilingMs)) {
            // Counted once, though a refused slice is read again.
            if (values[0] > m_startsCheckedThrough && m_startsLeftOut++ == 0)
                m_firstStartLeftOut = start;
            continue;
        }
        AgEvent event(values[2], values[0], start, values[3], values[4], values[5]);
        event.setEmpty(false);
        events.push_back(event);
    }
    if (query.lastError().isValid())
        return {};
    // Advanced only after the whole slice converted: after [0, 1000] is read, a second read of
    // that range finds no row past 1000 and counts none again.
    m_startsCheckedThrough = std::max(m_startsCheckedThrough, to);
    *error = 0;
    return events;
}
