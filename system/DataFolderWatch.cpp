#include "DataFolderWatch.h"

#include "ConfigFileSave.h"

#include <ASystem.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfigXml.h>

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

namespace {

QString configPath()
{
    return getDataFolderFilePath(systemConfigFileName());
}

// The system, once the settings in use are loaded; null before.
ASystem *systemWithSettings()
{
    ASystem *system = ASystem::instance();
    return system && system->getSystemConfigRevision() != 0 ? system : nullptr;
}

} // namespace

DataFolderWatch::DataFolderWatch(InstanceLock &lock, const QString &folder)
    : m_lock(lock), m_folder(folder)
{
    m_sinceLook.start();
}

void DataFolderWatch::lookWhenDue()
{
    if (m_sinceLook.elapsed() < kLookMs)
        return;
    lookNow();
}

void DataFolderWatch::lookNow()
{
    m_sinceLook.restart();
    QMutexLocker locker(&m_mutex);
    look();
}

qint64 DataFolderWatch::msUntilNextLook() const
{
    return std::max<qint64>(0, kLookMs - m_sinceLook.elapsed());
}

void DataFolderWatch::configLoaded()
{
    QMutexLocker locker(&m_mutex);
    m_configWasThere = QFileInfo::exists(configPath());
}

void DataFolderWatch::folderMadeAgain()
{
    QMutexLocker locker(&m_mutex);
    holdAgain();
}

void DataFolderWatch::look()
{
    // The lock file is the cheapest sign: it goes with the folder, and a second program
    // that made the folder anew holds a file of its own there.
    if (m_lock.holdsFileAtPath()) {
        lookAtConfig();
        return;
    }
    if (!QFileInfo::exists(m_folder)) {
        if (!QDir().mkpath(m_folder)) {
            if (!m_cannotMakeLogged)
                KIV_LOG(2,
                        "The data folder %s was removed while in use and cannot be made "
                        "again\n",
                        qUtf8Printable(m_folder));
            m_cannotMakeLogged = true;
            return;
        }
        m_cannotMakeLogged = false;
        // Written into a new log.txt: the log makes its file again in the folder made.
        KIV_LOG(2, "The data folder %s was removed while in use; it is made again\n",
                qUtf8Printable(m_folder));
    }
    holdAgain();
}

void DataFolderWatch::holdAgain()
{
    if (!m_lock.holdsFileAtPath())
        lockAgain();
    // Also beside another program on the folder: it may have started without the settings
    // in use, and would not write them.
    writeConfigAgain();
}

void DataFolderWatch::lockAgain()
{
    const InstanceLock::Result again = m_lock.acquire(m_folder);
    const bool changed = again != m_lastResult;
    m_lastResult = again;
    if (again == InstanceLock::HeldByAnother) {
        if (changed)
            KIV_LOG(2,
                    "Another program (process %lld) took the data folder %s while it was "
                    "gone; both now log into it\n",
                    static_cast<long long>(m_lock.holderPid()), qUtf8Printable(m_folder));
    } else if (again == InstanceLock::Unavailable) {
        if (changed)
            KIV_LOG(2,
                    "Cannot lock the data folder again with %s (%s); a second program on "
                    "it would not be refused\n",
                    qUtf8Printable(m_lock.path()), qUtf8Printable(m_lock.problem()));
    } else {
        KIV_LOG(4, "The data folder %s, made again, is locked again with %s\n",
                qUtf8Printable(m_folder), qUtf8Printable(m_lock.path()));
    }
}

void DataFolderWatch::writeConfigAgain()
{
    // Written again from the one in use, once that is loaded, and only while no file is
    // there: a save by another program or by the user meanwhile is kept, and a change saved
    // by the control thread replaces this one after it. Looked for first, so that beside
    // another program's file nothing is written at every look.
    ASystem *system = systemWithSettings();
    if (!system || QFileInfo::exists(configPath()))
        return;
    if (ConfigFileSave::writeBack(system->getSystemConfig()) == 0)
        KIV_LOG(4, "The configuration file %s is written again\n", qUtf8Printable(configPath()));
}

void DataFolderWatch::lookAtConfig()
{
    const QString path = configPath();
    if (QFileInfo::exists(path)) {
        m_configWasThere = true;
        return;
    }
    // A start that found none has nothing to put back. A save that failed is tried again at
    // its own pace, and was told: a file still missing then is no new removal.
    ASystem *system = systemWithSettings();
    if (!m_configWasThere || !system || ConfigFileSave::isOwed())
        return;
    KIV_LOG(2,
            "The configuration file %s was removed while in use; the settings in use are "
            "written to it again\n",
            qUtf8Printable(path));
    // Never over a file made meanwhile (an editor that saves by renaming): that one is kept.
    if (ConfigFileSave::writeBack(system->getSystemConfig()) == 1)
        KIV_LOG(4, "%s was made meanwhile, by another program or by hand, and is kept\n",
                qUtf8Printable(path));
}
