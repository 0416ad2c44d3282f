#include "SQLiteAgDataModel.h"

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

void removeDbFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Every audiogroup's file lives in the one data folder: its removal is found by the first
// store that looks, told once and the folder made again once, not once per audiogroup.
struct DataFolderState
{
    QMutex mutex;
    // A removal was logged and the folder could not be made again since.
    bool goneLogged = false;
    std::function<void()> madeAgain;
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
    if (paced && getReopenPacingMs() > 0 && m_restoreFailed.isValid() &&
        !m_restoreFailed.hasExpired(getReopenPacingMs()))
        return -1;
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
        return -1;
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

int SQLiteAgDataModel::restoreFile(const QString &path, QString *problem)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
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
    if (!folderMade) {
        *problem = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return -1;
    }
    // The copy is complete before it takes the file's place, and the connection on what was
    // stored stays until then: a failure at any step loses nothing.
    const QString copy = path + QStringLiteral(".restoring");
    removeDbFiles(copy);
    if (m_manager.copyTo(copy, problem) != SQLITE_OK) {
        removeDbFiles(copy);
        return -1;
    }
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        // Whatever took its place is the user's: kept beside, never overwritten.
        if (!QFileInfo(path).isFile()) {
            removeDbFiles(copy);
            *problem = QStringLiteral("something that is not a file stands in its place");
            return -1;
        }
        const QString stamped =
            path + QLatin1Char('.') +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = stamped + QStringLiteral(".found");
        for (int count = 2; QFileInfo::exists(aside); ++count)
            aside = stamped + QStringLiteral("-%1.found").arg(count);
        if (!QFile::rename(path, aside)) {
            removeDbFiles(copy);
            *problem = QStringLiteral("the file found in its place cannot be moved aside");
            return -1;
        }
        logLine(2, "the file found in place of %s is kept as %s\n", qPrintable(path),
                qPrintable(aside));
    }
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) !=
        0) {
        removeDbFiles(copy);
        *problem = QStringLiteral("the copy cannot be renamed (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // The journal files at the path are those of the removed file: they go, and the closing
    // connection must not remove the new file's by name later.
    m_manager.keepJournalFilesAtClose();
    releaseConnection();
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (openDatabase() != SQLITE_OK) {
        // The file holds everything; the lazy open takes it up at its pace.
        reopenLater();
        *problem = QStringLiteral("the copy cannot be opened");
        return -1;
    }
    return 0;
}
