#pragma once

#include "InstanceLock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

// The data folder removed under the running program takes its lock file, the configuration
// file and the log with it: a second program could then start on it, and a change of the
// configuration would be lost with the next start. A store that writes notices the removal
// and makes the folder again; this watch notices it also while nothing logs. Either way the
// folder is locked again and the configuration file written again from the one in use, also
// when another program took the folder meanwhile; the log opens the file at its path again
// with the next entry. The configuration file removed alone is written again the same way,
// once it was there in this run: a start without one writes none until a change is saved.
class DataFolderWatch
{
public:
    // As often as a store looks at its file.
    static constexpr qint64 kLookMs = 5000;

    DataFolderWatch(InstanceLock &lock, const QString &folder);
    DataFolderWatch(const DataFolderWatch &) = delete;
    DataFolderWatch &operator=(const DataFolderWatch &) = delete;

    // The control thread, at every cycle: looks once kLookMs have passed since the last look.
    void lookWhenDue();
    // How long until the next look is due (ms), so that the control thread wakes for it.
    qint64 msUntilNextLook() const;
    // The control thread, at the close: a last look, so that a removal since the last one is
    // not left for the next start to find.
    void lookNow();
    // The control thread, once the start has read the configuration file: only a file there
    // now is written again when it goes (not one the start found missing or set aside).
    void configLoaded();
    // Any thread, once the folder was made again: the lock and the configuration file.
    void folderMadeAgain();

private:
    // Under m_mutex.
    void look();
    void holdAgain();
    void lockAgain();
    void writeConfigAgain();
    // The folder is there: the configuration file alone may have gone.
    void lookAtConfig();

    InstanceLock &m_lock;
    const QString m_folder;
    QMutex m_mutex;
    QElapsedTimer m_sinceLook;
    // Told once until it changes: a folder that cannot be made, a lock held by another.
    bool m_cannotMakeLogged = false;
    InstanceLock::Result m_lastResult = InstanceLock::Acquired;
    // The configuration file was there in this run, so that its absence is a removal.
    bool m_configWasThere = false;
};
