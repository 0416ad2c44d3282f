#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One program per data folder. Two programs on one folder would log in to the same meters
// in turn, each making the other's session invalid, and the second would empty the first's
// log.txt. The lock is an exclusive flock on a file in the folder: the kernel lets it go
// however the holder ends (SIGKILL, a crash, a power cut of a network share's client), so
// a lock left behind never blocks the next start.
// The file in the folder goes with the folder when that is removed, until the running
// program makes it again: a key on the folder's path refuses a second start meanwhile. It is
// a name in Linux's abstract socket namespace, made from the user and the path: it needs no
// folder, so programs started from a desktop, ssh, cron or su find the same one whatever
// their environment, and it goes with the process however it ends.
class InstanceLock
{
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    // Lets the folder go.
    ~InstanceLock();

    enum Result {
        Acquired,
        HeldByAnother,
        // The lock file could not be made or opened (a folder that cannot be created or
        // written): the start goes on unlocked, as the log and the databases will report
        // the folder themselves.
        Unavailable
    };

    // Takes the keys on the folder's path, then creates the folder when missing and
    // takes its lock, without waiting. Called again after the folder was removed while
    // held, it takes the lock on the new file; the keys stay as they are.
    Result acquire(const QString &folder);
    // Whether the file at path() is the one held: not after the folder or the file was
    // removed, nor once another program made a new one there.
    bool holdsFileAtPath() const;
    // For a start that ends before it used the folder: lets it go; a folder the first
    // acquire made goes again with its lock file, when nothing else came into it.
    void giveUp();

    // The lock file's path.
    QString path() const { return m_path; }
    // The process id the holder wrote into the lock file; 0 when it is not known.
    qint64 holderPid() const { return m_holderPid; }
    // Why the lock is Unavailable.
    QString problem() const { return m_problem; }
    // A key on the folder's path that could not be taken, as tools show it ("@kiv-..."), and
    // why; both empty when every key is held.
    QString keyName() const { return m_keyName; }
    QString keyProblem() const { return m_keyProblem; }

    static QString fileName();

private:
    Result acquireKey(const QString &folder);
    // Lets the keys go.
    void releaseKey();

    int m_fd = -1;
    QString m_path;
    qint64 m_holderPid = 0;
    QString m_problem;
    // Made by the first acquire, deepest first.
    QStringList m_madeFolders;
    std::vector<int> m_keyFds;
    QString m_keyName;
    QString m_keyProblem;
};
