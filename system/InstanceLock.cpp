#include "InstanceLock.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Attempt
{
    InstanceLock::Result result = InstanceLock::Unavailable;
    int fd = -1;
    qint64 holderPid = 0;
    QString problem;
};

bool sameFile(int fd, const QByteArray &path)
{
    struct stat held = {};
    struct stat atPath = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &atPath) == 0 &&
           held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

// Opens the file, made when missing, and takes its exclusive lock without waiting.
Attempt lockFile(const QString &filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    Attempt attempt;
    // A holder that ends removes its file while it still holds it: a lock taken on that file
    // is taken again on the one now at the path.
    for (int tries = 0; tries < 3; ++tries) {
        // Close-on-exec: a converter or mail helper started by the program must not inherit
        // the lock and hold the folder after the program has ended.
        bool writable = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // A lock file left by another user, or a read-only share: flock needs no write
            // access.
            writable = false;
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            attempt.problem = QString::fromLocal8Bit(std::strerror(errno));
            return attempt;
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                char text[32] = {};
                const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
                if (n > 0)
                    attempt.holderPid =
                        QByteArray(text, static_cast<int>(n)).trimmed().toLongLong();
                attempt.result = InstanceLock::HeldByAnother;
            } else {
                attempt.problem = QString::fromLocal8Bit(std::strerror(error));
            }
            ::close(fd);
            return attempt;
        }
        if (sameFile(fd, path)) {
            if (writable) {
                // Only for the message of a refused start; the lock itself is the flock.
                const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
                if (::ftruncate(fd, 0) == 0)
                    (void)!::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
            }
            attempt.fd = fd;
            attempt.result = InstanceLock::Acquired;
            return attempt;
        }
        ::close(fd);
    }
    attempt.problem = QStringLiteral("the lock file keeps being replaced");
    return attempt;
}

// The folder's path as every program that asks for it finds it, also while it is removed:
// the part that exists with its links resolved, the rest as given.
QString folderKey(const QString &folder)
{
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing) && !QDir(existing).isRoot()) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((resolved.isEmpty() ? existing : resolved) + rest);
}

} // namespace

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    releaseKey();
}

QString InstanceLock::fileName()
{
    return QStringLiteral("kiv.lock");
}

InstanceLock::Result InstanceLock::acquire(const QString &folder)
{
    const bool first = m_path.isEmpty();
    m_path = QDir(folder).filePath(fileName());
    m_holderPid = 0;
    if (first) {
        // Before the folder is made: a start refused here leaves nothing behind.
        if (acquireKey(folder) == HeldByAnother)
            return HeldByAnother;
        for (QString missing = QDir::cleanPath(QDir(folder).absolutePath());
             !QFileInfo::exists(missing) && !QDir(missing).isRoot();
             missing = QFileInfo(missing).absolutePath())
            m_madeFolders << missing;
    }
    if (!QDir().mkpath(folder)) {
        m_problem = QStringLiteral("the folder cannot be created");
        return Unavailable;
    }
    const Attempt attempt = lockFile(m_path);
    if (attempt.result != Acquired) {
        m_holderPid = attempt.holderPid;
        m_problem = attempt.problem;
        return attempt.result;
    }
    // Taken again after the folder was removed: the old lock is on the removed file.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = attempt.fd;
    return Acquired;
}

InstanceLock::Result InstanceLock::acquireKey(const QString &folder)
{
    const QByteArray key =
        QCryptographicHash::hash(folderKey(folder).toUtf8(), QCryptographicHash::Sha1).toHex();
    m_keyPath = QStringLiteral("kiv-%1.lock").arg(QLatin1String(key));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        m_keyProblem = QStringLiteral("there is no runtime folder");
        return Unavailable;
    }
    m_keyPath = QDir(runtime).filePath(m_keyPath);
    const Attempt attempt = lockFile(m_keyPath);
    m_keyFd = attempt.fd;
    m_holderPid = attempt.holderPid;
    m_keyProblem = attempt.problem;
    return attempt.result;
}

void InstanceLock::releaseKey()
{
    if (m_keyFd < 0)
        return;
    // Removed while still held, so that no start takes a lock on a removed file; one that
    // opened it meanwhile finds another file at the path, or none, and tries again.
    if (sameFile(m_keyFd, QFile::encodeName(m_keyPath)))
        QFile::remove(m_keyPath);
    ::close(m_keyFd);
    m_keyFd = -1;
}

bool InstanceLock::holdsFileAtPath() const
{
    return m_fd >= 0 && sameFile(m_fd, QFile::encodeName(m_path));
}

void InstanceLock::giveUp()
{
    // A lock file found in the folder stays, as after every run; one made in a folder made
    // goes, while still held, so that no other start takes a lock on a removed file.
    if (!m_madeFolders.isEmpty() && holdsFileAtPath())
        QFile::remove(m_path);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    releaseKey();
    // rmdir leaves a folder that is not empty.
    for (const QString &folder : qAsConst(m_madeFolders))
        QDir().rmdir(folder);
    m_madeFolders.clear();
}
