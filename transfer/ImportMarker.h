#pragma once

#include <QList>
#include <QString>

// The mark of an import under way: "<database file>.import" beside the new audiogroup's
// database in the data folder, holding the imported file's path. It is on disk before the
// audiogroup enters the configuration and goes only once the import has completed, so a
// start after a kill, a crash or a power cut knows which audiogroup is incomplete.
class ImportMarker
{
public:
    struct Found
    {
        QString markerPath;
        // The database file the mark stands beside.
        QString dbPath;
        // The imported file, as the mark holds it; empty when the mark could not be read.
        QString sourcePath;
    };

    static QString pathFor(const QString &dbPath);
    // Writes the mark and syncs it and the folder; false (with the reason) when it could not
    // be made durable, in which case no mark is left.
    static bool write(const QString &dbPath, const QString &sourcePath, QString *error);
    // Removes the mark and syncs the folder; true also when there was none.
    static bool remove(const QString &dbPath);
    // Every mark in the data folder.
    static QList<Found> findAll();
};
