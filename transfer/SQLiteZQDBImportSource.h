#pragma once

#include "ADBImportSource.h"
#include "ReadOnlyConnection.h"

#include <DbVersion.h>

#include <memory>

class QVariant;
struct sqlite3;
struct sqlite3_stmt;

// Reads the "Loudness" table of a meter's own log database. Files below version 1.1 may
// store the timecode as a floating-point number.
class SQLiteZQDBImportSource : public ADBImportSource
{
public:
    explicit SQLiteZQDBImportSource(const QString &filePath);
    ~SQLiteZQDBImportSource() override;

    DbVersion getFileVersion() const { return m_fileVersion; }
    // The stored timecode as the program keeps it; false when the row must be refused.
    static bool convertTimecode(const QVariant &value, const DbVersion &version, qint64 *out);

protected:
    int open() override;
    void close() override;
    AgDataVector *readData(qint64 from, qint64 to, int *error) override;
    void readAhead(qint64 from, qint64 to) override;
    qint64 getFirstTimestamp(int *error) override;
    qint64 getLastTimestamp(int *error) override;

private:
    qint64 readBound(const QString &sql, int *error);
    void readFileVersion();
    // The slice select on Qt's connection, prepared once; null when it cannot be.
    sqlite3_stmt *ownSelect();
    AgDataVector *readRows(sqlite3_stmt *select, qint64 from, qint64 to, int *error) const;

    // A slice read on a thread of its own while the previous one is stored. The thread reads
    // through a connection of its own: Qt's connection is opened without SQLite's mutex and
    // serves this object's thread alone.
    struct Ahead
    {
        qint64 from = 0;
        qint64 to = 0;
        int error = -1;
        std::unique_ptr<AgDataVector> samples;
    };
    struct Reader;
    // Waits for a slice asked for ahead; it is then held.
    void waitForAhead();
    void stopReader();
    void runReader(Reader *reader);
    std::unique_ptr<Reader> m_reader;
    Ahead m_held;

    ReadOnlyConnection m_connection;
    // Of Qt's connection, and finalized on its thread before it closes.
    sqlite3_stmt *m_select = nullptr;
    DbVersion m_fileVersion;
};
