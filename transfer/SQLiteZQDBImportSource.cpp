/*
 * Imports loudness samples from a meter's log database, reading rows through raw SQLite statements
 * instead of QSqlQuery. open opens the Qt connection and reads the file's version, which decides
 * how timecodes convert. readAhead hands the next slice to one background thread that has its own
 * read-only SQLite connection. readData takes that slice when its range matches and otherwise
 * reads through a statement prepared on the Qt connection. close and the destructor stop and join
 * the thread before the statement and the connection go.
 */
#include "SQLiteZQDBImportSource.h"
#include "SampleColumns.h"

#include <AgDataVector.h>
#include <ORQLogging.h>

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// "major.minor", both unsigned decimal numbers; anything else is 1.0.
DbVersion parseVersion(const QString &text)
{
    // Example: "1.2" gives 1.2; "1.2.3" has three parts and "1.x" fails toUInt, so both give the
    // default.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return DbVersion();
    bool majorOk = false;
    bool minorOk = false;
    const uint major = parts.at(0).toUInt(&majorOk, 10);
    const uint minor = parts.at(1).toUInt(&minorOk, 10);
    if (!majorOk || !minorOk)
        return DbVersion();
    return DbVersion(major, minor);
}

// A column's value as Qt's SQLite driver hands it to a query.
QVariant driverValue(sqlite3_stmt *statement, int column)
{
    // Follows the driver's mapping so that conversions agree with QSqlQuery's: NULL becomes a null
    // string variant, which convertTimecode rejects, and text is read as UTF-16, its byte count
    // halved into characters.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL: return QVariant(QVariant::String);
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant(QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                                sqlite3_column_bytes16(statement, column) / int(sizeof(QChar))));
    }
}

// The conversions of a query's values, without a variant for the usual column types.
bool toInt64(sqlite3_stmt *statement, int column, qint64 *out)
{
    // Integer cells, the usual case, skip the variant; any other type converts as the driver's
    // variant would.
    if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
        *out = sqlite3_column_int64(statement, column);
        return true;
    }
    bool ok = false;
    *out = driverValue(statement, column).toLongLong(&ok);
    return ok;
}

bool toDouble(sqlite3_stmt *statement, int column, double *out)
{
    const int type = sqlite3_column_type(statement, column);
    // SQLite converts an integer cell to a double itself, so both numeric types take the direct
    // path.
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
        *out = sqlite3_column_double(statement, column);
        return true;
    }
    bool ok = false;
    *out = driverValue(statement, column).toDouble(&ok);
    return ok;
}

// Straight from a connection: a query's cached variants would cost more than the rows' own
// reading.
const char kSelectSql[] = "SELECT timestamp, timecode, programId, TP, TPMax, M100ms, M400ms, "
                          "MMax, S, SMax, I, LRA, Events, Flags FROM Loudness WHERE "
                          "timestamp >= ? AND timestamp <= ? ORDER BY timestamp ASC;";

sqlite3_stmt *prepareSelect(sqlite3 *db)
{
    sqlite3_stmt *select = nullptr;
    // On failure select is either null or a handle to finalize; finalizing null does nothing in
    // SQLite, so both failures end the same way.
    if (!db || sqlite3_prepare_v2(db, kSelectSql, -1, &select, nullptr) != SQLITE_OK) {
        sqlite3_finalize(select);
        return nullptr;
    }
    return select;
}

bool toSample(sqlite3_stmt *statement, const DbVersion &version, AgData *sample)
{
    const auto readInt = [statement](int column, qint64 *out) {
        return toInt64(statement, column, out);
    };
    const auto readDouble = [statement](int column, double *out) {
        return toDouble(statement, column, out);
    };
    // readSampleColumns fills every column but the timecode; the timecode goes through
    // convertTimecode, which needs the value's type and the file's version, so it gets the
    // driver's variant.
    if (!readSampleColumns(sample, readInt, readDouble))
        return false;
    qint64 integer = 0;
    if (!SQLiteZQDBImportSource::convertTimecode(driverValue(statement, 1), version, &integer))
        return false;
    sample->setTimecode(integer);
    return true;
}

} // namespace

SQLiteZQDBImportSource::SQLiteZQDBImportSource(const QString &filePath)
    : ADBImportSource(1, filePath), m_connection(QStringLiteral("SQLiteZQDBImportSource"))
{
}

SQLiteZQDBImportSource::~SQLiteZQDBImportSource()
{
    // Needed here: a std::thread that is still joinable terminates the program when m_reader is
    // destroyed, and m_select must be finalized before the connection member closes.
    close();
}

int SQLiteZQDBImportSource::open()
{
    if (m_connection.isOpen())
        return 0;
    if (!m_connection.open(getFilePath()))
        return -1;
    readFileVersion();
    return 0;
}

void SQLiteZQDBImportSource::close()
{
    // The reader closes its own connection on its thread as it ends.
    stopReader();
    // On another thread the statement is left, and close then logs and leaves the connection too.
    if (m_connection.isOwnThread()) {
        sqlite3_finalize(m_select);
        m_select = nullptr;
    }
    m_connection.close();
}

void SQLiteZQDBImportSource::readFileVersion()
{
    // Reset first, so a file whose Version table is missing, empty or unreadable keeps the default
    // and not an earlier file's version.
    m_fileVersion = DbVersion();
    QSqlQuery query(m_connection.database());
    if (query.prepare(QStringLiteral("SELECT dbVersion FROM Version LIMIT 1")) && query.exec() &&
        query.isActive() && query.next())
        m_fileVersion = parseVersion(query.value(0).toString());
}

qint64 SQLiteZQDBImportSource::readBound(const QString &sql, int *error)
{
    *error = -1;
    QSqlQuery query(m_connection.database());
    if (!query.exec(sql) || !query.isActive() || !query.next())
        return -1;
    bool ok = false;
    const qint64 value = query.value(0).toLongLong(&ok);
    if (!ok)
        return -1;
    *error = 0;
    return value;
}

qint64 SQLiteZQDBImportSource::getFirstTimestamp(int *error)
{
    // COALESCE gives 0 on an empty table, so -1 with *error -1 means the query itself failed.
    return readBound(QStringLiteral("SELECT COALESCE(MIN(timestamp), 0) FROM Loudness;"), error);
}

qint64 SQLiteZQDBImportSource::getLastTimestamp(int *error)
{
    return readBound(QStringLiteral("SELECT COALESCE(MAX(timestamp), 0) FROM Loudness;"), error);
}

bool SQLiteZQDBImportSource::convertTimecode(const QVariant &value, const DbVersion &version,
                                             qint64 *out)
{
    if (value.isNull()) {
        KIV_LOG(2, "Invalid value type in timecode column\n");
        return false;
    }
    const int type = value.userType();
    // Integer types convert directly: an integer timecode of 1001 gives 1001 in any version.
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
        type == QMetaType::ULongLong) {
        bool ok = false;
        *out = value.toLongLong(&ok);
        return ok;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        if (!(version < DbVersion(1, 1))) {
            KIV_LOG(2, "Invalid double value in ZQ DB file version >= 1.1\n");
            return false;
        }
        bool ok = false;
        const double x = value.toDouble(&ok);
        // Out of the 64-bit range the truncation would be undefined: refuse the row.
        constexpr double kLimit = 9.2e18;
        // 9.2e18 stays under the qint64 maximum of about 9.22e18; NaN and infinities are refused
        // as well.
        if (!ok || !std::isfinite(x) || std::fabs(x) > kLimit)
            return false;
        // The old meters stored the frame count doubled in a float column.
        *out = 2 * static_cast<qint64>(std::trunc(x / 2.0));
        return true;
    }
    KIV_LOG(2, "Invalid value type in timecode column\n");
    return false;
}

sqlite3_stmt *SQLiteZQDBImportSource::ownSelect()
{
    // Prepared once and cached; after a failure each call tries again, and a closed connection
    // gives null.
    if (m_select || !m_connection.isOpen())
        return m_select;
    const QVariant handle = m_connection.database().driver()->handle();
    // Qt's SQLite driver exposes its handle as a variant whose type name is "sqlite3*"; any other
    // driver leaves the statement null, so readRows fails.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_select = prepareSelect(*static_cast<sqlite3 *const *>(handle.constData()));
    return m_select;
}

// One thread for the whole import: a thread started for each slice cost more than the
// reading it saved.
struct SQLiteZQDBImportSource::Reader
{
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    qint64 from = 0;
    qint64 to = 0;
    bool pending = false; // asked for and not yet taken
    bool ready = false;
    // Set under the mutex by stopReader; the thread then leaves its loop and closes its own
    // database.
    bool stop = false;
    Ahead result;
    // The thread's own; opened on its first slice.
    QByteArray path;
    sqlite3 *db = nullptr;
    sqlite3_stmt *select = nullptr;
};

void SQLiteZQDBImportSource::waitForAhead()
{
    Reader *reader = m_reader.get();
    // pending is written only on this object's thread, so when nothing was asked for this returns
    // at once without locking.
    if (!reader || !reader->pending)
        return;
    std::unique_lock<std::mutex> lock(reader->mutex);
    // Blocks until the thread has published the slice that readAhead asked for.
    reader->changed.wait(lock, [reader]() { return reader->ready; });
    m_held = std::move(reader->result);
    reader->pending = false;
    reader->ready = false;
}

void SQLiteZQDBImportSource::stopReader()
{
    // Waited on first, so the thread is idle and its last result is held before it is told to
    // stop.
    waitForAhead();
    if (!m_reader)
        return;
    {
        std::lock_guard<std::mutex> lock(m_reader->mutex);
        m_reader->stop = true;
    }
    m_reader->changed.notify_all();
    m_reader->thread.join();
    m_reader.reset();
}

void SQLiteZQDBImportSource::runReader(Reader *reader)
{
    std::unique_lock<std::mutex> lock(reader->mutex);
    for (;;) {
        // Wakes for a stop or for a slice that was asked for and is not yet done; a finished slice
        // still waiting to be taken keeps it asleep.
        reader->changed.wait(
            lock, [reader]() { return reader->stop || (reader->pending && !reader->ready); });
        if (reader->stop)
            break;
        Ahead ahead;
        ahead.from = reader->from;
        ahead.to = reader->to;
        // The rows are read without the mutex; from and to were copied first, and readAhead does
        // not change them while a slice is pending, because it waits first.
        lock.unlock();
        try {
            // Opened on the first slice only; when opening or preparing fails, select stays null,
            // readRows returns null with error -1, and readData reads the slice itself.
            if (!reader->db && sqlite3_open_v2(reader->path.constData(), &reader->db,
                                               SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
                reader->select = prepareSelect(reader->db);
            ahead.samples.reset(readRows(reader->select, ahead.from, ahead.to, &ahead.error));
        } catch (...) {
            // Held as not read: the slice is read again where its failure is handled.
            ahead = Ahead();
        }
        lock.lock();
        reader->result = std::move(ahead);
        reader->ready = true;
        reader->changed.notify_all();
    }
    lock.unlock();
    sqlite3_finalize(reader->select);
    sqlite3_close(reader->db);
}

void SQLiteZQDBImportSource::readAhead(qint64 from, qint64 to)
{
    // At most one slice is in flight: a pending one is collected before another is asked for.
    waitForAhead();
    // A slice stored again after a failed commit keeps the next one read once.
    if (!m_connection.isOpen() || (m_held.to > 0 && m_held.from == from && m_held.to == to))
        return;
    // A held slice of another range was not taken by readData and is dropped here.
    m_held = Ahead();
    if (!m_reader) {
        m_reader = std::make_unique<Reader>();
        Reader *reader = m_reader.get();
        reader->path = getFilePath().toUtf8();
        try {
            reader->thread = std::thread([this, reader]() { runReader(reader); });
        } catch (const std::system_error &) {
            // No thread to spare: every slice is read when it is asked for, as before.
            m_reader.reset();
            // m_reader stays null, so a later readAhead tries to start the thread again.
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_reader->mutex);
        m_reader->from = from;
        m_reader->to = to;
        m_reader->pending = true;
        m_reader->ready = false;
    }
    m_reader->changed.notify_all();
}

AgDataVector *SQLiteZQDBImportSource::readData(qint64 from, qint64 to, int *error)
{
    waitForAhead();
    // Only an exact range match is used; a held slice whose to is 0, such as one reset after an
    // exception, never matches.
    if (m_held.to > 0 && m_held.from == from && m_held.to == to) {
        Ahead held = std::move(m_held);
        m_held = Ahead();
        if (held.error == 0) {
            *error = 0;
            return held.samples.release();
        }
        // What the reader could not read (its own connection failed, or the file) is read
        // here, where a failure counts.
    }
    return readRows(ownSelect(), from, to, error);
}

AgDataVector *SQLiteZQDBImportSource::readRows(sqlite3_stmt *select, qint64 from, qint64 to,
                                               int *error) const
{
    *error = -1;
    // Parameters 1 and 2 are the select's two placeholders; the statement is reused, so each call
    // binds both again.
    if (!select || sqlite3_bind_int64(select, 1, from) != SQLITE_OK ||
        sqlite3_bind_int64(select, 2, to) != SQLITE_OK)
        return nullptr;
    auto samples = std::make_unique<AgDataVector>();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        AgData sample;
        if (!toSample(select, m_fileVersion, &sample)) {
            // Reset on every exit, so the next call or the reader's next slice starts the
            // statement afresh.
            sqlite3_reset(select);
            return nullptr;
        }
        samples->append(sample);
    }
    // A read that stops on a damaged page ends with an error, not with the last row.
    sqlite3_reset(select);
    // Any end other than SQLITE_DONE, such as a corruption code, discards the rows read so far.
    if (rc != SQLITE_DONE)
        return nullptr;
    *error = 0;
    return samples.release();
}
