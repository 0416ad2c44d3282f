#include "KivProgram.h"

#include "DataFolderWatch.h"
#include "DisplayLoss.h"
#include "InstanceLock.h"
#include "PlatformArguments.h"
#include "StopSignals.h"
#include "System.h"

#include <ClosingPleaseWaitDialog.h>
#include <CrashDump.h>
#include <FatalErrorBox.h>
#include <GUIFactory.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SQLiteAgDataModel.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Whether a refused start can show its message in a window: not on a platform without
// windows, nor where no display is named at all.
bool mayShowWindows(const PlatformArguments &arguments)
{
    return arguments.drawsOnDisplay() &&
           (arguments.platformNamed() || !arguments.displayName().isEmpty() ||
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

// The second program on a data folder says so and ends before it touches anything there.
int refuseSecondStart(int argc, char **argv, const QString &folder, qint64 holderPid)
{
    QString text = QStringLiteral("KIV is already running on the data folder %1")
                       .arg(QDir::toNativeSeparators(folder));
    if (holderPid > 0)
        text += QStringLiteral(" (process %1)").arg(holderPid);
    text += QStringLiteral(".\nOnly one KIV can log into a data folder; this start ends.");
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
    PlatformArguments arguments(argc, argv);
    if (mayShowWindows(arguments)) {
        // A display that cannot be reached leaves the application without windows, and
        // then no box is shown.
        QApplication app(arguments.count(), arguments.values());
        arguments.restoreEnvironment();
        if (!arguments.displayUnreachable())
            QMessageBox::warning(nullptr, QStringLiteral("KIV"), text);
    }
    return kAlreadyRunningExitCode;
}

// A start whose display cannot be reached says so in words of its own and ends.
int refuseStartWithoutDisplay(const PlatformArguments &arguments)
{
    const QString display = arguments.displayName();
    const QString text =
        display.isEmpty()
            ? QStringLiteral("KIV cannot start: no display is set (DISPLAY is empty). Start it "
                             "on a desktop, or set DISPLAY to a display that runs.")
            : QStringLiteral("KIV cannot start: the display %1 cannot be reached. Start it on a "
                             "desktop, or set DISPLAY to a display that runs.")
                  .arg(display);
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
    return kNoDisplayExitCode;
}

// From the application object to the end of its event loop; the program's status.
int runSystem(System &system, QApplication &app, const InstanceLock &lock,
              InstanceLock::Result locked, DataFolderWatch &folderWatch, const ProgramHooks &hooks)
{
    // Only the closing sequence ends the program, never a closed window.
    app.setQuitOnLastWindowClosed(false);
    installFatalErrorBox();
    GUIFactory::getInstance()->init();
    // A signal closes as "Quit" does, also during the start-up, but asks nobody: nobody
    // may be there to answer. The close itself runs on this thread, from its event loop.
    StopSignals::install([&app, &system] {
        QMetaObject::invokeMethod(
            &app, [&system] { system.closeWithoutAsking(); }, Qt::QueuedConnection);
    });
    DisplayLoss::Hooks displayLoss;
    displayLoss.close = [&system] { system.closeWithoutAsking(); };
    displayLoss.waitClosed = [&system](int timeoutMs) {
        return system.waitForWorkersStopped(timeoutMs);
    };
    displayLoss.closeTimeoutMs = ClosingPleaseWaitDialog::kCloseTimeoutMs;
    DisplayLoss::install(std::move(displayLoss));
    if (locked == InstanceLock::Acquired)
        system.getSystemController()->setDataFolderWatch(&folderWatch);
    system.start();
    if (locked == InstanceLock::Unavailable)
        KIV_LOG(2,
                "Cannot lock the data folder with %s (%s); a second program on it would "
                "not be refused\n",
                qUtf8Printable(lock.path()), qUtf8Printable(lock.problem()));
    if (!lock.keyProblem().isEmpty())
        KIV_LOG(2,
                "Cannot lock the data folder's path with %s (%s); a second program started "
                "while the folder is removed would not be refused\n",
                qUtf8Printable(lock.keyName()), qUtf8Printable(lock.keyProblem()));
    if (hooks.started)
        hooks.started(system);
    app.exec(); // its code is not the program's status
    DisplayLoss::uninstall();
    StopSignals::uninstall();
    const int status = system.exitStatus();
    if (hooks.finished)
        hooks.finished(system);
    return status;
}

} // namespace

int runProgram(int argc, char **argv, const ProgramHooks &hooks)
{
    // Before anything is written into the folder: the log, a crash dump, a database.
    InstanceLock lock;
    const QString folder = getDataFolderPath();
    const InstanceLock::Result locked = lock.acquire(folder);
    if (locked == InstanceLock::HeldByAnother)
        return refuseSecondStart(argc, argv, folder, lock.holderPid());

    DataFolderWatch folderWatch(lock, folder);
    if (locked == InstanceLock::Acquired)
        SQLiteAgDataModel::setFolderMadeAgainHook(
            [&folderWatch] { folderWatch.folderMadeAgain(); });

    installCrashDumpHandlers();

    auto system = std::make_unique<System>();
    ASystem::setInstance(system.get());
    GUIFactory::getInstance();

    int status = 0;
    bool noDisplay = false;
    {
        PlatformArguments arguments(argc, argv);
        QApplication app(arguments.count(), arguments.values());
        arguments.restoreEnvironment();
        noDisplay = arguments.displayUnreachable();
        status = noDisplay ? refuseStartWithoutDisplay(arguments)
                           : runSystem(*system, app, lock, locked, folderWatch, hooks);
        ASystem::setInstance(nullptr);
        system.reset();
    }
    SQLiteAgDataModel::setFolderMadeAgainHook({});
    // Nothing was written into a folder made for this start.
    if (noDisplay)
        lock.giveUp();
    return status;
}
