#include "InstanceLock.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Attempt
{
    InstanceLock::Result result = InstanceLock::Unavailable;
    int fd = -1;
    qint64 holderPid = 0;
    QString problem;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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
            attempt.problem = systemError(errno);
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
                attempt.problem = systemError(error);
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

// The folder's path with the links of the part that exists resolved, the rest as given: as
// every program that asks for the folder through another link finds it, also while it is
// removed.
QString resolvedPath(const QString &path)
{
    QString existing = path;
    QString rest;
    while (!QFileInfo::exists(existing) && !QDir(existing).isRoot()) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((resolved.isEmpty() ? existing : resolved) + rest);
}

// A key's name in the abstract socket namespace: the user's and the path's, hashed to a
// bounded length.
QByteArray keyNameOf(const QString &path)
{
    const QByteArray owner = QByteArray::number(static_cast<qulonglong>(::getuid()));
    return "kiv-" +
           QCryptographicHash::hash(owner + ':' + path.toUtf8(), QCryptographicHash::Sha1).toHex();
}

socklen_t keyAddress(const QByteArray &name, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The leading null byte puts the name in the abstract namespace: no file, and the name
    // goes with the last descriptor of its socket.
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                  static_cast<size_t>(name.size()));
}

// Who holds a key: the kernel gives a connection the credentials of the process that
// listens, whether or not it is ever accepted. False when that cannot be learnt: a holder
// that does not listen, or whose queue is full of the connections of earlier refused starts.
bool keyHolder(const sockaddr_un &address, socklen_t length, ucred &holder)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    socklen_t size = sizeof(holder);
    const bool known = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0;
    ::close(fd);
    return known;
}

// Takes the key of that name: a listening socket bound to it, which only one process at a
// time can hold.
Attempt takeKey(const QByteArray &name)
{
    Attempt attempt;
    sockaddr_un address;
    const socklen_t length = keyAddress(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        attempt.problem = systemError(errno);
        return attempt;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        // Listening, so that a start refused can learn who holds the key.
        if (::listen(fd, 8) == 0) {
            attempt.fd = fd;
            attempt.result = InstanceLock::Acquired;
        } else {
            attempt.problem = systemError(errno);
            ::close(fd);
        }
        return attempt;
    }
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE) {
        attempt.problem = systemError(error);
        return attempt;
    }
    ucred holder = {};
    if (!keyHolder(address, length, holder)) {
        attempt.result = InstanceLock::HeldByAnother;
    } else if (holder.uid == ::getuid()) {
        attempt.result = InstanceLock::HeldByAnother;
        attempt.holderPid = holder.pid;
    } else {
        // The name is made from this user's id: another user who holds it blocks nothing.
        attempt.problem = QStringLiteral("held by process %1 of another user").arg(holder.pid);
    }
    return attempt;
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
    // The path as given and with its links resolved: a second start that asks for the folder
    // through the same link finds the first key held also once the link or its target is
    // removed, one through another link the second.
    const QString given = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList paths{given};
    const QString resolved = resolvedPath(given);
    if (resolved != given)
        paths << resolved;
    for (const QString &path : qAsConst(paths)) {
        const QByteArray name = keyNameOf(path);
        const Attempt attempt = takeKey(name);
        if (attempt.result == HeldByAnother) {
            m_holderPid = attempt.holderPid;
            releaseKey();
            return HeldByAnother;
        }
        if (attempt.result == Acquired) {
            m_keyFds.push_back(attempt.fd);
        } else {
            m_keyName = QLatin1Char('@') + QString::fromLatin1(name);
            m_keyProblem = attempt.problem;
        }
    }
    return m_keyFds.empty() ? Unavailable : Acquired;
}

void InstanceLock::releaseKey()
{
    for (const int fd : m_keyFds)
        ::close(fd);
    m_keyFds.clear();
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
