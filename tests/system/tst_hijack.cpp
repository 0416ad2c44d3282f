// Meters held by another client demand a hijack; the user's answer in the hijack window
// goes through the running system to the meters simulated on port 80.
#include "SystemHarness.h"

#include <KivTest.h>

#include <HijackRequestView.h>
#include <HijackRequestViewController.h>
#include <KivUtils.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {

// Runs the whole system against simulated meters on port 80 that another client already holds, so
// the program's first login is refused and the hijack window asks the user. Each test starts the
// harness through startLogging with meters from heldMeter, then drives the window's buttons: Allow
// must bring exactly one hijack login carrying the holder's session and then stored data; Deny,
// given while the settings dialog is open, must switch every group of both meters off in memory
// and on disk; closing unanswered must take nothing over. cleanup stops the harness after each
// test, and initTestCase skips every test when port 80 cannot be used.
const QString kStudio = QStringLiteral("Studio");
const QString kRadio = QStringLiteral("Radio");
const QString kP1 = QStringLiteral("P1");
const QString kP2 = QStringLiteral("P2");

// Logins that asked to take the meter over.
QList<MeterSimulator::Request> hijackLogins(MeterSimulator &meter)
{
    // An empty result means the program never tried to take the meter over, which the deny and
    // close tests rely on.
    QList<MeterSimulator::Request> found;
    // Copied once, so the scan runs over a fixed snapshot while the simulator may keep recording
    // requests.
    const QList<MeterSimulator::Request> requests = meter.requests();
    for (const MeterSimulator::Request &request : requests) {
        if (request.path == QLatin1String("/login") && request.hijack)
            found.append(request);
    }
    return found;
}

} // namespace

class TestHijack : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void allowTakesTheMeterOver();
    void denySwitchesLoggingOffForEachMeter();
    void closingWhileAskedTakesNothingOver();

private:
    std::unique_ptr<SimulatedMeter> heldMeter(int index, const QString &name);
    static InstrumentConfig instrument(const SimulatedMeter &meter, const QString &name,
                                       const QStringList &loggingOff = {});
    HijackRequestView *window() const;
    // Starts the program logging these meters at the shortest acquisition interval.
    bool startLogging(const QList<InstrumentConfig> &instruments);
    // The instrument the window asks about, once it is shown.
    QString shownInstrument() const;

    // Holds the running system, its front end and the stored configuration that the tests read
    // back.
    SystemHarness m_harness;
};

void TestHijack::initTestCase()
{
    // Without port 80 no simulated meter can listen, so the test case is skipped instead of
    // failing.
    if (!SimulatedMeter::canListenOnPort80())
        QSKIP("the meters cannot listen on port 80: not root, and not in a private network "
              "namespace (cmake/run-netns.sh)");
    SystemHarness::initGui();
}

void TestHijack::cleanup()
{
    QVERIFY(m_harness.stop());
}

std::unique_ptr<SimulatedMeter> TestHijack::heldMeter(int index, const QString &name)
{
    // The index picks which simulated meter to use, so Studio and Radio get distinct addresses in
    // the deny test.
    auto meter = std::make_unique<SimulatedMeter>(index);
    (*meter)->setInstrumentName(name);
    (*meter)->setPassword(QStringLiteral("pw"));
    (*meter)->setAudioGroupNames({kP1, kP2});
    (*meter)->setHistoryMs(5000);
    (*meter)->occupyByOtherClient();
    // occupyByOtherClient has already run at this point, so even the very first login finds the
    // meter held; a failed listen returns null, which each caller checks with QVERIFY.
    if (!meter->listen())
        return nullptr;
    return meter;
}

InstrumentConfig TestHijack::instrument(const SimulatedMeter &meter, const QString &name,
                                        const QStringList &loggingOff)
{
    InstrumentConfig config(name);
    // No port is set here, since the meters listen on port 80.
    config.setIpAdr(QStringLiteral("http://") + meter.address());
    config.setPass(QStringLiteral("pw"));
    config.setConfigurationID(meter->configurationId());
    QList<AgConfig> groups;
    for (const QString &source : {kP1, kP2}) {
        AgConfig group;
        group.setName(source);
        // Groups named in loggingOff start with LOG? unticked: with {kP2}, Studio logs only P1,
        // which is why its deny alert names P1 alone while Radio's names P1 and P2.
        group.setHasLoggingEnabled(!loggingOff.contains(source));
        groups.append(group);
    }
    config.setAgConfigs(groups);
    return config;
}

HijackRequestView *TestHijack::window() const
{
    // Yields null if the controller's view is not a HijackRequestView; shownInstrument checks for
    // that.
    return qobject_cast<HijackRequestView *>(
        m_harness.system()->getHijackRequestViewController()->getView());
}

bool TestHijack::startLogging(const QList<InstrumentConfig> &instruments)
{
    SystemConfig config;
    config.setAcquisitionTimeout(2000);
    config.setInstruments(instruments);
    return m_harness.start(config);
}

QString TestHijack::shownInstrument() const
{
    HijackRequestView *view = window();
    // A hidden or absent window both give an empty string, so QTRY_COMPARE waits until the window
    // is actually visible with the instrument's request.
    return view && view->isVisible() ? view->getRequest().getInstrumentName() : QString();
}

void TestHijack::allowTakesTheMeterOver()
{
    std::unique_ptr<SimulatedMeter> meter = heldMeter(0, kStudio);
    QVERIFY(meter);
    // Read before the program starts, so the hijack login can later be matched against the session
    // it must end.
    const QString holder = (*meter)->currentSession();
    QVERIFY(startLogging({instrument(*meter, kStudio)}));

    // The login is answered with 7; the window asks about the meter and nothing more
    // happens until the user answers.
    QTRY_COMPARE_WITH_TIMEOUT(shownInstrument(), kStudio, 10000);
    HijackRequestView *view = window();
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("confirmationMessage"))->text(),
             QStringLiteral("Instrument Studio needs to perform a hijack in order to continue "
                            "acquisition.\nChanged settings could lead to wrong renderings of "
                            "old data.\nAnother client is logged in to this meter.\nAllow ends "
                            "the other client's session: its logging of this meter stops. Deny "
                            "switches this meter's logging off until LOG? is ticked again."));
    const QString shotDir = qEnvironmentVariable("KIV_SHOTS_DIR");
    if (!shotDir.isEmpty() && QDir().mkpath(shotDir))
        QVERIFY(view->grab().save(shotDir + QStringLiteral("/hijack.png")));
    // The 1.5 s pause shows that while the question stands, no data is requested and no take-over
    // login is sent.
    QTest::qWait(1500);
    QCOMPARE((*meter)->requestCount(QStringLiteral("/getData")), 0);
    QVERIFY(hijackLogins(meter->meter()).isEmpty());

    // Allowed: one login takes the held session over, the window closes, logging runs.
    auto *allow = view->findChild<QPushButton *>(QStringLiteral("okButton"));
    QTRY_VERIFY_WITH_TIMEOUT(allow->isEnabled(), 5000);
    allow->click();
    QTRY_VERIFY_WITH_TIMEOUT(!hijackLogins(meter->meter()).isEmpty(), 10000);
    const MeterSimulator::Request login = hijackLogins(meter->meter()).first();
    QVERIFY(login.hasHijackId);
    QCOMPARE(login.hijackId, holder);
    QTRY_VERIFY_WITH_TIMEOUT(view->isHidden(), 5000);
    // More than 20 stored time stamps for P1 show that logging really runs after the take-over,
    // not just that the window closed.
    QTRY_VERIFY_WITH_TIMEOUT(storedTimestamps(getAgDbFilePath(kStudio, kP1)).size() > 20, 10000);
    // Still exactly one hijack login after logging has run, so the take-over is not repeated.
    QCOMPARE(hijackLogins(meter->meter()).size(), 1);
    QVERIFY(m_harness.system()->alerts().isEmpty());
}

void TestHijack::denySwitchesLoggingOffForEachMeter()
{
    std::unique_ptr<SimulatedMeter> studio = heldMeter(0, kStudio);
    std::unique_ptr<SimulatedMeter> radio = heldMeter(1, kRadio);
    QVERIFY(studio && radio);
    QVERIFY(startLogging({instrument(*studio, kStudio, {kP2}), instrument(*radio, kRadio)}));
    ASystem *front = m_harness.front();

    // While the settings dialog holds the operation queue, both meters are denied: the
    // second meter's uncheck must queue behind the first one's.
    QCOMPARE(front->openSettings(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!shownInstrument().isEmpty(), 10000);
    const QString first = shownInstrument();
    // Which meter is asked about first is not fixed, so the second one is derived from whichever
    // came up first.
    const QString second = first == kStudio ? kRadio : kStudio;
    // Each answered once it can be read: its buttons take input a moment after it came up.
    auto *deny = window()->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    QTRY_VERIFY_WITH_TIMEOUT(deny->isEnabled(), 5000);
    deny->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownInstrument(), second, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(deny->isEnabled(), 5000);
    deny->click();
    QTRY_VERIFY_WITH_TIMEOUT(window()->isHidden(), 5000);
    QCOMPARE(front->cancelSettings(), 0);

    const QString studioDenied =
        QStringLiteral("Hijack deny successfull; audiogroups P1 acquisition has been set to off");
    const QString radioDenied = QStringLiteral(
        "Hijack deny successfull; audiogroups P1, P2 acquisition has been set to off");
    QVERIFY(m_harness.waitForAlert(studioDenied));
    QVERIFY(m_harness.waitForAlert(radioDenied));
    QVERIFY(m_harness.waitForIdle());
    // One please-wait text for each denied meter, and no more.
    QCOMPARE(m_harness.system()->pleaseWaitTexts(),
             QStringList({"Please wait; processing", "Please wait; processing"}));
    // Checks both the front end's live configuration and the one saved on disk, so a deny that
    // changed only one of them fails.
    for (const SystemConfig &held : {front->getSystemConfig(), SystemHarness::storedConfig()}) {
        for (const QString &name : {kStudio, kRadio}) {
            for (const QString &group : {kP1, kP2})
                QVERIFY(!held.getAgConfig(name, group).getHasLoggingEnabled());
        }
    }

    // Released without a take-over: the meters stay with their holder, asked no more.
    const int logins = (*studio)->requestCount(QStringLiteral("/login")) +
                       (*radio)->requestCount(QStringLiteral("/login"));
    // The login count is taken once the system is idle; after 2.5 s it must be unchanged, showing
    // that neither denied meter is asked again.
    QTest::qWait(2500);
    QCOMPARE((*studio)->requestCount(QStringLiteral("/login")) +
                 (*radio)->requestCount(QStringLiteral("/login")),
             logins);
    QVERIFY(hijackLogins(studio->meter()).isEmpty());
    QVERIFY(hijackLogins(radio->meter()).isEmpty());
    QVERIFY(window()->isHidden());
}

void TestHijack::closingWhileAskedTakesNothingOver()
{
    std::unique_ptr<SimulatedMeter> meter = heldMeter(0, kStudio);
    QVERIFY(meter);
    QVERIFY(startLogging({instrument(*meter, kStudio)}));
    QTRY_COMPARE_WITH_TIMEOUT(shownInstrument(), kStudio, 10000);

    // The program closes unanswered: the question goes with it, the meter stays with its
    // holder and the LOG? boxes stay as they were.
    HijackRequestView *view = window();
    // Closes through the front end while the window is still unanswered.
    m_harness.front()->close();
    QTRY_VERIFY_WITH_TIMEOUT(view->isHidden(), 10000);
    QVERIFY(m_harness.stop());
    QVERIFY(hijackLogins(meter->meter()).isEmpty());
    // Every LOG? box stays ticked, as instrument() set them, because no answer was ever given.
    for (const QString &group : {kP1, kP2})
        QVERIFY(SystemHarness::storedConfig().getAgConfig(kStudio, group).getHasLoggingEnabled());
}

KIV_TEST_MAIN(TestHijack, QApplication)
#include "tst_hijack.moc"
