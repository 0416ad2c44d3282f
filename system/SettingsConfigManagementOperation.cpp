#include "SettingsConfigManagementOperation.h"

#include "ConfigFileSave.h"

#include <ASystem.h>
#include <ConfigValidators.h>
#include <InstrumentManager.h>
#include <SettingsViewController.h>
#include <SystemConfig.h>
#include <SystemConfigXml.h>

namespace {

SettingsViewController *settingsView()
{
    ASystem *system = ASystem::instance();
    return system ? system->getSettingsViewController() : nullptr;
}

void showAlert(const QString &text)
{
    if (ASystem *system = ASystem::instance())
        system->showAlert(text);
}

} // namespace

SettingsConfigManagementOperation::SettingsConfigManagementOperation(int type, int id)
    : AConfigManagementOperation(type, id)
{
}

SettingsConfigManagementOperation::~SettingsConfigManagementOperation() = default;

void SettingsConfigManagementOperation::requestSave()
{
    m_saveRequested = true;
}

void SettingsConfigManagementOperation::requestCancel()
{
    // Esc pressed after OK, before "Saving Settings..." shows, would close the dialog once a
    // refused save returns to editing, and the edits would be lost: the Save decides.
    if (m_saveRequested || m_state == StateSaving || m_state == StateBackToEditing)
        return;
    m_cancelRequested = true;
    setShowResult(false);
}

void SettingsConfigManagementOperation::step()
{
    switch (m_state) {
    case StateEditing:
        stepEditing();
        break;
    case StateSaving:
        stepSaving();
        break;
    case StateBackToEditing:
        backToEditing();
        break;
    default:
        break;
    }
}

void SettingsConfigManagementOperation::stepEditing()
{
    SettingsViewController *view = settingsView();
    // Does nothing while the dialog is shown, so the user's edits survive.
    if (view)
        view->start();
    if (m_saveRequested) {
        // Taken now, so that a Save that arrives while this one is handled is not lost.
        m_saveRequested = false;
        if (view)
            view->showPleaseWait(QStringLiteral("Saving Settings..."));
        m_state = StateSaving;
    } else if (m_cancelRequested) {
        if (view) {
            view->stop();
            view->hidePleaseWait();
        }
        setCompleted(QString());
        setShowResult(false);
        m_state = StateClosed;
    }
}

void SettingsConfigManagementOperation::stepSaving()
{
    SettingsViewController *view = settingsView();
    if (!view) {
        // Nothing was edited: a default configuration must never replace the current one.
        setFailed(QStringLiteral("Could not save the settings change."));
        return;
    }
    SystemConfig edited = view->getSystemConfig();
    SystemConfigValidator validator;
    validator.setConfig(&edited);
    QString message;
    if (!validator.validate(message, false)) {
        setMessage(message);
        showAlert(message);
        m_state = StateBackToEditing;
    } else {
        // A refused address or port is settled once the user has entered another one that
        // the validators accept, each of them that was refused; the guess made at load is
        // not taken as the user's answer.
        ASystem *system = ASystem::instance();
        const SystemConfig current = system ? system->getSystemConfig() : SystemConfig();
        QList<InstrumentConfig> instruments = edited.getInstruments();
        for (InstrumentConfig &instrument : instruments) {
            const InstrumentConfig loaded = current.getInstrument(instrument.getName());
            const bool ipSettled = !loaded.isValueRefused(QStringLiteral("IpAdr")) ||
                                   instrument.getIpAdr() != loaded.getIpAdr();
            const bool portSettled = !loaded.isValueRefused(QStringLiteral("Port")) ||
                                     instrument.getPort() != loaded.getPort();
            if (ipSettled && portSettled)
                instrument.setRefusedAtLoad(QString());
        }
        edited.setInstruments(instruments);
        m_validated = edited;
        m_writeFailure.clear();
        if (applyConfigChange() == 0 && m_writeFailure.isEmpty()) {
            setCompleted(QStringLiteral("Settings changed successfully."));
            view->stop();
            m_state = StateClosed;
        } else {
            // Not applied (or not kept): the dialog stays open with the edits, so that the
            // user may save again or cancel, and is told at once, with what to do about a
            // file that cannot be written.
            QString failure = QStringLiteral("Could not save the settings change.");
            if (!m_writeFailure.isEmpty())
                failure += QStringLiteral("\n%1 could not be written (%2). The settings in use "
                                          "stay as they were: make room for the file and "
                                          "press OK again, or CANCEL to keep them.")
                               .arg(systemConfigFilePath(), m_writeFailure);
            setMessage(failure);
            showAlert(failure);
            m_state = StateBackToEditing;
        }
    }
    view->hidePleaseWait();
}

void SettingsConfigManagementOperation::backToEditing()
{
    // A Save that arrived meanwhile stays for the next editing cycle.
    restart();
    m_state = StateEditing;
}

void SettingsConfigManagementOperation::changeSystemConfig()
{
    // The file first: settings that would be gone at the next start are not applied.
    if (ConfigFileSave::save(m_validated, &m_writeFailure) != 0) {
        if (m_writeFailure.isEmpty())
            m_writeFailure = QStringLiteral("unknown reason");
        return;
    }
    if (ASystem *system = ASystem::instance())
        system->setSystemConfig(m_validated);
}

void SettingsConfigManagementOperation::abort()
{
    if (InstrumentManager *manager = instrumentManager())
        manager->unpauseAll();
    if (SettingsViewController *view = settingsView())
        view->stop();
}
