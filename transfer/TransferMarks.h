#pragma once

#include <QList>
#include <QString>

// Marks of transfers under way, beside an audiogroup's database in the data folder, each
// holding the other file's path, so that a start after a kill, a crash or a power cut knows
// which transfer did not finish.
struct TransferMark
{
    QString markerPath;
    // The database file the mark stands beside.
    QString dbPath;
    // The file the mark holds (imported, or exported to); empty when it could not be read.
    QString otherPath;
};

// The mark of an import: "<database file>.import" beside the new audiogroup's database,
// holding the imported file's path. It is on disk before the audiogroup enters the
// configuration and goes only once the import has completed.
class ImportMarker
{
public:
    using Found = TransferMark;

    static QString pathFor(const QString &dbPath);
    // Writes the mark and syncs it and the folder; false (with the reason) when it could not
    // be made durable, in which case no mark is left.
    static bool write(const QString &dbPath, const QString &sourcePath, QString *error);
    // Removes the mark and syncs the folder; true also when there was none.
    static bool remove(const QString &dbPath);
    // Every mark in the data folder.
    static QList<Found> findAll();
};

// The mark of an export: "<database file>.export" beside the exported audiogroup's database,
// holding the target's path. It is on disk before the export's temporary file is made and
// goes once the export has ended while the program runs (completed, failed or cancelled); a
// kill, or a close during the copy, leaves it for the next start to tell.
class ExportMarker
{
public:
    static QString pathFor(const QString &dbPath);
    // As ImportMarker's.
    static bool write(const QString &dbPath, const QString &targetPath, QString *error);
    static bool remove(const QString &dbPath);
    static QList<TransferMark> findAll();
};
