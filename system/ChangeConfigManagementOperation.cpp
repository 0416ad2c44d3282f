#include "ChangeConfigManagementOperation.h"

#include "ConfigFileSave.h"

#include <ASystem.h>
#include <SystemConfig.h>

#include <algorithm>

ChangeConfigManagementOperation::ChangeConfigManagementOperation(
    int type, int id, const InstrumentConfig &deviceConfig)
    : AConfigManagementOperation(type, id), m_deviceConfig(deviceConfig)
{
    setShowResult(false);
}

ChangeConfigManagementOperation::~ChangeConfigManagementOperation() = default;

bool ChangeConfigManagementOperation::hasSameName(const InstrumentConfig &a,
                                                  const InstrumentConfig &b)
{
    return a.getName() == b.getName();
}

void ChangeConfigManagementOperation::step()
{
    ASystem *system = ASystem::instance();
    if (!system) {
        setFailed(QString());
        return;
    }
    SystemConfig current = system->getSystemConfig();
    QList<InstrumentConfig> instruments = current.getInstruments();
    auto found = std::find_if(instruments.begin(), instruments.end(),
                              [this](const InstrumentConfig &instrument) {
                                  return hasSameName(instrument, m_deviceConfig);
                              });
    if (found == instruments.end()) {
        // Deleted meanwhile: nothing to merge into.
        setFailed(QString());
        return;
    }
    // A read that finds the configuration in use unchanged is no change: the time of the
    // meter's last change stays, so that the file is not written anew at every read.
    InstrumentConfig report = m_deviceConfig;
    if (report.getConfigurationID() == found->getConfigurationID()
        && !found->getLastConfigurationChange().isEmpty())
        report.setLastConfigurationChange(found->getLastConfigurationChange());
    found->update(report);
    current.updateInstruments(instruments);
    // Nothing is paused: the instruments take it from their queues.
    system->postSystemConfig(current);
    // Written only where the file changes; a failure is logged and retried by the save.
    ConfigFileSave::save(current);
    setCompleted(QString());
}

void ChangeConfigManagementOperation::changeSystemConfig() {}

void ChangeConfigManagementOperation::abort() {}
