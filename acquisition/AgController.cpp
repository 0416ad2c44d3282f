/*
 * Drives one audiogroup of one instrument as a pausable controller with a command queue.
 * handleCommand dispatches queued commands to handlers that read and write the shared data model;
 * each working cycle then runs the import, export and report steps, a program loudness chunk and,
 * for audiogroups that are not imported, the backup check. Sample batches are stored, only their
 * new samples are counted and checked for alerts, and the store outcome goes back to the
 * instrument with the newest time stamp. Violation counters are published only when they differ
 * from the last published copy or a publish is pending, and msUntilNextDuty tells how long the
 * cycle may wait.
 */
#include "AgController.h"

#include "AAgViewController.h"
#include "AAudioGroup.h"
#include "ADBExportManager.h"
#include "ADBImportManager.h"
#include "AInstrument.h"
#include "AReportTaskQueue.h"
#include "AgDataReceivedCommandParameter.h"
#include "AgGetDataCommandParam.h"
#include "AgGetDataCommandReply.h"
#include "AgRequestTimestampCommandParameter.h"
#include "AgServiceFactories.h"
#include "AgTimestamp.h"
#include "InstrumentManager.h"
#include "UpdateAgConfigCommandParameter.h"

#include "config/SystemConfig.h"
#include "core/ASystem.h"
#include "core/Command.h"
#include "core/KivUtils.h"
#include "data/AgDataVector.h"
#include "data/AgDbConfig.h"
#include "data/AgStoreResult.h"
#include "data/ProgramRequest.h"

#include "CancelManualReportCommandParameter.h"
#include "DBExportCommandParameter.h"
#include "DBImportCommandParameter.h"
#include "DBXMLImportCommandParameter.h"
#include "GenerateManualReportCommandParameter.h"
#include "SaveConfigToDbCommandParameter.h"

#include <ORQLogging.h>

#include <QFile>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Capacity handed to PausableController for this controller's command queue.
constexpr int kQueueCapacity = 100;

// Null when no system instance exists; every caller here checks for null before use.
InstrumentManager *instrumentManager()
{
    ASystem *system = ASystem::instance();
    return system ? system->getInstrumentManager() : nullptr;
}

// Without a system instance a default-constructed configuration is returned, so callers read its
// defaults instead of failing.
SystemConfig currentSystemConfig()
{
    ASystem *system = ASystem::instance();
    return system ? system->getSystemConfig() : SystemConfig();
}

} // namespace

// The backup timer starts here, so the first backup check waits a full backup timeout after
// construction.
AgController::AgController(QObject *parent)
    : PausableController(kQueueCapacity, parent),
      m_reportTasks(AgServiceFactories::createReportTasks()),
      m_importManager(AgServiceFactories::createImportManager()),
      m_exportManager(AgServiceFactories::createExportManager())
{
    m_backupTimer.start();
}

AgController::~AgController()
{
    // Queued batches are freed before the store they were meant for.
    clearCommands();
}

// Points into the UTF-8 copy made by init, so the text stays valid for printf-style log formats
// until init runs again.
const char *AgController::instrumentName() const
{
    return m_instrumentNameUtf8.constData();
}

const char *AgController::sourceName() const
{
    return m_sourceNameUtf8.constData();
}

// Names the queue after both names, for example AgController[Meter1][AG1].
QString AgController::commandQueueName() const
{
    return QStringLiteral("AgController[%1][%2]")
        .arg(QString::fromUtf8(m_instrumentNameUtf8), QString::fromUtf8(m_sourceNameUtf8));
}

// Stores the configurations and the UTF-8 names used in logs, then opens the data model; the
// result is the model's code, or -1 if any step throws. The acquisition flag is not used.
int AgController::init(bool acquisitionFlag, const InstrumentConfig &instrumentConfig,
                       const AgConfig &agConfig)
{
    Q_UNUSED(acquisitionFlag)
    try {
        m_instrumentConfig = instrumentConfig;
        m_agConfig = agConfig;
        m_instrumentNameUtf8 = instrumentConfig.getName().toUtf8();
        m_sourceNameUtf8 = agConfig.getName().toUtf8();
        return m_dataModel.init(0, instrumentConfig, agConfig, false, QString());
    } catch (const std::exception &) {
        return -1;
    }
}

// Only the configurations and the data model are updated; the log names keep the values init gave
// them.
void AgController::applyConfig(bool acquisitionFlag, const InstrumentConfig &instrumentConfig,
                               const AgConfig &agConfig)
{
    Q_UNUSED(acquisitionFlag)
    m_instrumentConfig = instrumentConfig;
    m_agConfig = agConfig;
    m_dataModel.updateConfig(instrumentConfig, agConfig);
}

ProgramCalculationData AgController::getCalculationData() const
{
    return m_activeProgram.getCalculationData();
}

// The import is closed and the export reset before the data model closes, and the imported file is
// deleted only after the model has closed it.
void AgController::finish()
{
    m_importManager->close();
    // Set on every audiogroup removed from the configuration, imported or not.
    if (m_deleteImportedDbOnClose.load())
        m_exportManager->resetForRemoval();
    else
        m_exportManager->reset();
    m_dataModel.close();
    deleteImportedDb();
}

void AgController::onStopped()
{
    m_reportTasks->cancelAll();
}

// Commands run first, so a configuration update takes effect in the same cycle's steps. The active
// program gets the current audiogroup configuration before each chunk. The backup check runs only
// for audiogroups that are not imported, and only while no export is started.
void AgController::workingCycle()
{
    runCommands();
    refreshCycleSettings();
    m_importManager->process(m_checkIAtProgramEndOnly, &m_instrumentConfig, &m_agConfig,
                             &m_dataModel, &m_violations);
    exportStep();
    m_reportTasks->processFront(&m_dataModel);
    m_activeProgram.setAgConfig(m_agConfig);
    m_activeProgram.processNextChunk(&m_dataModel);
    if (!m_agConfig.getImported() && !m_exportManager->isStarted())
        backupCheck();
    // Every path that counts (stores, imports, resets) has run by now.
    publishChangedViolations();
}

// soonerDuty combines the due times of the duties; a pending loudness chunk makes the result 0, so
// the cycle runs at once. The backup part is the rest of its timeout, never below 0: a timeout of
// 60000 with 45000 elapsed gives 15000.
qint64 AgController::msUntilNextDuty() const
{
    // What the working cycle would do without a command: the import, export and report
    // steps, the program loudness chunks and the backup check.
    qint64 due = soonerDuty(m_importManager->msUntilNextStep(), m_exportManager->msUntilNextStep());
    due = soonerDuty(due, m_reportTasks->msUntilNextStep());
    if (m_activeProgram.hasPendingChunk())
        due = 0;
    if (!m_agConfig.getImported() && !m_exportManager->isStarted())
        due =
            soonerDuty(due, std::max<qint64>(0, m_backupCheckTimeoutMs - m_backupTimer.elapsed()));
    return due;
}

// With no system instance, or while the system configuration revision is 0, the flag is read
// straight from the configuration; otherwise the value cached by refreshCycleSettings is used,
// which is only re-read when the settings watch allows.
bool AgController::currentCheckIAtProgramEndOnly()
{
    ASystem *system = ASystem::instance();
    if (!system || system->getSystemConfigRevision() == 0)
        return currentSystemConfig().getCheckIAtProgramEndOnly();
    refreshCycleSettings();
    return m_checkIAtProgramEndOnly;
}

// Re-reads the two cycle settings only when the settings watch allows it (needsRead with 250);
// between reads the cached values stand.
void AgController::refreshCycleSettings()
{
    // Twenty threads copying the configuration under one lock at every round got in each
    // other's way.
    if (!m_settingsWatch.needsRead(250))
        return;
    const SystemConfig systemConfig = currentSystemConfig();
    m_checkIAtProgramEndOnly = systemConfig.getCheckIAtProgramEndOnly();
    m_backupCheckTimeoutMs = systemConfig.getBackupCheckTimeout();
}

// Every command returns 0 to the queue: a handler's nonzero result is only logged, and an unknown
// type is logged and returns before that failure log.
int AgController::handleCommand(Command *command)
{
    if (!command)
        return 0;
    const int type = command->getType();
    int result = 0;
    switch (type) {
    case CmdRequestTimestamp:
        result = onRequestTimestamp(command);
        break;
    case CmdSamplesReceived:
        result = onSamplesReceived(command);
        // Each batch's counters, as they stand after it.
        publishChangedViolations();
        break;
    case CmdShowView:
        result = onShowView();
        break;
    case CmdGetData:
        result = onGetData(command);
        break;
    case CmdPublishViolations:
        result = publishViolations();
        break;
    // A command without this parameter leaves the configuration unchanged and reports -1.
    case CmdUpdateConfig: {
        auto *parameter = command->parameterAs<UpdateAgConfigCommandParameter>();
        if (parameter)
            applyConfig(parameter->getAcquisitionFlag(), parameter->getInstrumentConfig(),
                        parameter->getAgConfig());
        else
            result = -1;
        break;
    }
    // Counters are cleared and published at once, so displays do not keep the old counts.
    case CmdResetViolations:
        m_violations.resetCounters();
        result = publishViolations();
        break;
    case CmdGenerateReport:
        result = onGenerateReport(command);
        break;
    case CmdCancelReport: {
        auto *parameter = command->parameterAs<CancelManualReportCommandParameter>();
        if (parameter)
            m_reportTasks->cancelTask(parameter->getNameKey());
        else
            result = -1;
        break;
    }
    case CmdImportDb: {
        auto *parameter = command->parameterAs<DBImportCommandParameter>();
        if (parameter)
            m_importManager->startImport(parameter->getRequestId(), parameter->getSourceType(),
                                         parameter->getFilePath());
        else
            result = -1;
        break;
    }
    // Without data the import streams from the sample list. With data, a start that returns 0
    // clears the parameter's pointer, so the command no longer refers to the data given to the
    // import manager.
    case CmdImportXml: {
        auto *parameter = command->parameterAs<DBXMLImportCommandParameter>();
        if (!parameter) {
            result = -1;
            break;
        }
        if (!parameter->getData())
            m_importManager->startXmlStreamImport(
                parameter->getRequestId(), parameter->getSampleList(), parameter->getSourceType());
        else if (m_importManager->startXmlImport(parameter->getRequestId(), parameter->getData(),
                                                 parameter->getSourceType()) == 0)
            parameter->setData(nullptr);
        break;
    }
    case CmdImportStatus:
        result = onImportStatus(command);
        break;
    case CmdSaveConfig:
        result = onSaveConfig(command);
        break;
    case CmdExportDb:
        result = onExportDb(command);
        break;
    // Only a cancel request; the export finishes or shows its cancellation later in exportStep.
    case CmdCancelExport:
        m_exportManager->cancel();
        break;
    default:
        KIV_LOG(2, "Unknown command type in AGController[%s][%s]: %d\n", instrumentName(),
                sourceName(), type);
        return 0;
    }
    if (result != 0)
        KIV_LOG(2, "AGController[%s][%s]command[%d] failed: %d\n", instrumentName(), sourceName(),
                type, result);
    return 0;
}

// Answers the instrument with the store's newest time stamp and the read's code; the result is
// that code, or -1 when the parameter or the instrument is missing.
int AgController::onRequestTimestamp(Command *command)
{
    auto *parameter = command->parameterAs<AgRequestTimestampCommandParameter>();
    if (!parameter)
        return -1;
    InstrumentManager *manager = instrumentManager();
    AInstrument *instrument =
        manager ? manager->findInstrument(parameter->getInstrumentName()) : nullptr;
    if (!instrument)
        return -1;
    int code = 0;
    const qint64 newest = m_dataModel.getMaxTimestamp(0, &code);
    instrument->postTimestampReply(m_agConfig.getName(), code, AgTimestamp(newest));
    return code;
}

// Stores the batch, counts and checks only the samples new to the file, then posts the store
// outcome to the instrument whatever it was.
int AgController::onSamplesReceived(Command *command)
{
    QElapsedTimer timer;
    timer.start();
    auto *parameter = command->parameterAs<AgDataReceivedCommandParameter>();
    AgDataVector *batch = parameter ? parameter->getData() : nullptr;
    if (!batch)
        return -1;
    const AgStoreResult stored = m_dataModel.insertData(batch, true);
    // A batch stored after a gap is stored all the same: it counts. Samples the file held
    // already were counted and checked when they first came; only the new ones count now.
    if (stored.isStored()) {
        const AgDataVector *judged = &stored.getNewSamples();
        const bool checkIAtEnd = currentCheckIAtProgramEndOnly();
        m_violations.update(checkIAtEnd, m_agConfig, judged, -1);
        m_alertGenerator.checkData(checkIAtEnd, &m_instrumentConfig, &m_agConfig, judged);
        KIV_LOG(4, "AgCtrl[%s][%s]cmd[%d] success: %d samples %d ms\n", instrumentName(),
                sourceName(), command->getType(), judged->size(), static_cast<int>(timer.elapsed()));
    }
    InstrumentManager *manager = instrumentManager();
    if (AInstrument *instrument =
            manager ? manager->findInstrument(parameter->getInstrumentName()) : nullptr) {
        // The answer a time stamp request would get now rides along, which spares the
        // meter thread that round trip for every batch.
        int code = 0;
        const qint64 newest = m_dataModel.getMaxTimestamp(0, &code);
        // The time stamp is -1 when the newest one could not be read. The write problem is sent
        // only when the batch was neither stored nor found to hold nothing new, so a batch of old
        // samples is not reported as a failure.
        instrument->postStoreResult(
            m_agConfig.getName(), stored.getCode(), AgTimestamp(code == 0 ? newest : -1),
            stored.getNewSamples().size(),
            stored.isStored() || stored.isNothingNew() ? QString() : m_dataModel.getWriteProblem(),
            stored.isNothingNew());
    }
    return 0;
}

int AgController::onShowView()
{
    InstrumentManager *manager = instrumentManager();
    AAudioGroup *audioGroup =
        manager ? manager->findAudioGroup(m_instrumentConfig.getName(), m_agConfig.getName())
                : nullptr;
    if (!audioGroup)
        return -1;
    audioGroup->getAgViewController()->start();
    return 0;
}

// Turns the view's program request into a program for the range from..to; unless 0 < from < to it
// returns a default program with no type set. Types 0 and 1 copy the stored program at the request
// time, leaving only the type set if that read fails; type 2 takes the marker range with id 0;
// other types get only the type.
Program AgController::requestedProgram(const ProgramRequest &request, qint64 from, qint64 to)
{
    Program program;
    if (!(from > 0 && to > 0 && from < to))
        return program;
    program.setType(request.getType());
    switch (request.getType()) {
    case 0:
    case 1: {
        int code = 0;
        const Program stored = m_dataModel.getProgram(request.getType(), request.getTime(), &code);
        if (code != 0)
            break;
        program.setProgramId(stored.getProgramId());
        program.setStart(stored.getStart());
        program.setStartWord(stored.getStartWord());
        // For type 1 a stored end past the request's last time is cut to that time and the end
        // word is left unset: with last time 5000 and stored end 7000 the end is 5000.
        if (request.getType() == 1 && stored.getEnd() > request.getLastTime()) {
            program.setEnd(request.getLastTime());
        } else {
            program.setEnd(stored.getEnd());
            program.setEndWord(stored.getEndWord());
        }
        break;
    }
    case 2:
        program.setProgramId(0);
        program.setStart(request.getMarkerStart());
        program.setEnd(request.getMarkerEnd());
        break;
    default:
        break;
    }
    return program;
}

// Reads the zoomed data, the time span, the events and the programs, makes the requested program
// the active one, and always hands a reply to the view controller, with code -1 and no data when
// any read failed.
int AgController::onGetData(Command *command)
{
    auto *parameter = command->parameterAs<AgGetDataCommandParam>();
    InstrumentManager *manager = instrumentManager();
    AAudioGroup *audioGroup =
        manager ? manager->findAudioGroup(m_instrumentConfig.getName(), m_agConfig.getName())
                : nullptr;
    if (!parameter || !audioGroup)
        return -1;
    const int level = parameter->getZoomLevel();
    const qint64 from = parameter->getFrom();
    const qint64 to = parameter->getTo();
    int code = 0;
    AgDataVector *data = m_dataModel.getData(level, from, to, &code);
    qint64 oldest = -1;
    qint64 newest = -1;
    std::vector<AgEvent> events;
    // Each read runs only while the earlier ones succeeded, so code holds the first failure.
    if (code == 0)
        oldest = m_dataModel.getMinTimestamp(0, &code);
    if (code == 0)
        newest = m_dataModel.getMaxTimestamp(0, &code);
    if (code == 0)
        events = m_dataModel.getAllEvents(&code);
    const Program requested = requestedProgram(parameter->getProgramRequest(), from, to);
    m_activeProgram.setProgram(requested);
    // Each read sets its code afresh: a failure before them must not turn into a success.
    int currentCode = 0;
    int listCode = 0;
    const Program current = m_dataModel.getProgram(0, 0, &currentCode);
    const std::vector<Program> programs = m_dataModel.getPrograms(&listCode);
    // The first failing program read wins: currentCode 0 and listCode 5 give 5, and an earlier
    // failure stays.
    if (code == 0)
        code = currentCode != 0 ? currentCode : listCode;
    const bool failed = data == nullptr || code != 0;
    // On failure the data is freed and the reply carries null data.
    if (failed) {
        delete data;
        data = nullptr;
    }
    auto *reply =
        new AgGetDataCommandReply(failed ? -1 : 0, level, from, to, oldest, newest, data, requested,
                                  getCalculationData(), events, programs, current);
    audioGroup->getAgViewController()->setDataReply(reply);
    return failed ? -1 : 0;
}

void AgController::publishChangedViolations()
{
    // Published where they change: a request from the display's tick would cost this thread
    // a wake-up each time.
    if (m_violationsUnpublished.load() || !m_violations.sameCounts(m_publishedViolations))
        publishViolations();
}

// The published copy is taken before the send, so later comparisons in publishChangedViolations
// start from what was sent; without a system instance nothing is published and the pending flag
// stays set.
int AgController::publishViolations()
{
    ASystem *system = ASystem::instance();
    if (!system)
        return -1;
    m_publishedViolations = m_violations;
    m_violationsUnpublished = false;
    system->updateAgViolationStatus(m_violations, m_instrumentConfig.getName(),
                                    m_agConfig.getName());
    return 0;
}

// Reports the given duration back from the newest time stamp. Programs ending inside the window
// are included, and the window start moves back to the first one's start: end 10000 and duration
// 3000 give start 7000, and a program from 6000 to 7500 moves it to 6000. A failed read tells the
// report screen instead of queuing a task.
int AgController::onGenerateReport(Command *command)
{
    auto *parameter = command->parameterAs<GenerateManualReportCommandParameter>();
    if (!parameter || parameter->getDuration() <= 0)
        return -1;
    int code = 0;
    const qint64 end = m_dataModel.getMaxTimestamp(0, &code);
    std::vector<Program> stored;
    if (code == 0)
        stored = m_dataModel.getPrograms(&code);
    if (code != 0) {
        reportTaskNotMade(parameter->getNameKey());
        return -1;
    }
    qint64 start = end - parameter->getDuration();
    std::vector<Program> programs;
    for (const Program &program : stored) {
        if (program.getEnd() >= start && program.getEnd() <= end)
            programs.push_back(program);
    }
    // The first program is reported whole.
    if (!programs.empty() && programs.front().getStart() < start)
        start = programs.front().getStart();
    const SystemConfig systemConfig = currentSystemConfig();
    m_reportTasks->addTask(parameter->getNameKey(), systemConfig.getCheckIAtProgramEndOnly(),
                           systemConfig.getReportConfig(), m_instrumentConfig, m_agConfig, programs,
                           start, end);
    return 0;
}

void AgController::reportTaskNotMade(const QString &nameKey)
{
    KIV_LOG(2, "AgController[%s][%s] could not make the report %s\n", instrumentName(),
            sourceName(), qUtf8Printable(nameKey));
    // The report screen waits for an outcome of every report it asked for.
    if (ASystem *system = ASystem::instance())
        system->onManualReportFinished(
            nameKey, false, true,
            QStringLiteral("Report generation failed; could not read the audiogroup data"));
}

// A dropped report request still gets a failed outcome, as a report that could not be made; other
// dropped commands are ignored.
void AgController::onCommandDropped(const Command &command)
{
    if (command.getType() != CmdGenerateReport)
        return;
    if (auto *parameter = command.parameterAs<GenerateManualReportCommandParameter>())
        reportTaskNotMade(parameter->getNameKey());
}

// Replies with the import manager's state only for its current request id; any other id gets a
// failed status with progress 100 of 100.
int AgController::onImportStatus(Command *command)
{
    auto *parameter = command->parameterAs<DBImportCommandParameter>();
    ASystem *system = ASystem::instance();
    if (!parameter || !system)
        return -1;
    if (parameter->getRequestId() == m_importManager->getRequestId())
        system->replyDbImportStatus(m_importManager->isCompleted(), m_importManager->hasFailed(),
                                    m_importManager->getMessage(),
                                    m_importManager->getProgressValue(),
                                    m_importManager->getProgressTotal());
    else
        system->replyDbImportStatus(false, true, QStringLiteral("Invalid import operation id"), 100,
                                    100);
    return 0;
}

int AgController::onSaveConfig(Command *command)
{
    auto *parameter = command->parameterAs<SaveConfigToDbCommandParameter>();
    if (!parameter)
        return -1;
    int code = 0;
    m_dataModel.saveConfig(AgDbConfig(0, m_instrumentConfig.getName(), m_agConfig.getName(),
                                      parameter->getConfigXml()),
                           &code);
    if (code != 0) {
        KIV_LOG(4, "AgController[%s][%s] could not save db config\n", instrumentName(),
                sourceName());
        return -1;
    }
    return 0;
}

// Refused with an alert while an import runs or when the time span cannot be read; both cases
// return 0, so nothing is logged as a failed command.
int AgController::onExportDb(Command *command)
{
    auto *parameter = command->parameterAs<DBExportCommandParameter>();
    if (!parameter)
        return -1;
    ASystem *system = ASystem::instance();
    if (m_importManager->isImporting()) {
        if (system)
            system->showAlert(
                QStringLiteral("Could not perform export operation because another one is in "
                               "progress"));
        return 0;
    }
    int code = 0;
    const qint64 oldest = m_dataModel.getMinTimestamp(0, &code);
    qint64 newest = -1;
    if (code == 0)
        newest = m_dataModel.getMaxTimestamp(0, &code);
    if (code != 0) {
        if (system)
            system->showAlert(QStringLiteral("Could not perform export operation"));
        return 0;
    }
    m_exportManager->startExport(m_instrumentConfig, m_agConfig, oldest, newest,
                                 parameter->getTargetPath());
    return 0;
}

// Runs one export step per cycle while an export is started. When it has finished the progress is
// hidden, the outcome shown and the manager reset; otherwise progress is shown, without a value
// while cancelling, and one step is processed.
void AgController::exportStep()
{
    if (!m_exportManager->isStarted())
        return;
    InstrumentManager *manager = instrumentManager();
    AAudioGroup *audioGroup =
        manager ? manager->findAudioGroup(m_instrumentConfig.getName(), m_agConfig.getName())
                : nullptr;
    AAgViewController *view = audioGroup ? audioGroup->getAgViewController() : nullptr;
    if (m_exportManager->isFinished()) {
        if (view)
            view->hideExportProgress();
        // An export that completed although a cancel was asked shows no message.
        const bool cancelledButCompleted =
            m_exportManager->isCancelRequested() && m_exportManager->isCompleted();
        ASystem *system = ASystem::instance();
        if (!cancelledButCompleted && system) {
            if (m_exportManager->isCompleted())
                system->showSuccess(m_exportManager->getMessage());
            else
                system->showAlert(m_exportManager->getMessage());
        }
        m_exportManager->reset();
        return;
    }
    if (view) {
        if (m_exportManager->isCancelRequested())
            view->showExportProgress(
                QStringLiteral("Please wait; cancelling the audiogroup export"), false, -1, 0);
        else
            view->showExportProgress(QStringLiteral("Please wait; exporting the audiogroup"), true,
                                     m_exportManager->getProgressValue(),
                                     m_exportManager->getProgressTotal());
    }
    m_exportManager->process(0, &m_dataModel);
}

// Runs once the backup timeout has passed and no report task is queued; the timer restarts on
// every path past that test, so a failed or empty check also waits a full timeout. Nothing is
// backed up unless there are at least two programs and the stored span exceeds kBackupAgeMs.
void AgController::backupCheck()
{
    if (m_backupTimer.elapsed() < m_backupCheckTimeoutMs || m_reportTasks->hasTasks())
        return;
    int code = 0;
    const qint64 oldest = m_dataModel.getMinTimestamp(0, &code);
    qint64 newest = -1;
    std::vector<Program> programs;
    if (code == 0)
        newest = m_dataModel.getMaxTimestamp(0, &code);
    if (code == 0)
        programs = m_dataModel.getPrograms(&code);
    if (code != 0 || programs.size() <= 1 || newest - oldest <= kBackupAgeMs) {
        m_backupTimer.restart();
        return;
    }
    const qint64 limit = newest - kBackupAgeMs;
    std::vector<Program> backups;
    // The last program is never backed up, and the scan stops at the first program ending at or
    // after the limit; programs with missing or reversed bounds are skipped and logged.
    for (size_t i = 0; i + 1 < programs.size(); ++i) {
        const Program &program = programs[i];
        if (program.getEnd() >= limit)
            break;
        if (program.getStart() > 0 && program.getEnd() > 0 &&
            program.getStart() <= program.getEnd())
            backups.push_back(program);
        else
            KIV_LOG(1, "AgController[%s][%s] could not backgup program with id %lld\n",
                    instrumentName(), sourceName(), static_cast<long long>(program.getProgramId()));
    }
    if (!backups.empty()) {
        InstrumentManager *manager = instrumentManager();
        AAudioGroup *audioGroup =
            manager ? manager->findAudioGroup(m_instrumentConfig.getName(), m_agConfig.getName())
                    : nullptr;
        AAgViewController *view = audioGroup ? audioGroup->getAgViewController() : nullptr;
        // The view's program data is reset before the backup and the wait notice hidden after it,
        // both only when a view exists.
        if (view) {
            view->showPleaseWait(QStringLiteral("Backing up old data. Please wait..."));
            view->resetProgramData();
        }
        m_dataModel.backupPrograms(backups, &code);
        if (view)
            view->hidePleaseWait();
    }
    m_backupTimer.restart();
}

// Deletes the file of an imported audiogroup only when deletion on close was requested, and only
// if no audiogroup in the current system configuration maps to the same path; a failed delete is
// logged.
void AgController::deleteImportedDb()
{
    if (!m_agConfig.getImported() || !m_deleteImportedDbOnClose.load())
        return;
    const QString path = getAgDbFilePath(m_instrumentConfig.getName(), m_agConfig.getName());
    // Another configured audiogroup may map to the same file (names that sanitise alike).
    const QList<InstrumentConfig> instruments = currentSystemConfig().getInstruments();
    for (const InstrumentConfig &instrument : instruments) {
        for (const AgConfig &agConfig : instrument.getAgConfigs()) {
            if (getAgDbFilePath(instrument.getName(), agConfig.getName()) == path)
                return;
        }
    }
    if (!removeDatabaseFiles(path))
        KIV_LOG(2, "AgController[%s][%s] could not delete imported db file\n", instrumentName(),
                sourceName());
}
