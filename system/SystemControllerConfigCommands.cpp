// The system controller's commands that queue configuration operations or answer them,
// and the report, import and hijack hand-offs.
#include "SystemController.h"

#include "HijackPermissionCommandParameter.h"
#include "ReplyHijackPermissionCommandParameter.h"

#include <ASystem.h>
#include <AcquisitionStartCommandParameter.h>
#include <AddInstrumentCommandParameter.h>
#include <AgLoggingChangeParameter.h>
#include <Command.h>
#include <ConfigChangeCommandParameter.h>
#include <DBImportCancelCommandParameter.h>
#include <DBImportRequestCommandParameter.h>
#include <DBImportStatusReplyCommandParameter.h>
#include <DeviceNetworkInterfaceReply.h>
#include <GenerateManualReportFinishCommandParameter.h>
#include <GenerateReportViewController.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <RemoveAudiogroupCommandParameter.h>
#include <StartGenerateManualReportCommandParameter.h>
#include <SystemCommand.h>

#include <type_traits>

namespace {

// Does nothing when ASystem has no instance, so handlers can call it without checking first.
void showAlert(const QString &text)
{
    if (ASystem *system = ASystem::instance())
        system->showAlert(text);
}

// Null when there is no system or it has no report controller; each caller here tests for null
// before use.
GenerateReportViewController *reportController()
{
    ASystem *system = ASystem::instance();
    return system ? system->getGenerateReportViewController() : nullptr;
}

// Null with no system, or before the control thread's init has set the manager. In that case the
// hijack handlers skip the manager call.
InstrumentManager *instrumentManager()
{
    ASystem *system = ASystem::instance();
    return system ? system->getInstrumentManager() : nullptr;
}

using Handler = int (*)(SystemController &system, Command *command);

// A command without a payload: the configuration controller's operation.
template <void (ConfigController::*Operation)()> int run(SystemController &system, Command *)
{
    (system.getConfigController().*Operation)();
    // Payload-less commands always return 0, so handleCommand never logs them as failed, whatever
    // the operation does.
    return 0;
}

// Declared but never defined, because it is only used inside decltype and so is never called. It
// reads the parameter type out of a handler's signature: for changeInstrumentConfig, which takes
// ConfigChangeCommandParameter &, it yields ConfigChangeCommandParameter *.
template <typename Parameter> Parameter *payloadOf(int (*)(SystemController &, Parameter &));

// A command whose payload must be of the class that its handler takes; a missing or wrong
// payload is -1.
template <auto Handle> int withPayload(SystemController &system, Command *command)
{
    using Parameter = std::remove_pointer_t<decltype(payloadOf(Handle))>;
    // With a null parameter the handler is not called. The -1 returns through
    // dispatchConfigCommand to handleCommand, which logs it as a failed command.
    auto *parameter = command->parameterAs<Parameter>();
    return parameter ? Handle(system, *parameter) : -1;
}

int changeInstrumentConfig(SystemController &system, ConfigChangeCommandParameter &parameter)
{
    // Reached only with a non-null payload, which withPayload passes in by reference.
    system.getConfigController().requestChangeConfig(parameter.getInstrumentConfig());
    return 0;
}

int addDeviceReply(SystemController &system, DeviceNetworkInterfaceReply &reply)
{
    // The text stays the command's; it is read during the call only.
    system.getConfigController().onNetworkReply(reply.getNetworkError(), reply.getRequestId(),
                                                reply.getReplyData());
    return 0;
}

int submitAddInstrument(SystemController &system, AddInstrumentCommandParameter &parameter)
{
    system.getConfigController().submitAddInstrument(parameter.getAddress(),
                                                     parameter.getPassword());
    return 0;
}

// While the report controller is busy, the deletion is not queued at all and only an alert is
// shown. It returns 0 either way, so the refusal is not logged as a failure.
int removeAudiogroups(SystemController &system, RemoveAudiogroupCommandParameter &parameter)
{
    GenerateReportViewController *reports = reportController();
    if (reports && reports->isBusy())
        showAlert(QStringLiteral("Could not delete audiogroups; report generation in progress."));
    else
        system.getConfigController().requestDeleteAudiogroups(parameter.getSelection());
    return 0;
}

int enableAgLogging(SystemController &system, AgLoggingChangeParameter &parameter)
{
    system.getConfigController().requestEnableAgLogging(parameter.getInstrumentName(),
                                                        parameter.getAgName());
    return 0;
}

int disableAgLogging(SystemController &system, AgLoggingChangeParameter &parameter)
{
    system.getConfigController().requestDisableAgLogging(parameter.getInstrumentName(),
                                                         parameter.getAgName());
    return 0;
}

int startAcquisition(SystemController &system, AcquisitionStartCommandParameter &parameter)
{
    system.getConfigController().requestStartAgAcquisition(parameter.getInstrumentName(),
                                                           parameter.getAgName());
    return 0;
}

// The checks run in order. A busy report controller drops the request silently. A pending delete
// operation, or an empty selection, shows an alert instead. Otherwise monitoring starts. With no
// report controller and neither alert case, nothing happens. Together with removeAudiogroups, this
// keeps a deletion and a report run from starting while the other is under way.
int startGenerateManualReport(SystemController &system,
                              StartGenerateManualReportCommandParameter &parameter)
{
    GenerateReportViewController *reports = reportController();
    if (reports && reports->isBusy())
        return 0;
    if (system.getConfigController().hasOperationOfType(ConfigController::DeleteAudiogroups))
        showAlert(
            QStringLiteral("Could not generate reports; delete audiogroup operation pending."));
    else if (parameter.getReports().isEmpty())
        showAlert(QStringLiteral("Could not generate reports; no audiogroups selected."));
    else if (reports)
        reports->startMonitoring(parameter.getReports(), parameter.getDuration());
    return 0;
}

// The controller argument is unused. It is there only so the function fits the Handler signature
// that withPayload and the table need.
int manualReportFinished(SystemController &, GenerateManualReportFinishCommandParameter &parameter)
{
    if (GenerateReportViewController *reports = reportController())
        reports->onReportTaskFinished(parameter.getNameKey(), parameter.isConverted(),
                                      parameter.isFailed(), parameter.getMessage());
    return 0;
}

int requestDbImport(SystemController &system, DBImportRequestCommandParameter &parameter)
{
    // Nothing below the data folder is imported (a live database, the configuration),
    // except the backups, which the backup manager offers for import.
    const QString path = parameter.getFilePath();
    // Take a path inside the log backup folder: the first test is false, and the second is false
    // because isInLogBackupFolder holds, so the import goes ahead. A file lying directly in the
    // data folder is refused by the first test alone, whatever folder rule applies below it.
    if (isDirectlyInDataFolder(path) || (isInDataFolderTree(path) && !isInLogBackupFolder(path))) {
        showAlert(QStringLiteral(
            "Import operation is not allowed for files from KIV's data folder. Please move "
            "the file you wish to import to another folder and try again."));
        // The -1 makes handleCommand log a failure on top of the alert the user already sees.
        return -1;
    }
    system.getConfigController().requestDBImport(path, parameter.getNameSuffixFlag(),
                                                 parameter.getNameSuffix());
    return 0;
}

int cancelDbImport(SystemController &system, DBImportCancelCommandParameter &parameter)
{
    system.getConfigController().cancelDBImport(parameter.getCancelKey());
    return 0;
}

int replyDbImportStatus(SystemController &system, DBImportStatusReplyCommandParameter &parameter)
{
    system.getConfigController().setDBImportStatus(parameter.isCompleted(), parameter.isFailed(),
                                                   parameter.getMessage(), parameter.getProgress(),
                                                   parameter.getTotal());
    return 0;
}

int requestHijackPermission(SystemController &system, HijackPermissionCommandParameter &parameter)
{
    // A request that cannot be held releases its meter at once, told apart from a denial:
    // nobody was asked.
    if (system.getHijackPermissionManager().addRequest(parameter.getInstrumentName()) != 0) {
        // With no instrument manager, an unheld request is dropped and nobody is told.
        if (InstrumentManager *manager = instrumentManager())
            manager->hijackRequestNotHeld(parameter.getInstrumentName());
    }
    return 0;
}

int allowHijack(SystemController &system, ReplyHijackPermissionCommandParameter &parameter)
{
    // A non-zero answerRequest result is returned for handleCommand to log, and the manager is not
    // told to hand the meter over.
    const int result = system.getHijackPermissionManager().answerRequest(parameter.getRequestId());
    if (result != 0)
        return result;
    // Allowed: the device goes on and takes the meter over.
    if (InstrumentManager *manager = instrumentManager())
        manager->allowHijackRequest(parameter.getInstrumentName());
    return 0;
}

// A denial is not passed to the instrument manager. Instead, the instrument name goes to the
// configuration controller's requestHijackUncheck, once answerRequest has accepted the id.
int denyHijack(SystemController &system, ReplyHijackPermissionCommandParameter &parameter)
{
    const int result = system.getHijackPermissionManager().answerRequest(parameter.getRequestId());
    if (result != 0)
        return result;
    system.getConfigController().requestHijackUncheck(parameter.getInstrumentName());
    return 0;
}

// Holds a plain function pointer, not a std::function, so the table below is a constant array with
// no run-time set-up.
struct ConfigCommand
{
    SystemCommand::Type type;
    Handler handle;
};

// One row a command: its type and its handler.
const ConfigCommand kConfigCommands[] = {
    {SystemCommand::ChangeInstrumentConfig, withPayload<changeInstrumentConfig>},
    {SystemCommand::AddDeviceReply, withPayload<addDeviceReply>},
    {SystemCommand::StartAddInstrument, run<&ConfigController::requestAddInstrument>},
    {SystemCommand::SubmitAddInstrument, withPayload<submitAddInstrument>},
    {SystemCommand::CancelAddInstrument, run<&ConfigController::cancelAddInstrument>},
    {SystemCommand::RemoveAudiogroups, withPayload<removeAudiogroups>},
    {SystemCommand::OpenSettings, run<&ConfigController::requestSettings>},
    {SystemCommand::CancelSettings, run<&ConfigController::cancelSettings>},
    {SystemCommand::SaveSettings, run<&ConfigController::saveSettings>},
    {SystemCommand::ConfirmDeleteAudiogroups, run<&ConfigController::confirmOperation>},
    {SystemCommand::CancelDeleteAudiogroups, run<&ConfigController::refuseOperation>},
    {SystemCommand::StartManualAcquisition, run<&ConfigController::requestStartManualAcquisition>},
    {SystemCommand::StopManualAcquisition, run<&ConfigController::requestStopManualAcquisition>},
    {SystemCommand::StartAutoAcquisition, run<&ConfigController::requestStartAutoAcquisition>},
    {SystemCommand::StopAutoAcquisition, run<&ConfigController::requestStopAutoAcquisition>},
    {SystemCommand::EnableAgLogging, withPayload<enableAgLogging>},
    {SystemCommand::DisableAgLogging, withPayload<disableAgLogging>},
    {SystemCommand::StartAcquisition, withPayload<startAcquisition>},
    {SystemCommand::StartGenerateManualReport, withPayload<startGenerateManualReport>},
    {SystemCommand::ManualReportFinished, withPayload<manualReportFinished>},
    {SystemCommand::RequestDbImport, withPayload<requestDbImport>},
    {SystemCommand::CancelDbImport, withPayload<cancelDbImport>},
    {SystemCommand::ReplyDbImportStatus, withPayload<replyDbImportStatus>},
    {SystemCommand::RequestHijackPermission, withPayload<requestHijackPermission>},
    {SystemCommand::AllowHijack, withPayload<allowHijack>},
    {SystemCommand::DenyHijack, withPayload<denyHijack>},
};

} // namespace

// A linear search in which the first matching row wins. A type with no row returns 0 and is
// dropped without a log line. Types that SystemCommand does not know at all have already been
// turned away by handleCommand.
int SystemController::dispatchConfigCommand(Command *command)
{
    const int type = command->getType();
    for (const ConfigCommand &row : kConfigCommands) {
        if (row.type == type)
            return row.handle(*this, command);
    }
    return 0;
}
