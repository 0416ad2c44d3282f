/*
 * Checks, when the database is opened, that an existing file's tables match this store's layout,
 * and creates the tables it needs. checkSchema lists the tables from sqlite_master and accepts a
 * file without tables. It requires the level-0 table, and compares each known table's columns, in
 * order and ignoring case, against expectedColumns. Tables it does not know are ignored. Each
 * refusal is logged through logOpenFailure and returned as a SQLite code, SQLITE_NOTADB for a
 * foreign layout. createTables and ensureVersionRow then add what is missing, including a single
 * Version row.
 */
#include "SQLiteAgDataModel.h"

#include "AgDbStatements.h"
#include "KivUtils.h"
#include "SQLiteRows.h"

#include <QStringList>

#include <sqlite3.h>

// The file's tables: a file found in the audiogroup's place is checked to be one of ours
// before anything is written to it; missing tables and the Version row are added.

using SQLiteRows::columnText;

namespace {

// Column names of the tables this store creates, for telling its files from foreign ones.
const QStringList &levelColumns()
{
    // Built once on first use and shared by every level table.
    static const QStringList columns = {
        QStringLiteral("timestamp"), QStringLiteral("timecode"), QStringLiteral("programId"),
        QStringLiteral("TP"),        QStringLiteral("TPMax"),    QStringLiteral("M100ms"),
        QStringLiteral("M400ms"),    QStringLiteral("MMax"),     QStringLiteral("S"),
        QStringLiteral("SMax"),      QStringLiteral("I"),        QStringLiteral("LRA"),
        QStringLiteral("Events"),    QStringLiteral("Flags")};
    return columns;
}

// Matching is on the lowercased name. A table with the level prefix gets the level columns only
// when its name equals one of the level table names from 0 to kZoomLevelCount-1; any other name
// returns an empty list, which checkSchema treats as a table to ignore.
QStringList expectedColumns(const QString &table)
{
    const QString name = table.toLower();
    if (name.startsWith(QLatin1String("agdatazoomlevel"))) {
        for (int level = 0; level < kZoomLevelCount; ++level)
            if (name == agDataZoomLevelTableName(level).toLower())
                return levelColumns();
        return {};
    }
    if (name == QLatin1String("events"))
        return {QStringLiteral("timestamp"), QStringLiteral("startPgmTimestamp"),
                QStringLiteral("timecode"),  QStringLiteral("programId"),
                QStringLiteral("Events"),    QStringLiteral("Flags")};
    if (name == QLatin1String("config"))
        return {QStringLiteral("timestamp"), QStringLiteral("instrumentName"),
                QStringLiteral("agSourceName"), QStringLiteral("rawXml")};
    if (name == QLatin1String("version"))
        return {QStringLiteral("dbVersion"), QStringLiteral("creator"),
                QStringLiteral("creatorVersion")};
    return {};
}

} // namespace

int SQLiteAgDataModel::checkSchema()
{
    // A file in the audiogroup's place that is not one of ours is reported and left untouched:
    // nothing may be written to it before this check.
    sqlite3_stmt *statement = nullptr;
    int rc =
        prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table';"), &statement);
    if (rc != SQLITE_OK) {
        logOpenFailure(rc, QStringLiteral("not a readable SQLite database; the file is left "
                                          "as it is (%1)")
                               .arg(QString::fromUtf8(sqlite3_errmsg(db()))));
        return rc;
    }
    QStringList tables;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        tables << columnText(statement, 0);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        logOpenFailure(rc, QStringLiteral("its tables cannot be read (%1)")
                               .arg(QString::fromUtf8(sqlite3_errstr(rc))));
        return rc;
    }
    // A file without tables, such as one just created, counts as new and is accepted.
    if (tables.isEmpty())
        return SQLITE_OK;

    auto foreign = [this](const QString &why) {
        logOpenFailure(
            SQLITE_NOTADB,
            QStringLiteral("not an audiogroup database (%1); the file is left as it is").arg(why));
        return SQLITE_NOTADB;
    };
    const QString levelZero = agDataZoomLevelTableName(0);
    // The level-0 table must exist under any letter case; its absence alone marks the file as
    // foreign.
    if (!tables.contains(levelZero, Qt::CaseInsensitive))
        return foreign(QStringLiteral("no table %1").arg(levelZero));
    for (const QString &table : tables) {
        const QStringList expected = expectedColumns(table);
        if (expected.isEmpty())
            continue;
        QStringList columns;
        rc = prepare(QStringLiteral("PRAGMA table_info(\"%1\");").arg(table), &statement);
        if (rc != SQLITE_OK)
            return foreign(QStringLiteral("table %1 unreadable").arg(table));
        // Column 1 of each table_info row is the column name, and the rows come in column order.
        while (sqlite3_step(statement) == SQLITE_ROW)
            columns << columnText(statement, 1);
        sqlite3_finalize(statement);
        // Joining both lists with commas and comparing them requires the same names in the same
        // order and number. For example, one extra column or two swapped columns make the table
        // foreign.
        if (columns.join(QLatin1Char(','))
                .compare(expected.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
            return foreign(QStringLiteral("table %1 has the columns %2")
                               .arg(table, columns.join(QStringLiteral(", "))));
    }
    return SQLITE_OK;
}

// Writes the Version row when the table holds none or more than one. If the count cannot be read,
// nothing is written, and the result of storeVersion is not looked at.
void SQLiteAgDataModel::ensureVersionRow()
{
    int err = 0;
    const int count = readVersionCount(&err);
    if (err != 0)
        return;
    if (count != 1)
        storeVersion(&err);
}

int SQLiteAgDataModel::createTables()
{
    // Runs each statement in turn; the first failure is logged and its code returned, so the
    // statements after it are not run.
    for (const QString &create : AgDbSql::createLevelZeroOnlyTables()) {
        const int rc = exec(create);
        if (rc != SQLITE_OK) {
            logOpenFailure(rc, QStringLiteral("cannot create its tables (%1)")
                                   .arg(QString::fromUtf8(sqlite3_errstr(rc))));
            return rc;
        }
    }
    // Tables above level 0, one per level from 1 to kZoomLevelCount-1, are made only for a store
    // that is not level-zero-only.
    if (!isLevelZeroOnly())
        for (int level = 1; level < kZoomLevelCount; ++level)
            exec(AgDbSql::createLevelTable().arg(agDataZoomLevelTableName(level)));
    return SQLITE_OK;
}
