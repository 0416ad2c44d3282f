#pragma once

#include <KivUtils.h>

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
    // What the transfer added once it knew it (addDetail); empty when nothing.
    QByteArray detail;
};

// A kind of mark, named by markPath from the database file's path. The writes sync the mark
// and its folder; write replaces a mark whole, so that a kill leaves the one before or the new
// one, and gives false (with the reason) when the mark could not be made durable, in which
// case none is left; remove gives true also when there was none.
template <QString (*markPath)(const QString &dbPath)>
class TransferMarker
{
public:
    using Found = TransferMark;

    static QString pathFor(const QString &dbPath) { return markPath(dbPath); }
    // details go with the path in one write, each as addDetail would append it.
    static bool write(const QString &dbPath, const QString &otherPath, QString *error,
                      const QList<QByteArray> &details = {});
    // Appends detail to the mark written before, synced; a kill during it leaves the path.
    static bool addDetail(const QString &dbPath, const QByteArray &detail, QString *error);
    // Cuts detail off again when it is the last one the mark holds, synced; the rest stays.
    static bool dropDetail(const QString &dbPath, const QByteArray &detail);
    static bool remove(const QString &dbPath);
    // The mark of dbPath; false when there is none.
    static bool read(const QString &dbPath, Found *mark);
    // Every mark of the kind in the data folder.
    static QList<Found> findAll();
};

// The mark of an import: "<database file>.import" beside the new audiogroup's database,
// holding the imported file's path. It is on disk before the audiogroup enters the
// configuration and goes only once the import has completed.
using ImportMarker = TransferMarker<importMarkPath>;

// The mark of an export: "<database file>.export" beside the exported audiogroup's database,
// holding the target's path, and as its detail the identity of the temporary file once that is
// made, so that the next start knows that file, also under the target's name. It is on disk
// before the export's temporary file is made and goes once the export has ended while the
// program runs (completed, failed or cancelled, or the audiogroup removed); a kill, or a close
// during the copy, leaves it for the next start to tell. An export that ended but could not
// remove its temporary file (its medium gone) leaves it too, noting that (its second detail,
// ExportPartFiles::MarkDetail), for the next start to remove the file; a later export of the
// audiogroup carries such notes over into its own mark, written with its path.
using ExportMarker = TransferMarker<exportMarkPath>;
