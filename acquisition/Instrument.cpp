/*
 * Owns a meter's audiogroups and its InstrumentController, and fans lifecycle calls out to both.
 * The group list is guarded by a read-write lock: lookups and fan-outs take the read side, while
 * adding, taking and destruction take the write side. init creates the groups, then initialises
 * and starts the controller's thread, returning the first nonzero result. Replies and store
 * results are wrapped as commands for the controller's queue. Configuration is either applied in
 * the calling thread or posted through those queues.
 */
#include "Instrument.h"

#include "AAudioGroup.h"
#include "AcquisitionTimecodeCommandParameter.h"
#include "AgTimestamp.h"
#include "UpdateInstrumentConfigCommandParameter.h"

#include "core/Command.h"

#include <ORQLogging.h>

#include <QReadLocker>
#include <QWriteLocker>

#include <new>

Instrument::Instrument() = default;

Instrument::~Instrument()
{
    // The list is swapped out under the write lock and deleted after the lock is released, so
    // group destructors never run while it is held.
    QList<AAudioGroup *> groups;
    {
        QWriteLocker lock(&m_audioGroupsLock);
        groups.swap(m_audioGroups);
    }
    qDeleteAll(groups);
}

int Instrument::init(bool acquisitionFlag, const InstrumentConfig &config)
{
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = config;
    m_name = config.getName();
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    // Groups are added before the controller is initialised. On a failure init returns at once,
    // and the groups already created stay in the list for the destructor.
    for (const AgConfig &agConfig : agConfigs) {
        const int result = addAudioGroup(acquisitionFlag, m_instrumentConfig, agConfig);
        if (result != 0) {
            KIV_LOG(1, "Instrument initAudioGroups fail\n");
            return result;
        }
    }
    int result = m_controller.init(acquisitionFlag, m_instrumentConfig);
    if (result != 0) {
        KIV_LOG(1, "Instrument InstrumentController init fail\n");
        return result;
    }
    result = m_controller.startThread();
    if (result != 0) {
        KIV_LOG(1, "Instrument InstrumentCOntroller start fail\n");
        return result;
    }
    return 0;
}

bool Instrument::isFinished() const
{
    return m_controller.isFinished();
}

bool Instrument::areAllFinished() const
{
    if (!m_controller.isFinished())
        return false;
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups) {
        if (!group->isFinished())
            return false;
    }
    return true;
}

void Instrument::setDeleteImportedDbsOnClose()
{
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups)
        group->setDeleteImportedDbOnClose();
}

void Instrument::stop()
{
    // The controller stops first, then each audiogroup under the read lock.
    m_controller.stop();
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups)
        group->stop();
}

void Instrument::pause()
{
    m_controller.pause();
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups)
        group->pause();
}

bool Instrument::isPaused() const
{
    // Reports paused only when the controller and every audiogroup are paused; with no groups, the
    // controller alone decides.
    if (!m_controller.isPaused())
        return false;
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups) {
        if (!group->isPaused())
            return false;
    }
    return true;
}

void Instrument::unpause()
{
    m_controller.unpause();
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups)
        group->unpause();
}

void Instrument::resetHijackRequest()
{
    m_controller.resetHijackRequest();
}

void Instrument::allowHijackRequest()
{
    m_controller.allowHijackRequest();
}

void Instrument::hijackRequestNotHeld()
{
    m_controller.hijackRequestNotHeld();
}

int Instrument::post(int type, CommandParameter *parameter)
{
    // post owns the parameter. If the Command cannot be allocated, the parameter is deleted and -1
    // is returned; otherwise enqueue's result is passed back.
    Command *command = new (std::nothrow) Command(type, parameter);
    if (!command) {
        delete parameter;
        return -1;
    }
    return m_controller.enqueue(command);
}

int Instrument::postDeviceReply(CommandParameter *reply)
{
    return post(InstrumentController::CmdDeviceReply, reply);
}

int Instrument::postTimestampReply(const QString &agName, int code, const AgTimestamp &timestamp)
{
    // Unlike post, this method and postStoreResult allocate with plain new, so a failed allocation
    // throws instead of returning -1.
    auto *parameter = new AcquisitionTimecodeCommandParameter(timestamp);
    return m_controller.enqueue(
        new AgCommandReply(agName, code, InstrumentController::CmdTimestampReply, parameter));
}

int Instrument::postStoreResult(const QString &agName, int code, const AgTimestamp &newest,
                                int storedSamples, const QString &problem, bool nothingNew)
{
    return m_controller.enqueue(new AgCommandReply(
        agName, code, InstrumentController::CmdStoreResult,
        new AcquisitionTimecodeCommandParameter(newest, storedSamples, problem, nothingNew)));
}

int Instrument::requestAcquisitionStatus()
{
    // Only the command type is given; post supplies the remaining argument by default.
    return post(InstrumentController::CmdPublishStatus);
}

int Instrument::resetAcquisitionStatus()
{
    return post(InstrumentController::CmdResetStatus);
}

QString Instrument::getName() const
{
    return m_name;
}

int Instrument::getAudioGroupCount() const
{
    QReadLocker lock(&m_audioGroupsLock);
    return m_audioGroups.size();
}

AAudioGroup *Instrument::findAudioGroup(const QString &sourceName) const
{
    // The pointer is returned after the read lock is released. It stays usable only while the
    // group remains in the list, which takeAudioGroup and the destructor end.
    QReadLocker lock(&m_audioGroupsLock);
    for (AAudioGroup *group : m_audioGroups) {
        if (group->getSourceName() == sourceName)
            return group;
    }
    return nullptr;
}

int Instrument::addAudioGroup(bool acquisitionFlag, const AgConfig &agConfig)
{
    return addAudioGroup(acquisitionFlag, m_instrumentConfig, agConfig);
}

int Instrument::addAudioGroup(bool acquisitionFlag, const InstrumentConfig &instrumentConfig,
                              const AgConfig &agConfig)
{
    // A source name that is already present returns 0 without adding anything, so a repeated
    // AgConfig is ignored.
    if (findAudioGroup(agConfig.getName()))
        return 0;
    auto *group = new AAudioGroup();
    const int result = group->init(acquisitionFlag, instrumentConfig, agConfig);
    {
        QWriteLocker lock(&m_audioGroupsLock);
        // The group is appended even when its init failed, so it is still owned, deleted by the
        // destructor and findable by name.
        m_audioGroups.append(group);
    }
    if (result != 0) {
        KIV_LOG(1, "Instrument AInstrument init fail\n");
        return result;
    }
    return 0;
}

AAudioGroup *Instrument::takeAudioGroup(const QString &sourceName)
{
    // The first group whose source name matches is removed and returned, and the caller then owns
    // it.
    QWriteLocker lock(&m_audioGroupsLock);
    for (int i = 0; i < m_audioGroups.size(); ++i) {
        if (m_audioGroups[i]->getSourceName() == sourceName)
            return m_audioGroups.takeAt(i);
    }
    return nullptr;
}

QList<AAudioGroup *> Instrument::getAudioGroups() const
{
    QReadLocker lock(&m_audioGroupsLock);
    // Returns a copy of the pointer list, so callers can iterate over it without holding the lock.
    return m_audioGroups;
}

void Instrument::applyInstrumentConfig(bool acquisitionFlag, const InstrumentConfig &config)
{
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = config;
    // Unlike postInstrumentConfig, this updates the controller and the groups in the calling
    // thread. Only existing groups whose name matches an AgConfig are updated: a new name creates
    // no group here, and m_name stays as init set it.
    m_controller.applyConfig(acquisitionFlag, config);
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    const QList<AAudioGroup *> groups = getAudioGroups();
    for (const AgConfig &agConfig : agConfigs) {
        for (AAudioGroup *group : groups) {
            if (group->getSourceName() == agConfig.getName())
                group->applyConfig(acquisitionFlag, m_instrumentConfig, agConfig);
        }
    }
}

void Instrument::postInstrumentConfig(bool acquisitionFlag, const InstrumentConfig &config)
{
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = config;
    // The controller receives the configuration as a queued command, and each matching group
    // receives its part through postConfig.
    post(InstrumentController::CmdUpdateConfig,
         new UpdateInstrumentConfigCommandParameter(acquisitionFlag, config));
    const QList<AgConfig> agConfigs = config.getAgConfigs();
    const QList<AAudioGroup *> groups = getAudioGroups();
    for (const AgConfig &agConfig : agConfigs) {
        for (AAudioGroup *group : groups) {
            if (group->getSourceName() == agConfig.getName())
                group->postConfig(acquisitionFlag, m_instrumentConfig, agConfig);
        }
    }
}
