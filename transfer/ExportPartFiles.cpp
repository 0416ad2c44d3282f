#include "ExportPartFiles.h"

#include <AgDbStatements.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <TransferMarks.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const char kPartSuffix[] = ".part";
// In an export's mark after the temporary file's identity: see MarkDetail::partLeftBehind.
const char kPartLeftBehind[] = "left behind";
// An earlier export's note carried over (MarkDetail::earlierParts): this and a blank, the
// file's identity (which holds no blank), a blank and the target.
const char kEarlierPartLeftBehind[] = "left behind ";

// The tables of a database as SQLite keeps them ("type name sql" each); false when they could
// not all be read.
bool readSchema(sqlite3 *db, QSet<QString> *rows)
{
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master;", -1, &select,
                           nullptr) != SQLITE_OK)
        return false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < 3; ++column)
            row << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(select, column)));
        rows->insert(row.join(QLatin1Char(' ')));
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE;
}

// What an export's file holds of tables, made by the statements the store makes them with.
const QSet<QString> &exportSchema()
{
    static const QSet<QString> schema = [] {
        QSet<QString> rows;
        sqlite3 *db = nullptr;
        bool made = sqlite3_open(":memory:", &db) == SQLITE_OK;
        for (const QString &create : AgDbSql::createLevelZeroOnlyTables())
            made = made && sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr,
                                        nullptr) == SQLITE_OK;
        if (!made || !readSchema(db, &rows))
            rows.clear();
        sqlite3_close(db);
        return rows;
    }();
    return schema;
}

} // namespace

QByteArray ExportPartFiles::identityOf(const struct stat &info)
{
    return QByteArray::number(quint64(info.st_dev)) + ':' +
           QByteArray::number(quint64(info.st_ino));
}

// The close drops the locks that SQLite in this program holds on that file, which no other
// connection uses.
bool ExportPartFiles::lockedByAnExport(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

QByteArray ExportPartFiles::leftBehindDetail()
{
    return QByteArray(kPartLeftBehind);
}

QByteArray ExportPartFiles::earlierPartDetail(const LeftPart &part)
{
    return kEarlierPartLeftBehind + part.identity + ' ' + part.target.toUtf8();
}

QString ExportPartFiles::partPathOf(const QString &target)
{
    return target + QLatin1String(kPartSuffix);
}

QByteArray ExportPartFiles::fileIdentity(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? identityOf(info)
                                                                    : QByteArray();
}

bool ExportPartFiles::isLeftOverExportFile(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        lockedByAnExport(path))
        return false;
    if (info.st_size == 0)
        return true;
    // Read only, and taken as it lies: a journal beside it is not played into it, nor is any
    // file made beside it.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    QSet<QString> rows;
    const bool read = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                      nullptr) == SQLITE_OK &&
                      readSchema(db, &rows);
    sqlite3_close(db);
    if (!read || rows.isEmpty() || exportSchema().isEmpty())
        return false;
    for (const QString &row : qAsConst(rows)) {
        if (!exportSchema().contains(row))
            return false;
    }
    return true;
}

ExportPartFiles::MarkDetail ExportPartFiles::readMarkDetail(const QByteArray &detail)
{
    // Each part after a NUL of its own (ExportMarker::addDetail); the identity may be missing.
    MarkDetail read;
    for (const QByteArray &part : detail.split('\0')) {
        if (part == kPartLeftBehind) {
            read.partLeftBehind = true;
        } else if (part.startsWith(kEarlierPartLeftBehind)) {
            const QByteArray rest = part.mid(int(sizeof kEarlierPartLeftBehind) - 1);
            const int blank = rest.indexOf(' ');
            if (blank >= 0 && blank + 1 < rest.size())
                read.earlierParts.append(
                    {QString::fromUtf8(rest.mid(blank + 1)), rest.left(blank)});
        } else if (read.partIdentity.isEmpty()) {
            read.partIdentity = part;
        }
    }
    return read;
}

QList<ExportPartFiles::LeftPart> ExportPartFiles::partsLeftBehind(const TransferMark &mark)
{
    const MarkDetail detail = readMarkDetail(mark.detail);
    QList<LeftPart> parts;
    if (detail.partLeftBehind && !mark.otherPath.isEmpty())
        parts.append({mark.otherPath, detail.partIdentity});
    return parts + detail.earlierParts;
}

ExportPartFiles::LeftOver ExportPartFiles::removeLeftOver(const QString &target,
                                                          const QByteArray &made)
{
    const QString part = partPathOf(target);
    if (!nameTaken(part))
        return LeftOver::None;
    const QString shown = QDir::toNativeSeparators(part);
    // The number of a removed file may be given again, also to another export's file: one
    // that an export writes is never the file an ended one left.
    const bool exports =
        !QDir::isRelativePath(target) && !isInDataFolderTree(target) &&
        ((!made.isEmpty() && fileIdentity(part) == made && !lockedByAnExport(part)) ||
         isLeftOverExportFile(part));
    if (!exports) {
        KIV_LOG(3, "Export: %s was left as it is: it is not the file the export made\n",
                qUtf8Printable(shown));
        return LeftOver::Kept;
    }
    if (QFile::remove(part))
        return LeftOver::Removed;
    KIV_LOG(2, "Export: could not remove %s\n", qUtf8Printable(shown));
    return LeftOver::NotRemoved;
}

bool ExportPartFiles::mediumAway(const LeftPart &part)
{
    if (QDir::isRelativePath(part.target))
        return false;
    QString folder = QFileInfo(partPathOf(part.target)).absolutePath();
    if (QFileInfo(folder).isDir())
        return false;
    struct stat info = {};
    while (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return true;
        folder = parent;
    }
    // A medium mounted there does not hold the folder, whatever number the mount gave it (a
    // stick on another device, a share, a tmpfs): the user removed them.
    struct stat above = {};
    if (::stat(QFile::encodeName(folder + QLatin1String("/..")).constData(), &above) == 0 &&
        (above.st_dev != info.st_dev || above.st_ino == info.st_ino))
        return false;
    // A stick's mount point goes with it, or stays as an empty folder on the system's disk; a
    // folder removed from a medium that is there leaves its parent on that medium. A note
    // that does not know the file's (empty, or damaged) takes it for away.
    const int colon = part.identity.indexOf(':');
    return colon < 1 || part.identity.left(colon) != QByteArray::number(quint64(info.st_dev));
}

bool ExportPartFiles::removePartLeftBehind(const QString &audiogroup, const LeftPart &part,
                                           bool atStart)
{
    const LeftOver found = removeLeftOver(part.target, part.identity);
    const QString shown = QDir::toNativeSeparators(partPathOf(part.target));
    const QString target = QDir::toNativeSeparators(part.target);
    if (found == LeftOver::Removed) {
        KIV_LOG(4,
                "Export: the incomplete copy \"%s\" that the export of %s to \"%s\" left on its "
                "medium earlier was removed\n",
                qUtf8Printable(shown), qUtf8Printable(audiogroup), qUtf8Printable(target));
        return true;
    }
    // Until the start that finds it, or finds it gone: the audiogroup's exports meanwhile
    // carry its note.
    if (!atStart || found == LeftOver::NotRemoved)
        return false;
    // Another file has its name where the export's was.
    if (found == LeftOver::Kept)
        return true;
    if (mediumAway(part)) {
        KIV_LOG(3,
                "Export: the incomplete copy \"%s\" that the export of %s to \"%s\" left on its "
                "medium is out of reach, its medium away; it is looked for again at the next "
                "start and before the audiogroup's next export\n",
                qUtf8Printable(shown), qUtf8Printable(audiogroup), qUtf8Printable(target));
        return false;
    }
    KIV_LOG(3,
            "Export: the incomplete copy \"%s\" that the export of %s to \"%s\" could not "
            "remove earlier is not there now; should it come back, remove it by hand\n",
            qUtf8Printable(shown), qUtf8Printable(audiogroup), qUtf8Printable(target));
    return true;
}

bool ExportPartFiles::keepNotes(const QString &dbPath, const QList<LeftPart> &parts,
                                QString *error)
{
    const LeftPart &first = parts.first();
    QList<QByteArray> details;
    if (!first.identity.isEmpty())
        details.append(first.identity);
    details.append(leftBehindDetail());
    for (int i = 1; i < parts.size(); ++i)
        details.append(earlierPartDetail(parts.at(i)));
    return ExportMarker::write(dbPath, first.target, error, details);
}
