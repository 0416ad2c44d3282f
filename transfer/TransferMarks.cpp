#include "TransferMarks.h"

#include <KivUtils.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Only marks of audiogroup databases ("I__<meter>A__<audiogroup>_kivDb.db"): what a mark
// names is deleted at start.
const char kDbPattern[] = "I__*_kivDb.db";

using MarkPath = QString (*)(const QString &dbPath);

bool writeMark(const QString &path, const QString &otherPath, const QList<QByteArray> &details,
               QString *error)
{
    // Written beside the mark and renamed over it: a kill, a crash or a power cut during a
    // rewrite leaves the mark before or the new one whole, never an empty one that the next
    // start would tell as an export that did not finish.
    QSaveFile file(path);
    QByteArray text = otherPath.toUtf8();
    for (const QByteArray &detail : details)
        text += '\0' + detail;
    bool written =
        file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    QString reason = file.errorString();
    if (written && ::fsync(file.handle()) != 0) {
        written = false;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (written && !file.commit()) {
        written = false;
        reason = file.errorString();
    }
    if (written && syncFolderOf(path))
        return true;
    if (error)
        *error = written ? QStringLiteral("its folder could not be synced") : reason;
    QFile::remove(path);
    return false;
}

bool appendToMark(const QString &path, const QByteArray &detail, QString *error)
{
    // After a NUL, which no path holds; only to a mark that was written.
    const QByteArray text = QByteArray(1, '\0') + detail;
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly) &&
                   file.write(text) == text.size() && file.flush();
    QString reason = file.errorString();
    if (written && ::fsync(file.handle()) != 0) {
        written = false;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!written && error)
        *error = reason;
    return written;
}

bool cutDetail(const QString &path, const QByteArray &detail)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    const QByteArray text = file.readAll();
    const QByteArray last = '\0' + detail;
    if (!text.endsWith(last))
        return false;
    // One truncation: a kill leaves the mark with its detail or without, never torn.
    return file.resize(text.size() - last.size()) && ::fsync(file.handle()) == 0;
}

bool removeMark(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    // A removal lost to a power cut would have the next start take a finished transfer for
    // an unfinished one.
    return QFile::remove(path) && syncFolderOf(path);
}

TransferMark readMark(const QString &markerPath, const QString &dbPath)
{
    TransferMark mark;
    mark.markerPath = markerPath;
    mark.dbPath = dbPath;
    QFile file(markerPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        const int end = text.indexOf('\0');
        mark.otherPath = QString::fromUtf8(end < 0 ? text : text.left(end));
        if (end >= 0)
            mark.detail = text.mid(end + 1);
    }
    return mark;
}

QList<TransferMark> findMarks(MarkPath markPath)
{
    QList<TransferMark> found;
    const QDir folder(getDataFolderPath());
    const QStringList names = folder.entryList({markPath(QLatin1String(kDbPattern))},
                                               QDir::Files | QDir::Hidden, QDir::Name);
    const int suffixLength = markPath(QString()).size();
    for (const QString &name : names) {
        const QString markerPath = folder.filePath(name);
        found.append(readMark(markerPath, markerPath.chopped(suffixLength)));
    }
    return found;
}

} // namespace

template <QString (*markPath)(const QString &)>
bool TransferMarker<markPath>::write(const QString &dbPath, const QString &otherPath,
                                     QString *error, const QList<QByteArray> &details)
{
    return writeMark(pathFor(dbPath), otherPath, details, error);
}

template <QString (*markPath)(const QString &)>
bool TransferMarker<markPath>::addDetail(const QString &dbPath, const QByteArray &detail,
                                         QString *error)
{
    return appendToMark(pathFor(dbPath), detail, error);
}

template <QString (*markPath)(const QString &)>
bool TransferMarker<markPath>::dropDetail(const QString &dbPath, const QByteArray &detail)
{
    return cutDetail(pathFor(dbPath), detail);
}

template <QString (*markPath)(const QString &)>
bool TransferMarker<markPath>::remove(const QString &dbPath)
{
    return removeMark(pathFor(dbPath));
}

template <QString (*markPath)(const QString &)>
bool TransferMarker<markPath>::read(const QString &dbPath, Found *mark)
{
    if (!QFileInfo::exists(pathFor(dbPath)))
        return false;
    *mark = readMark(pathFor(dbPath), dbPath);
    return true;
}

template <QString (*markPath)(const QString &)>
QList<TransferMark> TransferMarker<markPath>::findAll()
{
    return findMarks(markPath);
}

template class TransferMarker<importMarkPath>;
template class TransferMarker<exportMarkPath>;
