/*
 * Runs one meter's Device on the controller's worker thread. init builds the Device before the
 * thread starts. Each working cycle first runs the queued commands, handing device replies,
 * timestamp answers and store results to the Device. It then steps the Device unless every
 * audiogroup config is imported, and publishes the acquisition status to the system when it
 * changed. msUntilNextDuty gives the base class the Device's pacing. Hijack answers go straight to
 * the Device and then wake the thread.
 */
#include "InstrumentController.h"

#include "AcquisitionStatusUpdateParameter.h"
#include "Device.h"
#include "UpdateInstrumentConfigCommandParameter.h"

#include "core/ASystem.h"
#include "core/Command.h"

#include <ORQLogging.h>

namespace {
// Capacity handed to the base class for this controller's command queue.
constexpr int kQueueCapacity = 100;
} // namespace

InstrumentController::InstrumentController(QObject *parent)
    : PausableController(kQueueCapacity, parent)
{
}

InstrumentController::~InstrumentController()
{
    // Commands may refer to the device; drop them first.
    clearCommands();
    // Deleting a null pointer does nothing, so a controller whose init never ran or failed is
    // destroyed the same way.
    delete m_device;
}

QString InstrumentController::getName() const
{
    return m_name;
}

QString InstrumentController::commandQueueName() const
{
    // Names the queue for the base class, e.g. "InstrumentController[Meter1]".
    return QStringLiteral("InstrumentController[%1]").arg(m_name);
}

int InstrumentController::init(bool acquisitionFlag, const InstrumentConfig &config)
{
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = config;
    m_name = config.getName();
    // Any earlier Device is deleted before the new one is made, so a second init does not leak the
    // first.
    delete m_device;
    m_device = createDevice(1, acquisitionFlag, config);
    // A null Device is the only failure; later cycles then skip the device, and commands that need
    // it report -1.
    return m_device ? 0 : -1;
}

void InstrumentController::applyConfig(bool acquisitionFlag, const InstrumentConfig &config)
{
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = config;
    if (m_device)
        m_device->updateConfig(acquisitionFlag, config);
}

void InstrumentController::resetHijackRequest()
{
    if (m_device)
        m_device->resetHijackRequest();
    // The wake follows the answer so the worker runs a cycle and acts on it, instead of sleeping
    // until its next duty.
    wake();
}

void InstrumentController::allowHijackRequest()
{
    if (m_device)
        m_device->allowHijackRequest();
    wake();
}

void InstrumentController::hijackRequestNotHeld()
{
    if (m_device)
        m_device->hijackRequestNotHeld();
    wake();
}

void InstrumentController::workingCycle()
{
    // Commands first: the store results read at the wake-up for the next request make the
    // audiogroups ready for it.
    runCommands();
    // Stepping stops once every audiogroup config is imported; msUntilNextDuty returns -1 in the
    // same case.
    if (m_device && !m_instrumentConfig.areAllAgConfigsImported())
        m_device->step();
    // Published by the round that changed it: waiting for the display's next request
    // cost this thread and the system controller a wake-up each.
    if (m_device &&
        (m_statusUnpublished.load() || !m_device->hasAcquisitionStatus(m_publishedStatus)))
        publishAcquisitionStatus();
}

qint64 InstrumentController::msUntilNextDuty() const
{
    // -1 means there is no timed duty: there is no Device, or nothing is left to acquire.
    if (!m_device || m_instrumentConfig.areAllAgConfigsImported())
        return -1;
    return m_device->msUntilNextStep();
}

void InstrumentController::onResumed()
{
    if (m_device)
        m_device->onResumed();
}

void InstrumentController::onStopped()
{
    if (m_device)
        m_device->onStopped();
}

void InstrumentController::onCommandQueued(int commandType)
{
    // The device is made before the thread starts and lives as long as the controller.
    if (commandType == CmdStoreResult && m_device && !m_device->takeStoreResult())
        return;
    wake();
}

int InstrumentController::publishAcquisitionStatus()
{
    ASystem *system = ASystem::instance();
    // Returns -1 without clearing the flag, so a status that could not be handed over stays marked
    // unpublished.
    if (!system || !m_device)
        return -1;
    // The copy kept here is what later cycles compare the Device's status against.
    m_publishedStatus = m_device->getAcquisitionStatus();
    m_statusUnpublished = false;
    system->updateAcquisitionStatus(m_publishedStatus);
    return 0;
}

int InstrumentController::handleCommand(Command *command)
{
    // A null command counts as handled.
    if (!command)
        return 0;
    int result = 0;
    switch (command->getType()) {
    case CmdDeviceReply:
        result = m_device ? m_device->onRawDataReceived(command) : -1;
        break;
    case CmdTimestampReply: {
        // Timestamp and store replies must be AgCommandReply; any other type, or no Device, gives
        // -1 and is logged below.
        auto *reply = dynamic_cast<AgCommandReply *>(command);
        result = (reply && m_device) ? m_device->onTimestampReply(reply) : -1;
        break;
    }
    case CmdStoreResult: {
        auto *reply = dynamic_cast<AgCommandReply *>(command);
        result = (reply && m_device) ? m_device->onStoreResult(reply) : -1;
        break;
    }
    case CmdPublishStatus:
        result = publishAcquisitionStatus();
        break;
    case CmdResetStatus:
        // The reset is published at once, so the display sees the cleared status without waiting
        // for a later change check.
        if (m_device)
            m_device->resetAcquisitionStatus();
        result = publishAcquisitionStatus();
        break;
    case CmdUpdateConfig: {
        auto *parameter = command->parameterAs<UpdateInstrumentConfigCommandParameter>();
        if (parameter)
            applyConfig(parameter->getAcquisitionFlag(), parameter->getInstrumentConfig());
        else
            result = -1;
        break;
    }
    default:
        KIV_LOG(2, "Unknown command type in InstrumentController[%s]: %d\n", qUtf8Printable(m_name),
                command->getType());
        // Unknown types are logged and still reported as handled.
        return 0;
    }
    if (result != 0)
        KIV_LOG(2, "InstrumentController[%s]command[%d] failed: %d\n", qUtf8Printable(m_name),
                command->getType(), result);
    // Every path returns 0: failures are only logged, never passed back to the queue.
    return 0;
}
