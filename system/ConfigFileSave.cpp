#include "ConfigFileSave.h"

#include <ASystem.h>
#include <AgDataModel.h>
#include <KivConstants.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfig.h>
#include <SystemConfigXml.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// As a store opens a file again that it could not write.
constexpr qint64 kRetryMs = AgDataModel::kReopenPacingMs;
// How long a quit from a window waits for a save that runs on another thread: a save whose
// folder does not answer (a network share) would otherwise freeze the window.
constexpr std::chrono::milliseconds kQuitWait(500);

// Held while a save runs: the folder watch may write from a store's thread.
struct Owed
{
    QMutex mutex;
    // Written under the lock; read without it where nothing owed means nothing to do.
    std::atomic<bool> owed{false};
    // The owed save replaces the file, as a save of a change does; otherwise it is the
    // folder watch's write-back, which never writes over a file that appeared meanwhile.
    // Only ever set while owed.
    bool replaces = false;
    QElapsedTimer sinceTry;
};

Owed &owedSave()
{
    static Owed state;
    return state;
}

// 0 written; 1 a write-back that found a file there; -1 failed, the save is then owed.
int saveLocked(Owed &state, const SystemConfig &config, bool replace, QString *error)
{
    const QString name = systemConfigFileName();
    const int result = replace ? saveSystemConfigToFile(config, name, error)
                               : saveSystemConfigToFileIfAbsent(config, name, error);
    state.sinceTry.start();
    const QString path = getDataFolderFilePath(name);
    if (result < 0) {
        // An error, not a fatal one: the program goes on with the settings in use.
        if (!state.owed)
            KIV_LOG(2,
                    "%s %s could not be written; the settings in use are written to it every "
                    "%lld s until it can be\n",
                    KivConstants::kMsgCouldNotSaveSystemConfig, qUtf8Printable(path),
                    static_cast<long long>(kRetryMs / 1000));
        state.replaces = state.replaces || replace;
        state.owed = true;
    } else if (replace || !state.replaces) {
        // Not a write-back while a replace is owed: its settings were read before the lock,
        // and may be older than those of the save that failed.
        if (state.owed && result == 0)
            KIV_LOG(4, "The settings in use are written to %s again\n", qUtf8Printable(path));
        else if (state.owed)
            KIV_LOG(4,
                    "%s was made meanwhile, by another program or by hand, and is kept; the "
                    "settings in use are not written over it\n",
                    qUtf8Printable(path));
        state.owed = false;
        state.replaces = false;
    }
    return result;
}

// The settings in use written again: 0 also when nothing is in use yet (the start-up has not
// loaded them).
int saveInUse(Owed &state, QString *error = nullptr)
{
    ASystem *system = ASystem::instance();
    if (!system || system->getSystemConfigRevision() == 0)
        return 0;
    return saveLocked(state, system->getSystemConfig(), state.replaces, error);
}

} // namespace

int ConfigFileSave::save(const SystemConfig &config, QString *error)
{
    Owed &state = owedSave();
    QMutexLocker lock(&state.mutex);
    return saveLocked(state, config, true, error);
}

int ConfigFileSave::writeBack(const SystemConfig &config)
{
    Owed &state = owedSave();
    QMutexLocker lock(&state.mutex);
    return saveLocked(state, config, false, nullptr);
}

void ConfigFileSave::retryWhenDue()
{
    Owed &state = owedSave();
    QMutexLocker lock(&state.mutex);
    if (!state.owed || state.sinceTry.elapsed() < kRetryMs)
        return;
    saveInUse(state);
}

int ConfigFileSave::saveOwedNow(QString *error)
{
    Owed &state = owedSave();
    // The window's quit goes on at once, whatever save runs meanwhile.
    if (!state.owed)
        return 0;
    std::unique_lock<QMutex> lock(state.mutex, kQuitWait);
    if (!lock.owns_lock()) {
        if (error)
            *error = QStringLiteral("a save of it has not ended after %1 s")
                         .arg(kQuitWait.count() / 1000.0);
        return -1;
    }
    if (state.owed && saveInUse(state, error) < 0)
        return -1;
    return 0;
}

void ConfigFileSave::saveOwedAtClose()
{
    Owed &state = owedSave();
    QMutexLocker lock(&state.mutex);
    if (state.owed && saveInUse(state) < 0)
        KIV_LOG(2,
                "%s could not be written at the close: the settings in use were not saved, and "
                "the next start uses the file as it is\n",
                qUtf8Printable(getDataFolderFilePath(systemConfigFileName())));
}

bool ConfigFileSave::isOwed()
{
    return owedSave().owed;
}
