// The settings dialog's save path and a meter's changed configuration, against the running
// system with a meter simulator on port 80.
#include "SystemHarness.h"

#include <KivTest.h>

#include <ASystemView.h>
#include <KivUtils.h>
#include <SettingsViewController.h>
#include <SystemViewController.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <atomic>

namespace {

const QString kStudio = QStringLiteral("Studio");
const QString kP1 = QStringLiteral("P1");
const QString kP2 = QStringLiteral("P2");
const QString kLastChange = QStringLiteral("12/03/2024 09:41");

QList<qint64> stamps(const QString &group)
{
    return storedTimestamps(getAgDbFilePath(kStudio, group));
}

double truePeak(const SystemConfig &config)
{
    return config.getAgConfig(kStudio, kP1).getTPUpperThreshold();
}

} // namespace

class TestSettingsOps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesOnlyValidatedAndStoredSettings();
    void mergesMeterConfigurationWhileLogging();
    void quitAsksWhileAChangeIsNotSaved_data();
    void quitAsksWhileAChangeIsNotSaved();

private:
    SystemConfig studioConfig() const;
    // The dialog's edit of P1's true-peak threshold, as its audiogroup page hands it over.
    void editTruePeak(double value);

    SystemHarness m_harness;
    std::unique_ptr<SimulatedMeter> m_meter;
};

void TestSettingsOps::initTestCase()
{
    if (!SimulatedMeter::canListenOnPort80())
        QSKIP("the meter cannot listen on port 80: not root, and not in a private network "
              "namespace (cmake/run-netns.sh)");
    SystemHarness::initGui();
}

void TestSettingsOps::init()
{
    m_meter = std::make_unique<SimulatedMeter>(0);
    (*m_meter)->setInstrumentName(kStudio);
    (*m_meter)->setPassword(QStringLiteral("pw"));
    (*m_meter)->setAudioGroupNames({kP1, kP2});
    QVERIFY2(m_meter->listen(), qPrintable((*m_meter)->errorString()));
}

void TestSettingsOps::cleanup()
{
    // A failed test may leave the file blocked.
    QDir(getDataFolderFilePath(QStringLiteral("_config.xml"))).removeRecursively();
    QVERIFY(m_harness.stop());
    m_meter.reset();
}

SystemConfig TestSettingsOps::studioConfig() const
{
    SystemConfig config;
    config.setAcquisitionTimeout(2000);
    InstrumentConfig studio(kStudio);
    studio.setIpAdr(QStringLiteral("http://") + m_meter->address());
    studio.setPass(QStringLiteral("pw"));
    studio.setConfigurationID((*m_meter)->configurationId());
    studio.setLastConfigurationChange(kLastChange);
    QList<AgConfig> groups;
    for (const QString &name : {kP1, kP2}) {
        AgConfig group;
        group.setName(name);
        groups.append(group);
    }
    studio.setAgConfigs(groups);
    config.setInstruments({studio});
    return config;
}

void TestSettingsOps::editTruePeak(double value)
{
    SettingsViewController *settings = m_harness.system()->getSettingsViewController();
    AgConfig group = settings->getSystemConfig().getAgConfig(kStudio, kP1);
    group.setTPUpperThreshold(value);
    settings->onAudioGroupSettingsChanged(group, kStudio);
}

void TestSettingsOps::savesOnlyValidatedAndStoredSettings()
{
    QVERIFY(m_harness.start(studioConfig()));
    ASystem *front = m_harness.front();
    RecordingSystem *system = m_harness.system();
    SettingsViewController *settings = system->getSettingsViewController();
    std::atomic<int> shown{0};
    std::atomic<int> hidden{0};
    QObject::connect(settings, &SettingsViewController::show, settings, [&shown] { ++shown; });
    QObject::connect(settings, &SettingsViewController::hide, settings, [&hidden] { ++hidden; });
    const double before = truePeak(front->getSystemConfig());

    // Cancel: closed, nothing said, nothing changed.
    QCOMPARE(front->openSettings(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.load(), 1, 5000);
    editTruePeak(5.0);
    QCOMPARE(front->cancelSettings(), 0);
    QVERIFY(m_harness.waitForIdle());
    QTRY_VERIFY_WITH_TIMEOUT(hidden.load() >= 1, 5000);
    QCOMPARE(truePeak(front->getSystemConfig()), before);

    // Reopened: the saved configuration again, not the discarded edit.
    QCOMPARE(front->openSettings(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.load(), 2, 5000);
    QCOMPARE(truePeak(settings->getSystemConfig()), before);

    // Out of range: the validator's text, the dialog stays open with the edit.
    editTruePeak(20.0);
    hidden = 0;
    QCOMPARE(front->saveSettings(), 0);
    const QString invalid = QStringLiteral("Error\nInstrument: Studio. Invalid TruePeak value in "
                                           "AudioGroup: P1 (allowed: -18.0 to 9.0 dBTP; main set "
                                           "20 dBTP, secondary set -3 dBTP)");
    QVERIFY(m_harness.waitForAlert(invalid));
    QCOMPARE(truePeak(settings->getSystemConfig()), 20.0);
    QCOMPARE(truePeak(SystemHarness::storedConfig()), before);

    // A file that cannot be written: not applied, not reported as a success, and told with
    // the reason and what to do; logged as an error, not a fatal one: the program goes on.
    editTruePeak(2.0);
    const QString configPath = getDataFolderFilePath(QStringLiteral("_config.xml"));
    QVERIFY(QFile::remove(configPath) && QDir().mkdir(configPath));
    KivTest::CapturedLog *log = KivTest::captureLog();
    QCOMPARE(front->saveSettings(), 0);
    const QString notWritten =
        QStringLiteral(
            "Could not save the settings change.\n%1 could not be written (Filename "
            "refers to a directory). The settings in use stay as they were: make room for the "
            "file and press OK again, or CANCEL to keep them.")
            .arg(QDir::toNativeSeparators(configPath));
    QVERIFY2(m_harness.waitForAlert(notWritten),
             qPrintable(system->alerts().join(QStringLiteral(" / "))));
    QCOMPARE(log->count(QStringLiteral("FATAL:")), 0);
    QCOMPARE(log->count(QStringLiteral("Could not save SystemConfig.")), 1);
    QCOMPARE(truePeak(front->getSystemConfig()), before);
    QCOMPARE(system->getSystemController()->getConfigController().operationCount(), 1);
    QVERIFY(QDir(configPath).removeRecursively());

    // Corrected and saved: applied with everything paused, stored, the dialog closed.
    const int applied = system->pausedWhenApplied().size();
    QCOMPARE(front->saveSettings(), 0);
    QVERIFY(m_harness.waitForAlert(QStringLiteral("Settings changed successfully.")));
    QVERIFY(m_harness.waitForIdle());
    // The hide is queued to this thread.
    QTRY_COMPARE_WITH_TIMEOUT(hidden.load(), 1, 5000);
    QCOMPARE(truePeak(front->getSystemConfig()), 2.0);
    QCOMPARE(truePeak(SystemHarness::storedConfig()), 2.0);
    QCOMPARE(system->pausedWhenApplied().mid(applied), QList<bool>{true});
    QCOMPARE(system->alerts(),
             QStringList({invalid, notWritten, "Settings changed successfully."}));
}

void TestSettingsOps::mergesMeterConfigurationWhileLogging()
{
    QVERIFY(m_harness.start(studioConfig()));
    ASystem *front = m_harness.front();
    RecordingSystem *system = m_harness.system();
    QTRY_VERIFY_WITH_TIMEOUT(stamps(kP1).size() > 10, 15000);
    const int applied = system->pausedWhenApplied().size();

    // Read again with its configuration id unchanged, the meter's configuration is no
    // change: the time of its last change stays, so a meter that makes the program read it
    // again and again does not have the file written anew every minute.
    const QString unchangedId = (*m_meter)->configurationId();
    (*m_meter)->setIdentity(QStringLiteral("Loopback Instruments"), QStringLiteral("LM-150"),
                            QStringLiteral("SN-000001"));
    (*m_meter)->setConfigurationId(unchangedId);
    (*m_meter)->injectStatus(QStringLiteral("/getData"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(SystemHarness::storedConfig().getInstrument(kStudio).getModelNumber(),
                              QStringLiteral("LM-150"), 15000);
    QCOMPARE(SystemHarness::storedConfig().getInstrument(kStudio).getLastConfigurationChange(),
             kLastChange);

    // The meter is reconfigured: its next data reply says so (2), the device reads the
    // configuration, and the system takes it over.
    (*m_meter)->setIdentity(QStringLiteral("Loopback Instruments"), QStringLiteral("LM-200"),
                            QStringLiteral("SN-000002"));
    const QString id = (*m_meter)->changeConfigurationId();
    QTRY_COMPARE_WITH_TIMEOUT(SystemHarness::storedConfig().getInstrument(kStudio).getModelNumber(),
                              QStringLiteral("LM-200"), 15000);
    const InstrumentConfig stored = SystemHarness::storedConfig().getInstrument(kStudio);
    QCOMPARE(stored.getConfigurationID(), id);
    QCOMPARE(stored.getSerialNumber(), QStringLiteral("SN-000002"));
    QVERIFY(stored.getLastConfigurationChange() != kLastChange);
    QCOMPARE(stored.getPass(), QStringLiteral("pw")); // the user's fields stay
    QCOMPARE(front->getSystemConfig().getInstrument(kStudio).getConfigurationID(), id);

    // The device polls with the new id and logging goes on; nothing was paused, nothing
    // shown, no sample lost.
    const int count = stamps(kP1).size();
    QTRY_VERIFY_WITH_TIMEOUT(stamps(kP1).size() > count + 20, 15000);
    QCOMPARE((*m_meter)->lastRequest(QStringLiteral("/getData")).confid, id);
    QCOMPARE(system->pausedWhenApplied().size(), applied);
    QCOMPARE(system->alerts(), QStringList());
    QCOMPARE(gapsOrDuplicates(getAgDbFilePath(kStudio, kP1)), QString());
    QCOMPARE(gapsOrDuplicates(getAgDbFilePath(kStudio, kP2)), QString());
}

void TestSettingsOps::quitAsksWhileAChangeIsNotSaved_data()
{
    QTest::addColumn<bool>("tryAgain");
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("room made, tried again: the change is saved") << true << false;
    QTest::newRow("quit without it: the file as it was") << false << false;
    QTest::newRow("closed by the frame, room made") << true << true;
}

// A change in use that the full disk kept out of "_config.xml" is not lost without a word at
// a quit from the window: the quit asks, with the reason and the path, and waits; no key but
// a chosen QUIT loses the change.
void TestSettingsOps::quitAsksWhileAChangeIsNotSaved()
{
    QFETCH(bool, tryAgain);
    QFETCH(bool, byFrame);
    QVERIFY(m_harness.start(studioConfig()));
    RecordingSystem *system = m_harness.system();
    SystemController *controller = system->getSystemController();
    const QString path = QDir::toNativeSeparators(getDataFolderFilePath("_config.xml"));
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->count(QStringLiteral("Quit without the change in use"));
    // The open question's message; null while none is open.
    const auto question = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *message = widget->findChild<QLabel *>(QStringLiteral("confirmationMessage"));
            if (widget->isVisible() && message && message->text().contains("TRY AGAIN"))
                return message;
        }
        return static_cast<QLabel *>(nullptr);
    };
    // The label of the button that the keys answer with.
    const auto focusedLabel = [&] {
        QLabel *open = question();
        auto *button = open ? qobject_cast<QPushButton *>(open->window()->focusWidget()) : nullptr;
        return button ? button->text() : QString();
    };
    const auto answer = [&](Qt::Key key) {
        if (QLabel *open = question()) {
            QWidget *dialog = open->window();
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
        }
    };

    KivTest::withFileSizeLimit(512, [&] {
        QCOMPARE(system->disableAgLogging(kStudio, kP2), 0);
        QTRY_COMPARE_WITH_TIMEOUT(system->alerts().filter("could not be saved").size(), 1, 10000);
        SystemViewController *main = system->getSystemViewController();
        if (byFrame)
            main->getView()->close();
        else
            system->close();
        QVERIFY(question());
        // The window behind the question stays up to date.
        QVERIFY(main->isUpdateTimerActive());
        QCOMPARE(question()->text(),
                 QStringLiteral("The change in use could not be saved to %1 (File too large). "
                                "Make room for it and TRY AGAIN, or QUIT without it: the next "
                                "start uses the file as it is.")
                     .arg(path));
        QCOMPARE(focusedLabel(), QStringLiteral("TRY AGAIN"));
        // Escape and Return answer TRY AGAIN: with no room yet, asked again.
        answer(Qt::Key_Escape);
        answer(Qt::Key_Return);
        QVERIFY(question());
        QCOMPARE(controller->getState(), int(SystemController::StateRunning));
        if (!tryAgain) {
            answer(Qt::Key_Tab);
            QCOMPARE(focusedLabel(), QStringLiteral("QUIT"));
            answer(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(controller->isFinished(), 30000);
        }
    });
    if (tryAgain) {
        // The button that says TRY AGAIN does it, clicked as well as by key.
        if (byFrame) {
            answer(Qt::Key_Return);
        } else {
            QVERIFY(question());
            const QList<QPushButton *> buttons =
                question()->window()->findChildren<QPushButton *>();
            const auto labelled = std::find_if(buttons.begin(), buttons.end(), [](QPushButton *b) {
                return b->isVisible() && b->text() == QLatin1String("TRY AGAIN");
            });
            QVERIFY(labelled != buttons.end());
            QTest::mouseClick(*labelled, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(controller->isFinished(), 30000);
    }
    QVERIFY(!question());
    QCOMPARE(SystemHarness::storedConfig().getAgConfig(kStudio, kP2).getHasLoggingEnabled(),
             !tryAgain);
    QCOMPARE(log->count(QStringLiteral("Quit without the change in use")), logged + !tryAgain);
}

KIV_TEST_MAIN(TestSettingsOps, QApplication)
#include "tst_settingsops.moc"
