/*
 * Base of the operations that change the system configuration. run is called repeatedly and calls
 * the operation's step until the operation is marked failed or completed or its deadline passes,
 * then shows the result and sets m_finished. applyConfigChange pauses the audiogroups, calls
 * changeSystemConfig, stops and hands removed instruments and audiogroups to the janitor, and
 * creates added ones. It then unpauses them and queues the configuration into each audiogroup's
 * database. publishAndSave makes a configuration current and writes it to the file, keeping the
 * save problem for run to report.
 */
#include "AConfigManagementOperation.h"

#include "ConfigFileSave.h"

#include <AAudioGroup.h>
#include <AInstrument.h>
#include <ASystem.h>
#include <ConfirmationViewController.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfig.h>
#include <SystemConfigXml.h>
#include <SystemJanitor.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

AConfigManagementOperation::AConfigManagementOperation(int type, int id) : m_type(type), m_id(id) {}

AConfigManagementOperation::~AConfigManagementOperation() = default;

qint64 AConfigManagementOperation::nowMs()
{
    // Monotonic: a wall clock set back or forward must neither stretch a time-out nor end
    // it at once.
    QElapsedTimer clock;
    clock.start();
    // A clock started just now reads the monotonic reference time, which gives the current time in
    // milliseconds.
    return clock.msecsSinceReference();
}

InstrumentManager *AConfigManagementOperation::instrumentManager()
{
    ASystem *system = ASystem::instance();
    return system ? system->getInstrumentManager() : nullptr;
}

void AConfigManagementOperation::publishAndSave(const SystemConfig &config)
{
    // The configuration is published before it is saved, so a failed save still leaves the change
    // in use; m_notSaved then holds the problem for run to report.
    if (ASystem *system = ASystem::instance())
        system->setSystemConfig(config);
    // A failure is logged and retried by the save itself.
    QString problem;
    ConfigFileSave::save(config, &problem);
    m_notSaved = problem;
}

void AConfigManagementOperation::showConfirmationPleaseWait(const QString &text)
{
    ASystem *system = ASystem::instance();
    if (ConfirmationViewController *view =
            system ? system->getConfirmationViewController() : nullptr)
        emit view->showPleaseWait(text);
}

// These hooks do nothing here.
void AConfigManagementOperation::onNetworkReply(int, int, const QString *) {}

void AConfigManagementOperation::onConfirm() {}

void AConfigManagementOperation::onRefuse() {}

void AConfigManagementOperation::setFailed(const QString &message)
{
    m_failed = true;
    m_message = message;
}

void AConfigManagementOperation::setCompleted(const QString &message, const QString &warning)
{
    m_completed = true;
    m_message = message;
    m_warning = warning;
}

void AConfigManagementOperation::restart()
{
    // Clearing m_started makes the next run set the deadline again.
    m_started = false;
    m_finished = false;
    m_failed = false;
    m_completed = false;
    m_message.clear();
    m_warning.clear();
    m_showResult = true;
    m_notSaved.clear();
}

QString AConfigManagementOperation::timeoutMessage() const
{
    // The one time-out text, whatever the operation.
    return QStringLiteral("Add device operation timed out.");
}

void AConfigManagementOperation::deadlinePassed()
{
    // The operation is stopped first and only then marked failed with the time-out text.
    abort();
    m_failed = true;
    m_message = timeoutMessage();
}

void AConfigManagementOperation::run()
{
    if (!m_started) {
        // The first run sets the deadline to kNoDeadline; every later run compares the current
        // time against m_deadline.
        m_deadline = kNoDeadline;
        m_started = true;
    }
    const bool ended = m_failed || m_completed;
    // After the deadline, an operation that has not ended is failed by deadlinePassed and shows
    // its result in this same run.
    if (nowMs() >= m_deadline) {
        if (!ended) {
            deadlinePassed();
            if (!m_failed && !m_completed)
                return;
        }
    } else if (!ended) {
        // Before the deadline, an operation that has not ended takes one step per run and shows
        // nothing yet.
        step();
        return;
    }
    // The user acted: a change that is in use but not in the file is told, also by an
    // operation that ends silently.
    QStringList warnings;
    if (m_showResult && !m_warning.isEmpty())
        warnings << m_warning;
    if (!m_notSaved.isEmpty())
        warnings << QStringLiteral("The change is in use, but could not be saved to %1 (%2). It "
                                   "is saved as soon as the file can be written.")
                        .arg(systemConfigFilePath(), m_notSaved);
    ASystem *system = ASystem::instance();
    // Success shows the message with the warnings as details; any other ending shows an alert with
    // the message first. When m_showResult is false, only the warnings appear: a failed save with
    // the problem "disk full" gives an alert holding just the not-saved text.
    if (system && m_showResult && m_completed) {
        system->showSuccess(m_message, warnings.join(QLatin1Char('\n')));
    } else if (system && (m_showResult || !warnings.isEmpty())) {
        if (m_showResult)
            warnings.prepend(m_message);
        system->showAlert(warnings.join(QLatin1Char('\n')));
    }
    // Set even when nothing is shown or ASystem is absent.
    m_finished = true;
}

int AConfigManagementOperation::applyConfigChange()
{
    // The loop polls every kPausePollMs until every audiogroup is paused, or there are none or no
    // manager, and gives up after kPauseWaitMs.
    InstrumentManager *manager = instrumentManager();
    if (manager)
        manager->pauseAll();

    // The wait blocks this thread; no command runs meanwhile.
    bool paused = false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!manager || !manager->hasAudioGroups() || manager->areAllPaused()) {
            paused = true;
            break;
        }
        QThread::msleep(kPausePollMs);
        if (waited.elapsed() >= kPauseWaitMs)
            break;
    }

    if (paused) {
        // The new configuration is applied only when the pause succeeded. Removed objects are
        // retired before added ones are created.
        changeSystemConfig();
        if (manager) {
            retireRemoved(manager);
            createAdded(manager);
        }
    }

    if (manager) {
        waited.restart();
        // The unpause runs even after a failed pause, so audiogroups that did pause resume. The
        // loop waits until they are no longer all paused.
        manager->unpauseAll();
        for (;;) {
            if (!manager->hasAudioGroups() || !manager->areAllPaused())
                break;
            QThread::msleep(kPausePollMs);
            if (waited.elapsed() >= kPauseWaitMs)
                break;
        }
        if (manager->areAllPaused() && manager->hasAudioGroups())
            KIV_LOG(1, "COULD NOT UNPAUSE THE APPLICATION\n");
    }

    if (!paused) {
        KIV_LOG(1, "COULD NOT PAUSE THE APPLICATION IN ORDER TO SAVE THE CONFIG\n");
        // A failed pause returns -1 only after unpausing; nothing was changed.
        return -1;
    }
    // A database save failure is only logged, and the change still returns 0.
    if (saveConfigToDatabases() != 0)
        KIV_LOG(1, "COULD NOT QUEUE ALL THE COMMANDS FOR CONFIG SAVE TO DB\n");
    return 0;
}

void AConfigManagementOperation::retireRemoved(InstrumentManager *manager)
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    const SystemConfig config = system->getSystemConfig();
    SystemJanitor *janitor = system->getSystemJanitor();
    const QList<AInstrument *> instruments = manager->getInstruments();
    for (AInstrument *instrument : instruments) {
        if (!instrument)
            continue;
        const QString name = instrument->getName();
        // An instrument missing from the configuration is removed from the manager, stopped and
        // retired, and its audiogroups are not checked one by one.
        if (!config.hasInstrument(name)) {
            AInstrument *removed = manager->removeInstrument(name);
            if (!removed)
                continue;
            // Its imported audiogroups take their database files with them.
            removed->setDeleteImportedDbsOnClose();
            removed->stop();
            if (janitor)
                janitor->retireInstrument(removed);
            else
                KIV_LOG(2, "Instrument %s stopped without a janitor to retire it\n",
                        qUtf8Printable(name));
            continue;
        }
        const QList<AAudioGroup *> audioGroups = instrument->getAudioGroups();
        for (AAudioGroup *audioGroup : audioGroups) {
            if (!audioGroup)
                continue;
            const QString source = audioGroup->getSourceName();
            // An audiogroup is kept if the configuration still holds it for this instrument under
            // its source name.
            if (config.hasAgConfig(name, source))
                continue;
            AAudioGroup *removed = instrument->takeAudioGroup(source);
            if (!removed)
                continue;
            removed->setDeleteImportedDbOnClose();
            removed->stop();
            if (janitor)
                janitor->retireAudioGroup(removed);
            else
                KIV_LOG(2, "Audiogroup %s stopped without a janitor to retire it\n",
                        qUtf8Printable(source));
        }
    }
}

void AConfigManagementOperation::createAdded(InstrumentManager *manager)
{
    ASystem *system = ASystem::instance();
    if (!system)
        return;
    const SystemConfig config = system->getSystemConfig();
    const bool acquisitionFlag = config.getManualAcquisitionOn();
    const QList<InstrumentConfig> instruments = config.getInstruments();
    for (const InstrumentConfig &instrumentConfig : instruments) {
        AInstrument *instrument = manager->findInstrument(instrumentConfig.getName());
        if (!instrument) {
            // A new instrument is added from its whole configuration; the audiogroup loop is for
            // instruments that already existed.
            manager->addInstrument(acquisitionFlag, instrumentConfig);
            continue;
        }
        const QList<AgConfig> agConfigs = instrumentConfig.getAgConfigs();
        for (const AgConfig &agConfig : agConfigs) {
            if (!manager->findAudioGroup(instrumentConfig.getName(), agConfig.getName()))
                instrument->addAudioGroup(acquisitionFlag, agConfig);
        }
    }
}

int AConfigManagementOperation::saveConfigToDatabases()
{
    ASystem *system = ASystem::instance();
    if (!system)
        return -1;
    // The configuration is serialized once, and the same text goes to every audiogroup.
    const QString text = systemConfigToXmlString(system->getSystemConfig(), true);
    InstrumentManager *manager = system->getInstrumentManager();
    if (!manager)
        return -1;
    int result = 0;
    const QList<AInstrument *> instruments = manager->getInstruments();
    for (AInstrument *instrument : instruments) {
        if (!instrument)
            continue;
        const QList<AAudioGroup *> audioGroups = instrument->getAudioGroups();
        for (AAudioGroup *audioGroup : audioGroups) {
            // A failing audiogroup does not stop the others; any single failure makes the result
            // -1.
            if (audioGroup && audioGroup->saveConfigToDb(text) != 0)
                result = -1;
        }
    }
    return result;
}
