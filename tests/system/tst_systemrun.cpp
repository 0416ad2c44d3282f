/*
 * Runs the whole program in a child process under several scenarios and checks what the child
 * prints on standard output and the log file it leaves behind. The parent test writes a config
 * into the data folder and starts the child through KivTest::runChild. It then looks for expected
 * "name 0/1" lines among the child's output. childRunner receives the scenario name and installs
 * ProgramHooks: the started hook polls the GUI on a timer and closes the program through ASystem,
 * and the finished hook prints each part's state after the loop ends. A second test damages the
 * config file and checks that the single alert names a set-aside copy holding the damaged bytes.
 */
#include <KivTest.h>

#include <ASplashScreen.h>
#include <ASystemView.h>
#include <AlertManager.h>
#include <BackupController.h>
#include <ClosingPleaseWaitDialog.h>
#include <KIVAlertBox.h>
#include <KivConstants.h>
#include <KivProgram.h>
#include <KivUtils.h>
#include <NUVNetworkAccessManager.h>
#include <SMTPManager.h>
#include <SMTPTestController.h>
#include <System.h>
#include <SystemConfigXml.h>
#include <SystemJanitor.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    // Flushing after each line means the lines printed so far reach the parent even if the child
    // ends abnormally later.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString flag(bool value)
{
    // Booleans are printed as "1" or "0", the form the parent's expected lines use, e.g.
    // "splash-hidden 1".
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Reports the text of the first alert box shown, then closes.
int reportAlertAndClose(int argc, char **argv)
{
    ProgramHooks hooks;
    hooks.started = [](System &) {
        // The start hook only arms a 50 ms poll, because the alert box appears later, from the
        // event loop. The timer is parented to the application, so it lives as long as the loop.
        auto *poll = new QTimer(QCoreApplication::instance());
        QElapsedTimer waited;
        waited.start();
        // The QElapsedTimer is copied into the lambda once, so every tick measures time since the
        // hook ran, not since the previous tick.
        QObject::connect(poll, &QTimer::timeout, [poll, waited] {
            bool shown = false;
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows) {
                auto *box = qobject_cast<KIVAlertBox *>(window);
                // Only visible KIVAlertBox top-level windows count; other windows and hidden boxes
                // are skipped.
                if (!box || !box->isVisible())
                    continue;
                const auto *label = box->findChild<QLabel *>(QStringLiteral("alertTextLabel"));
                // simplified() turns the label's line breaks into single spaces, so the parent can
                // match one line. A box without that label still prints "alert " with empty text.
                say(QStringLiteral("alert %1").arg(label ? label->text().simplified() : QString()));
                shown = true;
            }
            // The program closes after the first tick that saw a box, or after 20 s with none.
            // That stays well inside the parent's 45 s bound, and with no box the parent finds
            // zero "alert" lines.
            if (shown || waited.elapsed() > 20000) {
                poll->stop();
                ASystem::instance()->close();
            }
        });
        poll->start(50);
    };
    return runProgram(argc, argv, hooks);
}

// The whole program in this process: it closes itself through the system front and
// reports what it saw on standard output.
int childRunner(const QString &scenario, int argc, char **argv)
{
    // The alert scenario uses its own hooks and prints no finished report.
    if (scenario == QLatin1String("alert"))
        return reportAlertAndClose(argc, argv);
    ProgramHooks hooks;
    if (scenario == QLatin1String("quit-at-once")) {
        hooks.started = [](System &system) {
            say(QStringLiteral("closing-dialog-hidden %1")
                    .arg(flag(!system.getClosingDialog()->isVisible())));
            // The close is queued with a zero-delay timer, so it runs from the event loop after
            // the start hook has returned, not inside the hook.
            QTimer::singleShot(0, [] { ASystem::instance()->close(); });
        };
    } else {
        // Each look waits for what it checks, up to a bound far beyond any machine's pace, and
        // reports what it then sees; the program runs for at least 2.5 s.
        hooks.started = [](System &system) {
            say(QStringLiteral("closing-dialog-hidden %1")
                    .arg(flag(!system.getClosingDialog()->isVisible())));
            auto *poll = new QTimer(QCoreApplication::instance());
            QElapsedTimer running;
            running.start();
            // The lambda is not mutable, so its by-value captures cannot change between ticks. A
            // shared int carries the step from one tick to the next.
            auto step = std::make_shared<int>(0);
            QObject::connect(poll, &QTimer::timeout, [poll, running, step, &system] {
                constexpr qint64 kBoundMs = 60000;
                // Each step's bound is counted from the start and grows by 60 s per step. Step 0
                // gives up after 60 s and step 1 after 120 s, so each look gets its own 60 s.
                const bool late = running.elapsed() > kBoundMs * (*step + 1);
                const bool shown = system.getSystemViewController()->getView()->isVisible();
                const bool splash = system.getSplashScreen()->isVisible();
                const bool timer = system.getSystemViewController()->isUpdateTimerActive();
                // Step 0 waits until the main view is visible, the splash is gone and the update
                // timer runs. When late, it prints what it sees anyway, so the parent's check
                // fails with the report attached rather than timing out. It then opens About,
                // which step 1 expects to show the splash again.
                if (*step == 0 && ((shown && !splash && timer) || late)) {
                    say(QStringLiteral("main-window-shown %1").arg(flag(shown)));
                    say(QStringLiteral("splash-hidden-after-start %1").arg(flag(!splash)));
                    say(QStringLiteral("status-timer %1").arg(flag(timer)));
                    ASystem::instance()->showAboutWindow();
                    *step = 1;
                } else if (*step == 1 && (splash || late)) {
                    say(QStringLiteral("about-shows-splash %1").arg(flag(splash)));
                    *step = 2;
                } else if (*step == 2 && running.elapsed() >= 2500) {
                    poll->stop();
                    ASystem::instance()->close();
                }
            });
            poll->start(50);
        };
    }
    // The finished hook runs after the program's loop has ended. Each line states whether one part
    // is stopped, finished or hidden, as read from the System the hook receives.
    hooks.finished = [](System &system) {
        // The controller's state number is printed as it is; the parent expects 3.
        say(QStringLiteral("controller-state %1").arg(system.getSystemController()->getState()));
        say(QStringLiteral("controller-finished %1")
                .arg(flag(system.getSystemController()->isFinished())));
        say(QStringLiteral("network-finished %1")
                .arg(flag(!system.getNetworkAccessManager()->isRunning())));
        say(QStringLiteral("janitor-finished %1")
                .arg(flag(!system.getSystemJanitor()->isRunning())));
        say(QStringLiteral("alerts-stopped %1").arg(flag(system.getAlertManager()->isStopped())));
        say(QStringLiteral("smtp-stopped %1")
                .arg(flag(system.getSMTPManager()->areControllersStopped())));
        say(QStringLiteral("smtp-test-stopped %1")
                .arg(flag(system.getSMTPTestController()->isStopped())));
        say(QStringLiteral("backup-stopped %1")
                .arg(flag(system.getBackupController()->isStopped())));
        say(QStringLiteral("splash-hidden %1").arg(flag(!system.getSplashScreen()->isVisible())));
        say(QStringLiteral("main-window-hidden %1")
                .arg(flag(!system.getSystemViewController()->getView()->isVisible())));
        // The parent saved manual acquisition as on. It expects this line to read 1 only when auto
        // start was set, so a run without auto start must end with manual acquisition off.
        say(QStringLiteral("manual-acquisition %1")
                .arg(flag(system.getSystemConfig().getManualAcquisitionOn())));
    };
    return runProgram(argc, argv, hooks);
}

QStringList logEntries()
{
    // Only message lines are kept: those starting with ": ", with the prefix removed. A log that
    // cannot be opened gives an empty list.
    QFile file(getDataFolderFilePath(QStringLiteral("log.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String(": ")))
            messages.append(line.mid(2));
    }
    return messages;
}

} // namespace

class TestSystemRun : public QObject
{
    Q_OBJECT
private slots:
    void runsAndClosesInOrder_data();
    void runsAndClosesInOrder();
    void damagedConfigIsSetAsideAndTold();
};

void TestSystemRun::runsAndClosesInOrder_data()
{
    // Each row fixes the child's scenario and the auto-start setting saved into the config before
    // the child starts.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("autoStart");

    // "run" is tried with auto start on and off; "quit-at-once" closes straight after start.
    QTest::newRow("run a while") << "run" << true;
    QTest::newRow("run without auto start") << "run" << false;
    QTest::newRow("quit at once") << "quit-at-once" << true;
}

void TestSystemRun::runsAndClosesInOrder()
{
    QFETCH(QString, scenario);
    QFETCH(bool, autoStart);

    // A fresh start empties what an earlier run left.
    QVERIFY(createDataFolder());
    {
        QFile stale(getDataFolderFilePath(QStringLiteral("log.txt")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale entry\n");
    }
    // The config is saved as _config.xml in the data folder, where the child reads its auto-start
    // and manual-acquisition settings at start.
    SystemConfig config;
    config.setAutoStartLogging(autoStart);
    config.setManualAcquisitionOn(true);
    QCOMPARE(saveSystemConfigToFile(config, QStringLiteral("_config.xml")), 0);

    // The bound is 180 s because the run scenario's looks may wait up to 120 s, plus the time to
    // start and shut down.
    const KivTest::ChildResult child = KivTest::runChild(scenario, 180000);
    // A hang, crash or non-zero exit fails here, and the child result is passed along for the
    // report.
    KIV_VERIFY_CHILD(child.finished && child.exitStatus == QProcess::NormalExit &&
                         child.exitCode == 0,
                     child);

    const QStringList report = QString::fromUtf8(child.out).split(QLatin1Char('\n'));
    // Lines are matched by presence, not position, so the order in which the hooks print is not
    // checked.
    QStringList expected{"closing-dialog-hidden 1", "controller-state 3",  "controller-finished 1",
                         "network-finished 1",      "janitor-finished 1",  "alerts-stopped 1",
                         "smtp-stopped 1",          "smtp-test-stopped 1", "backup-stopped 1",
                         "splash-hidden 1",         "main-window-hidden 1"};
    expected << QStringLiteral("manual-acquisition %1").arg(autoStart ? 1 : 0);
    // Only the "run" scenario makes the looks that print these four lines.
    if (scenario == QLatin1String("run"))
        expected << "main-window-shown 1"
                 << "splash-hidden-after-start 1"
                 << "status-timer 1"
                 << "about-shows-splash 1";
    // A missing line fails with the child's whole output attached.
    for (const QString &line : expected)
        QVERIFY2(report.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") +
                                                   QString::fromUtf8(child.out)));

    const QStringList log = logEntries();
    QVERIFY(!log.contains(QStringLiteral("stale entry")));
    // The messages must appear in this order, with other messages allowed between them. The build
    // string is the one of this test's own build.
    const QStringList order{"Set LogLevel to 4",
                            KivConstants::buildString(),
                            "InstrumentManager initialized",
                            "GUI initialized",
                            "InstrumentManager async unpause",
                            "SystemController initialization complete",
                            "SystemController loop running",
                            "SystemController loop ended"};
    int at = -1;
    for (const QString &line : order) {
        // Each search starts one past the previous match, so one log line cannot satisfy two
        // entries. If the previous entry was found at 3, the next must be at 4 or later. indexOf
        // returns -1 when the message is absent, which fails found > at.
        const int found = log.indexOf(line, at + 1);
        QVERIFY2(found > at, qPrintable(line + QStringLiteral(" not in order in:\n") +
                                        log.join(QLatin1Char('\n'))));
        at = found;
    }
    // Reached only after the loop found every entry, so the log is not empty here. The log-level
    // message must be the very first one.
    QCOMPARE(log.first(), QStringLiteral("Set LogLevel to 4"));
    QVERIFY(!log.contains(QStringLiteral("CRITICAL INIT FAILURE")));
}

void TestSystemRun::damagedConfigIsSetAsideAndTold()
{
    // Starting from an empty data folder makes the count of .bad copies below start at zero.
    QDir(getDataFolderPath()).removeRecursively();
    QVERIFY(createDataFolder());
    const QString path = getDataFolderFilePath(QStringLiteral("_config.xml"));
    // Two starts. Each should set aside one more copy, so after start n exactly n copies must
    // exist.
    for (int start = 1; start <= 2; ++start) {
        // Unclosed XML with the start's number appended, so the two damaged files differ and each
        // copy can be matched against its own bytes.
        const QByteArray damaged = "<SystemConfig><Instruments>" + QByteArray::number(start);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();

        // 45 s for the child, beyond its own 20 s wait for an alert.
        const KivTest::ChildResult child = KivTest::runChild(QStringLiteral("alert"), 45000);
        KIV_VERIFY_CHILD(child.finished && child.exitCode == 0, child);
        // filter keeps every report line containing "alert "; exactly one box must have been seen.
        const QStringList alerts =
            QString::fromUtf8(child.out).split(QLatin1Char('\n')).filter(QStringLiteral("alert "));
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts.first().contains(QStringLiteral("could not be read")),
                 qPrintable(alerts.first()));

        // Copies are found by the pattern _config.xml.*.bad and sorted by name.
        const QStringList kept = QDir(getDataFolderPath())
                                     .entryList({QStringLiteral("_config.xml.*.bad")},
                                                QDir::Files, QDir::Name);
        QCOMPARE(kept.size(), start);
        // The box names the copy; its path may break after a separator.
        QString said = alerts.first();
        // Every U+200B is dropped from the box's text. What follows "is kept as " is then taken as
        // the copy's full path.
        const QString copy = said.remove(QChar(0x200B)).section(QStringLiteral("is kept as "), 1);
        // The path the box gives must name one of the copies found on disk.
        QVERIFY2(kept.contains(QFileInfo(copy).fileName()), qPrintable(said));
        QFile keptFile(copy);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        // The copy holds the damaged bytes exactly as they were written.
        QCOMPARE(keptFile.readAll(), damaged);
        // Set aside by the start, not removed while in use: nothing is written in its place.
        QVERIFY(!QFile::exists(path));
    }

    // A refused port is told, and stays in the file rather than the stand-in the program
    // used meanwhile: the next start must not log to a port nobody chose.
    InstrumentConfig instrument(QStringLiteral("Meter"));
    // One instrument with one audiogroup, given a port number outside the valid range.
    instrument.setAgConfigs({AgConfig(QStringLiteral("P1"))});
    instrument.setIpAdr(QStringLiteral("http://127.0.0.1"));
    // 99999 is above 65535, the largest TCP port number.
    instrument.setPort(QStringLiteral("99999"));
    SystemConfig config;
    config.setInstruments({instrument});
    QCOMPARE(saveSystemConfigToFile(config, QStringLiteral("_config.xml")), 0);
    // Here only the child's finishing is required; its exit code is not checked.
    const KivTest::ChildResult child = KivTest::runChild(QStringLiteral("alert"), 45000);
    KIV_VERIFY_CHILD(child.finished, child);
    // The refused value must appear somewhere in what the child printed, that is, in the alert's
    // text.
    QVERIFY2(child.out.contains("99999"), child.out.constData());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After the run, the file still holds the port exactly as it was written.
    QVERIFY(file.readAll().contains("<Port>99999</Port>"));
}

// Builds the test's main around a QApplication. childRunner is handed over as the function that
// receives a scenario name, the one runChild passes.
KIV_TEST_MAIN_WITH(TestSystemRun, QApplication, childRunner)
#include "tst_systemrun.moc"
