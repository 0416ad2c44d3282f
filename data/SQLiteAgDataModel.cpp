#include "SQLiteAgDataModel.h"

#include "AgDbStatements.h"
#include "KivConstants.h"
#include "KivUtils.h"
#include "ORQLogging.h"
#include "SQLiteRows.h"
#include "SQLiteStatementReset.h"

#include <sqlite3.h>

#include <cstdarg>

// The connection's life (open, journal, statements, close), the transactions and the
// single-row writes. The recovery, the schema, the reads, the insert path, the zoom levels and
// the program backups have files of their own.

using SQLiteRows::bindText;
using SQLiteRows::columnText;

namespace {

// Above the journal's size at its checkpoint (256 frames of 4 KB and their headers, plus the
// commit that reaches them): the journal is cut back only after growing past it.
constexpr qint64 kJournalSizeLimit = 1536 * 1024;

} // namespace

SQLiteAgDataModel::SQLiteAgDataModel(const InstrumentConfig &instrumentConfig,
                                     const AgConfig &agConfig, bool levelZeroOnly,
                                     const QString &targetPath)
    : AgDataModel(instrumentConfig, agConfig, levelZeroOnly, targetPath)
{
    for (LevelStatements &statements : m_levelStatements)
        statements.fill(nullptr);
    m_manager.init(instrumentConfig, agConfig, levelZeroOnly, targetPath);
}

SQLiteAgDataModel::~SQLiteAgDataModel()
{
    finalizeStatements();
}

void SQLiteAgDataModel::logLine(int level, const char *format, ...) const
{
    if (ORQ::logLevel() < level)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = ORQ::formatStringV(format, args);
    va_end(args);
    // An export's file is not the audiogroup's database: its failures name it.
    const std::string prefix =
        isLevelZeroOnly()
            ? ORQ::formatString("Export to %s: ", qUtf8Printable(m_manager.getFileName()))
            : ORQ::formatString("SQLiteAgDataModel[%s][%s] ",
                                qPrintable(getInstrumentConfig().getName()),
                                qPrintable(getAgConfig().getName()));
    ORQ::log(level, prefix + text);
}

// ---------------------------------------------------------------------------------------------
// Connection and statements

int SQLiteAgDataModel::exec(const QString &sql)
{
    if (!db())
        return SQLITE_MISUSE;
    char *message = nullptr;
    const int rc = sqlite3_exec(db(), sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        m_lastExecFailure = sqlite3_extended_errcode(db());
    if (rc != SQLITE_OK)
        logLine(2, "\"%s\" failed: %s (%d)\n", qPrintable(sql.left(60)),
                message ? message : sqlite3_errstr(rc), rc);
    sqlite3_free(message);
    return rc;
}

int SQLiteAgDataModel::execPrepared(sqlite3_stmt *statement, const QString &sql)
{
    if (!statement || !db())
        return exec(sql);
    const int step = sqlite3_step(statement);
    // As sqlite3_exec ends its statement: the reset leaves the step's code and message.
    const int reset = sqlite3_reset(statement);
    const int rc = reset != SQLITE_OK                          ? reset
                   : step == SQLITE_DONE || step == SQLITE_ROW ? SQLITE_OK
                                                               : step;
    if (rc != SQLITE_OK) {
        m_lastExecFailure = sqlite3_extended_errcode(db());
        logLine(2, "\"%s\" failed: %s (%d)\n", qPrintable(sql.left(60)), sqlite3_errmsg(db()), rc);
    }
    return rc;
}

int SQLiteAgDataModel::prepare(const QString &sql, sqlite3_stmt **statement)
{
    *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db(), text.constData(), text.size(), statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    return rc;
}

void SQLiteAgDataModel::prepareStatements()
{
    const QString *levelTexts[] = {&AgDbSql::insertLevelRow(),    &AgDbSql::deleteLevelRange(),
                                   &AgDbSql::selectLevelRange(),  &AgDbSql::selectLevelNewest(),
                                   &AgDbSql::selectLevelOldest(), &AgDbSql::selectLevelCount()};
    auto prepareOne = [this](const QString &sql, sqlite3_stmt **statement) {
        if (prepare(sql, statement) != SQLITE_OK)
            logLine(2, "cannot prepare \"%s\": %s\n", qPrintable(sql), sqlite3_errmsg(db()));
    };
    const int levels = isLevelZeroOnly() ? 1 : kZoomLevelCount;
    for (int level = 0; level < levels; ++level) {
        const QString table = agDataZoomLevelTableName(level);
        for (int kind = kInsert; kind <= kCount; ++kind)
            prepareOne(levelTexts[kind]->arg(table), &m_levelStatements[kind][level]);
    }
    prepareOne(AgDbSql::selectAllEvents(), &m_selectAllEvents);
    prepareOne(AgDbSql::selectEventsRange(), &m_selectEventsRange);
    prepareOne(AgDbSql::insertEvent(), &m_insertEvent);
    prepareOne(AgDbSql::deleteEventsRange(), &m_deleteEvents);
    prepareOne(AgDbSql::insertConfig(), &m_insertConfig);
    prepareOne(AgDbSql::selectLatestConfig(), &m_selectLatestConfig);
    prepareOne(AgDbSql::insertVersion(), &m_insertVersion);
    prepareOne(AgDbSql::selectVersionCount(), &m_selectVersionCount);
    // Parsed once, not at every batch.
    prepareOne(AgDbSql::beginTransaction(), &m_begin);
    prepareOne(AgDbSql::commitTransaction(), &m_commit);
}

void SQLiteAgDataModel::finalizeStatements()
{
    for (int level = 0; level < kZoomLevelCount; ++level)
        for (LevelStatements &statements : m_levelStatements) {
            sqlite3_finalize(statements[level]);
            statements[level] = nullptr;
        }
    for (sqlite3_stmt **statement :
         {&m_insertEvent, &m_deleteEvents, &m_selectAllEvents, &m_selectEventsRange,
          &m_insertConfig, &m_selectLatestConfig, &m_insertVersion, &m_selectVersionCount, &m_begin,
          &m_commit}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

void SQLiteAgDataModel::releaseConnection()
{
    forgetRows();
    finalizeStatements();
    m_manager.close();
}

void SQLiteAgDataModel::configureJournal()
{
    // The audiogroup's own file: WAL keeps every commit through a killed process, lets the
    // table view read while this connection writes, and commits without an fsync.
    sqlite3_stmt *statement = nullptr;
    QString mode;
    if (prepare(QStringLiteral("PRAGMA journal_mode=WAL;"), &statement) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        mode = columnText(statement, 0);
    sqlite3_finalize(statement);
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // The rollback journal with its default full synchronisation stays just as safe.
        logLine(3, "WAL journal not available (%s); keeping the rollback journal\n",
                qPrintable(mode));
        return;
    }
    exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
    // A checkpoint at about 1 MB of journal; the journal is then written again from its
    // start. Emptying it instead made every frame grow the file anew, which cost the kernel
    // more than the rest of the batch's writing. It is still cut back whenever a held-off
    // checkpoint let it grow further (4 MB by default, kept for as long as the file is open).
    exec(QStringLiteral("PRAGMA wal_autocheckpoint=256;"));
    exec(QStringLiteral("PRAGMA journal_size_limit=%1;").arg(kJournalSizeLimit));
    if (m_bulkWrites)
        configureBulkJournal();
}

void SQLiteAgDataModel::configureBulkJournal()
{
    // While a whole file is copied in: a checkpoint at about 64 MB of journal instead of
    // 1 MB, so that a 72-hour import waits for the disk some twenty times instead of a
    // thousand, and the journal kept at its size, its blocks still cached, instead of grown
    // again from nothing after each checkpoint.
    exec(QStringLiteral("PRAGMA wal_autocheckpoint=16384;"));
    exec(QStringLiteral("PRAGMA journal_size_limit=-1;"));
}

void SQLiteAgDataModel::setBulkWrites(bool bulk)
{
    if (bulk == m_bulkWrites)
        return;
    m_bulkWrites = bulk;
    if (!db())
        return;
    if (bulk) {
        configureBulkJournal();
    } else {
        releaseRowsInserts();
        exec(QStringLiteral("PRAGMA wal_autocheckpoint=256;"));
        exec(QStringLiteral("PRAGMA journal_size_limit=%1;").arg(kJournalSizeLimit));
        exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    }
}

int SQLiteAgDataModel::openDatabase()
{
    int rc = m_manager.open();
    if (rc != SQLITE_OK) {
        logOpenFailure(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        noteWriteProblem(rc);
        return rc;
    }
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    if ((rc = checkSchema()) != SQLITE_OK) {
        noteWriteProblem(rc);
        releaseConnection();
        return rc;
    }
    // SQLite's default page cache (about 2 MB) keeps every page the file ever wrote until it
    // is full, twenty times over while logging; a batch touches a few dozen pages, an import
    // slice a few hundred.
    exec(QStringLiteral("PRAGMA cache_size=-1024;"));
    // Opened through the UTF-16 interface, a new file would take UTF-16 as its text encoding;
    // the format keeps its texts in UTF-8. Only a file without tables takes the setting.
    exec(QStringLiteral("PRAGMA encoding = 'UTF-8';"));
    if (!isLevelZeroOnly()) {
        configureJournal();
    } else {
        // An export's file, written under a temporary name and synced once before it takes
        // the target's place: a journal on disk would only be one more file for a kill to
        // leave behind.
        exec(QStringLiteral("PRAGMA journal_mode=MEMORY;"));
        exec(QStringLiteral("PRAGMA synchronous=OFF;"));
    }
    if ((rc = createTables()) != SQLITE_OK) {
        noteWriteProblem(rc);
        releaseConnection();
        return rc;
    }
    prepareStatements();
    ensureVersionRow();
    // A file opened read-only is not usable again yet: its first write says so.
    if (sqlite3_db_readonly(db(), "main") != 1) {
        if (m_loggedOpenFailure != 0)
            logLine(4, "the database %s can be used again\n", qPrintable(m_manager.getFileName()));
        m_loggedOpenFailure = 0;
    }
    return SQLITE_OK;
}

int SQLiteAgDataModel::checkDatabase()
{
    return 0;
}

int SQLiteAgDataModel::applyConfigs(const InstrumentConfig &instrumentConfig,
                                    const AgConfig &agConfig)
{
    m_manager.updateConfigs(instrumentConfig, agConfig);
    return 0;
}

void SQLiteAgDataModel::closeDatabase()
{
    // What was stored after a removal lives only in the open connection: it is put back in
    // place before the connection goes.
    keepFileInPlace(false);
    releaseConnection();
}

// ---------------------------------------------------------------------------------------------
// Transactions

void SQLiteAgDataModel::rollback()
{
    // Quiet when SQLite has already ended the transaction itself.
    if (db() && sqlite3_get_autocommit(db()) == 0)
        exec(AgDbSql::rollbackTransaction());
}

void SQLiteAgDataModel::refuseWrite()
{
    if (db())
        noteWriteProblem(sqlite3_extended_errcode(db()));
    rollback();
}

void SQLiteAgDataModel::noteWriteProblem(int code)
{
    if (code > 0 && code != SQLITE_ROW && code != SQLITE_DONE)
        setWriteProblem(QString::fromUtf8(sqlite3_errstr(code)));
}

bool SQLiteAgDataModel::commit()
{
    if (execPrepared(m_commit, AgDbSql::commitTransaction()) == SQLITE_OK)
        return true;
    noteWriteProblem(m_lastExecFailure);
    // A failed commit (a busy reader, a full disk) would otherwise leave the connection inside
    // the transaction and every later batch would fail to begin its own.
    rollback();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Events, configuration and version rows

void SQLiteAgDataModel::storeEvents(const std::vector<AgEvent> &events, int *err)
{
    *err = -1;
    if (events.empty()) {
        getCache().addEvents({});
        *err = 0;
        return;
    }
    if (exec(AgDbSql::beginTransaction()) != SQLITE_OK || !m_insertEvent ||
        sqlite3_reset(m_insertEvent) != SQLITE_OK)
        return refuseWrite();
    std::vector<AgEvent> written;
    written.reserve(events.size());
    for (const AgEvent &event : events)
        if (insertEventRow(event, &written) != 0)
            return refuseWrite();
    if (!commit())
        return;
    getCache().addEvents(written);
    *err = 0;
}

void SQLiteAgDataModel::storeConfig(const AgDbConfig &row, int *err)
{
    storeSingleRow(m_insertConfig, err, [&row](sqlite3_stmt *insert) {
        return sqlite3_bind_int64(insert, 1, row.getTimestamp()) == SQLITE_OK &&
               bindText(insert, 2, row.getInstrumentName()) == SQLITE_OK &&
               bindText(insert, 3, row.getAgSourceName()) == SQLITE_OK &&
               bindText(insert, 4, row.getRawXml()) == SQLITE_OK;
    });
}

void SQLiteAgDataModel::storeVersion(int *err)
{
    storeSingleRow(m_insertVersion, err, [](sqlite3_stmt *insert) {
        return bindText(insert, 1, AgDbSql::dbVersionText()) == SQLITE_OK &&
               bindText(insert, 2, AgDbSql::creatorText()) == SQLITE_OK &&
               bindText(insert, 3, KivConstants::buildString()) == SQLITE_OK;
    });
}

void SQLiteAgDataModel::storeSingleRow(sqlite3_stmt *insert, int *err,
                                       const std::function<bool(sqlite3_stmt *)> &bind)
{
    *err = -1;
    if (exec(AgDbSql::beginTransaction()) != SQLITE_OK || !insert ||
        sqlite3_reset(insert) != SQLITE_OK)
        return refuseWrite();
    SQLiteStatementReset reset(insert);
    if (!bind(insert) || sqlite3_step(insert) != SQLITE_DONE)
        return refuseWrite();
    sqlite3_clear_bindings(insert);
    if (sqlite3_reset(insert) != SQLITE_OK)
        return refuseWrite();
    if (commit())
        *err = 0;
}
