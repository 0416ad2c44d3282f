#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct stat;
struct TransferMark;

// The temporary files exports write ("<target>.part"), told apart from a user's file of the
// name, and the notes an export's mark keeps of those it could not remove.
class ExportPartFiles
{
public:
    // The temporary file an export to target writes.
    static QString partPathOf(const QString &target);
    // The device and inode of the file at path itself (not of a link's target), empty when
    // there is none: the temporary file keeps them when it takes the target's name.
    static QByteArray fileIdentity(const QString &path);
    // Whether the file at path holds what an export writes, and no export writes it now: empty,
    // as an export makes it, or an SQLite database with no tables but those of an export's file
    // (some of them, where the export ended while making them). The file is read as it is,
    // without its journals. Tells an export's temporary file whose identity a remount changed
    // (a stick, a network share, a reboot) from a user's file of its name.
    static bool isLeftOverExportFile(const QString &path);
    // A temporary file that an export which ended, and said so, could not remove (its medium
    // gone): the audiogroup's next export, or the next start, removes it once it is back.
    struct LeftPart
    {
        QString target;
        // fileIdentity of the file; empty when unknown.
        QByteArray identity;
    };
    // What an export's mark holds after the target's path, read from TransferMark::detail.
    struct MarkDetail
    {
        // fileIdentity of the temporary file, once made; empty when unknown.
        QByteArray partIdentity;
        // The export ended while the program ran, and said so, but its temporary file could
        // not be removed (its medium gone): the next start removes it, without telling the
        // export again.
        bool partLeftBehind = false;
        // Such files of earlier exports of the audiogroup, which the export that marked since
        // carried over.
        QList<LeftPart> earlierParts;
    };
    static MarkDetail readMarkDetail(const QByteArray &detail);
    // Every temporary file the mark says was left on a medium, its own export's first.
    static QList<LeftPart> partsLeftBehind(const TransferMark &mark);
    // What became of the temporary file of an export to target that ended before.
    enum class LeftOver { None, Kept, Removed, NotRemoved };
    // Removes that file when it is the one the export made (made, the identity its mark holds,
    // if any) and no export writes it now: anything else of its name is the user's, and stays,
    // told in the log. The identity tells only while the file system keeps its numbers; one
    // remounted (a stick, a network share, a reboot) numbers its files afresh, and then what
    // the file holds tells. Never one in the data folder.
    static LeftOver removeLeftOver(const QString &target, const QByteArray &made);
    // Whether the medium the file was left on is away: its folder is missing, and the nearest
    // folder above that is there is no mount point of its own and lies on another file system
    // than the file did (or the file's is unknown). Where the medium is there without the file
    // or its folder, also mounted again under another device number, the user removed them.
    static bool mediumAway(const LeftPart &part);
    // Removes such a file left on its medium when it is back, and says so in the log
    // (audiogroup: "<meter> <audiogroup>"; atStart: a start looks for it, and looks no more
    // once it is gone from a medium that is there). False when it is still to be looked for.
    static bool removePartLeftBehind(const QString &audiogroup, const LeftPart &part, bool atStart);
    // Writes the mark of dbPath anew, holding the notes of parts (not empty) alone: the first
    // as an ended export's own, so that the next start looks for each.
    static bool keepNotes(const QString &dbPath, const QList<LeftPart> &parts, QString *error);
    // The device and inode of a file as stat gave them.
    static QByteArray identityOf(const struct stat &info);
    // Whether another export writes the file at path (of this program or another): each holds
    // a lock on its temporary file while it writes it.
    static bool lockedByAnExport(const QString &path);
    // The parts of a mark's detail that say a temporary file was left behind: the export's
    // own, and an earlier export's carried over.
    static QByteArray leftBehindDetail();
    static QByteArray earlierPartDetail(const LeftPart &part);
};
