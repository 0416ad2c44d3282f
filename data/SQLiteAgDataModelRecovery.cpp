#include "SQLiteAgDataModel.h"

#include "KivUtils.h"
#include "ORQLogging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

// Failures of the file and the remake: a file that cannot be opened or written is told once
// and opened again later; a file removed or replaced under the store is made again in its
// place with everything the connection holds.

namespace {

// Every audiogroup's file lives in the one data folder: its removal is found by the first
// store that looks, told once and the folder made again once, not once per audiogroup.
struct DataFolderState
{
    QMutex mutex;
    // A removal was logged and the folder could not be made again since.
    bool goneLogged = false;
    std::function<void()> madeAgain;
    std::function<void(const QString &)> fileRemade;
};

DataFolderState &dataFolderState()
{
    static DataFolderState state;
    return state;
}

} // namespace

void SQLiteAgDataModel::logOpenFailure(int code, const QString &what)
{
    if (code == m_loggedOpenFailure)
        return;
    m_loggedOpenFailure = code;
    logLine(2, "cannot use the database %s: %s (%d)\n", qPrintable(m_manager.getFileName()),
            qPrintable(what), code);
}

void SQLiteAgDataModel::noteWriteFailure(int code)
{
    noteWriteProblem(code);
    // A full disk or a busy reader passes by itself; these need a new connection.
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_NOTADB:
        logOpenFailure(code & 0xff, QStringLiteral("cannot write it (%1); it is opened again "
                                                   "every %2 s until it can be written")
                                        .arg(QString::fromUtf8(sqlite3_errstr(code)))
                                        .arg(kReopenPacingMs / 1000));
        reopenLater();
        break;
    default:
        break;
    }
}

int SQLiteAgDataModel::keepFileInPlace(bool paced)
{
    if (!m_manager.hasMoved())
        return 0;
    if (isLevelZeroOnly()) {
        // An export's file is written once, by its export, which fails when the file goes: made
        // again (its folder too, a stick pulled) it would seem to complete where nobody chose.
        setWriteProblem(QStringLiteral("the file was removed or replaced while it was written"));
        return -1;
    }
    // Refused writes give the reason of the last try, as SQLite's are given.
    const auto refused = [this] {
        setWriteProblem(QStringLiteral("the database file was removed or replaced and cannot be "
                                       "made again (%1)")
                            .arg(m_loggedRestoreFailure));
        return -1;
    };
    if (paced && getReopenPacingMs() > 0 && m_restoreFailed.isValid() &&
        !m_restoreFailed.hasExpired(getReopenPacingMs()))
        return refused();
    const QString path = m_manager.getFileName();
    QString problem;
    if (restoreFile(path, &problem) != 0) {
        m_restoreFailed.start();
        if (problem != m_loggedRestoreFailure)
            logLine(2,
                    "cannot make the database %s again: %s; samples are not stored until it can "
                    "be, tried again every %d s\n",
                    qPrintable(path), qPrintable(problem), int(getReopenPacingMs() / 1000));
        m_loggedRestoreFailure = problem;
        return refused();
    }
    m_restoreFailed.invalidate();
    m_loggedRestoreFailure.clear();
    m_movedLogged = false;
    int err = 0;
    const int samples = db() ? readCount(0, &err) : -1;
    logLine(4, "the database %s, removed or replaced while in use, is back with its %d samples\n",
            qPrintable(path), samples);
    return db() ? 0 : -1;
}

void SQLiteAgDataModel::setFolderMadeAgainHook(std::function<void()> hook)
{
    DataFolderState &state = dataFolderState();
    QMutexLocker lock(&state.mutex);
    state.madeAgain = std::move(hook);
}

void SQLiteAgDataModel::setFileRemadeHook(std::function<void(const QString &)> hook)
{
    DataFolderState &state = dataFolderState();
    QMutexLocker lock(&state.mutex);
    state.fileRemade = std::move(hook);
}

bool SQLiteAgDataModel::noteRemoval(const QString &path, QString *problem)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Made first, so that the log file, gone with the folder, is made again by the next entry.
    bool folderMade = false;
    {
        DataFolderState &state = dataFolderState();
        QMutexLocker lock(&state.mutex);
        const bool folderGone = !QFileInfo::exists(folder);
        folderMade = QDir().mkpath(folder);
        if (folderGone && !state.goneLogged)
            logLine(2, "the folder %s was removed while in use%s\n", qPrintable(folder),
                    folderMade ? "; it is made again" : "");
        state.goneLogged = !folderMade && (folderGone || state.goneLogged);
        if (folderGone && folderMade && state.madeAgain)
            state.madeAgain();
    }
    if (!m_movedLogged) {
        m_movedLogged = true;
        logLine(2,
                "the database %s was removed or replaced while in use; it is made again with "
                "everything stored in it\n",
                qPrintable(path));
    }
    if (!folderMade)
        *problem = QStringLiteral("the folder %1 cannot be made").arg(folder);
    return folderMade;
}

int SQLiteAgDataModel::moveAsideFound(const QString &path, QString *problem)
{
    // Whatever took the file's place is the user's: kept beside, never overwritten.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList suffixes = sqliteSideFileSuffixes();
    QString aside = foundFilePath(path, now, 1);
    for (int count = 2; databaseFilesExist(aside); ++count)
        aside = foundFilePath(path, now, count);
    // Its journal goes with it, or its newest commits stay behind; the WAL this connection
    // writes stays, or it would be replayed over the found file.
    const bool ownWal = m_manager.ownsWalAtPath();
    QStringList moved;
    bool failed = false;
    for (const QString &suffix : suffixes) {
        const QString side = path + suffix;
        const bool walFile = suffix != QLatin1String("-journal");
        if ((walFile && ownWal) || !QFileInfo::exists(side))
            continue;
        failed = !QFile::rename(side, aside + suffix);
        if (failed)
            break;
        moved << suffix;
    }
    if (failed || !QFile::rename(path, aside)) {
        for (const QString &suffix : moved)
            QFile::rename(aside + suffix, path + suffix);
        *problem = QStringLiteral("the file found in its place cannot be moved aside");
        return -1;
    }
    logLine(2, "the file found in place of %s is kept as %s\n", qPrintable(path),
            qPrintable(aside));
    return 0;
}

int SQLiteAgDataModel::restoreFile(const QString &path, QString *problem)
{
    if (!noteRemoval(path, problem))
        return -1;
    // The copy is complete before it takes the file's place, and the connection on what was
    // stored stays until then: a failure at any step loses nothing.
    const QString copy = remakeCopyPath(path);
    removeDatabaseFiles(copy);
    if (m_manager.copyTo(copy, problem) != SQLITE_OK) {
        removeDatabaseFiles(copy);
        return -1;
    }
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (!QFileInfo(path).isFile())
            *problem = QStringLiteral("something that is not a file stands in its place");
        if (!QFileInfo(path).isFile() || moveAsideFound(path, problem) != 0) {
            removeDatabaseFiles(copy);
            return -1;
        }
    }
    // The journal files still at the path are the removed file's: beside the copy, a reader
    // opening it would replay them over it. They go before the copy takes the path, and the
    // closing connection must not remove the copy's by name later.
    m_manager.keepJournalFilesAtClose();
    for (const QString &suffix : sqliteSideFileSuffixes()) {
        const QString side = path + suffix;
        if (!QFile::remove(side) && QFileInfo::exists(side)) {
            removeDatabaseFiles(copy);
            *problem = QStringLiteral("the journal file %1 of the removed file cannot be "
                                      "removed")
                           .arg(side);
            return -1;
        }
    }
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) !=
        0) {
        removeDatabaseFiles(copy);
        *problem = QStringLiteral("the copy cannot be renamed (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    std::function<void(const QString &)> remade;
    {
        DataFolderState &state = dataFolderState();
        QMutexLocker lock(&state.mutex);
        remade = state.fileRemade;
    }
    if (remade)
        remade(path);
    releaseConnection();
    if (openDatabase() != SQLITE_OK) {
        // The file holds everything; the lazy open takes it up at its pace.
        reopenLater();
        *problem = QStringLiteral("the copy cannot be opened");
        return -1;
    }
    return 0;
}
