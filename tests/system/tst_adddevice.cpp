// Adding a meter through the system front, against the meter simulator on port 80.
#include "SystemHarness.h"

#include <KivTest.h>

#include <AAddInstrumentView.h>
#include <AddInstrumentViewController.h>
#include <ConfigController.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <SystemConfigXml.h>
#include <SystemController.h>

#include <QElapsedTimer>
#include <QFile>

namespace {

// Exactly one please-wait text is expected per refused attempt: refusals() compares the recorded
// texts with a list holding only this one, so the second press of startAddInstrument must not show
// it again.
const QString kPleaseWait = QStringLiteral("Please wait. Connecting...");

// An instrument whose audiogroups were all imported: nothing is polled for it.
InstrumentConfig archive(const QString &name, const QStringList &sources)
{
    // Every audiogroup is marked imported, so these instruments take up audiogroup slots and
    // database file names in the configuration without a meter being polled for them.
    InstrumentConfig instrument(name);
    instrument.setIpAdr(QStringLiteral("http://127.0.0.254"));
    instrument.setPass(QStringLiteral("pw"));
    QList<AgConfig> groups;
    for (const QString &source : sources) {
        AgConfig group;
        group.setName(source);
        group.setImported(true);
        groups.append(group);
    }
    instrument.setAgConfigs(groups);
    return instrument;
}

// numbered("Old", 3) gives "Old 1", "Old 2", "Old 3"; counting starts at 1, and a count of 0 gives
// an empty list.
QStringList numbered(const QString &prefix, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return names;
}

// The address as a user might type it: leading zeros and a doubled dot.
QString sloppy(const QString &address)
{
    QStringList parts = address.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = part.rightJustified(3, QLatin1Char('0'));
    const QString first = parts.takeFirst();
    return first + QStringLiteral("..") + parts.join(QLatin1Char('.'));
}

} // namespace

// One harness serves every test function; cleanup() stops it after each one, so each function
// starts its own system on an emptied data folder.
class TestAddDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void refusals_data();
    void refusals();
    void addsLogsAndReAdds();

private:
    SystemHarness m_harness;
};

// The whole class is skipped without port 80, since the add-device dialog reaches that port only.
void TestAddDevice::initTestCase()
{
    if (!SimulatedMeter::canListenOnPort80())
        QSKIP("the meters cannot listen on port 80: not root, and not in a private network "
              "namespace (cmake/run-netns.sh)");
    SystemHarness::initGui();
}

void TestAddDevice::cleanup()
{
    QVERIFY(m_harness.stop());
}

void TestAddDevice::refusals_data()
{
    // Each row sets up one refused add: the instruments already configured, what the simulated
    // meter reports, what the user types, and the alert text expected.
    QTest::addColumn<QList<InstrumentConfig>>("configured");
    QTest::addColumn<QString>("meterName");
    QTest::addColumn<QStringList>("meterGroups");
    QTest::addColumn<int>("meterStatus");      // injected into every GETCONFIG reply; -1 none
    QTest::addColumn<QString>("typedAddress"); // empty: the meter's
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // %1: the address
    QTest::addColumn<bool>("triedAgain"); // with the meter's password; else CANCEL

    const QStringList two{"Program 1", "Program 2"};
    QTest::newRow("wrong password") << QList<InstrumentConfig>() << "Studio" << two << -1 << ""
                                    << "wrong"
                                    << "Could not add device because the password is incorrect. "
                                       "%1 refused the login."
                                    << true;
    // An address with a 300 octet is refused before any request goes out, which the request count
    // of 0 further down checks.
    QTest::newRow("address out of range")
        << QList<InstrumentConfig>() << "Studio" << two << -1 << "192.168.1.300"
        << "pw"
        << "Invalid ip address or password." << false;
    // Status 7 goes into every configuration reply, so the meter answers but is never accepted;
    // refusals() then expects at least 8000 ms and 3 to 4 requests.
    QTest::newRow("meter never says yes") << QList<InstrumentConfig>() << "Studio" << two << 7 << ""
                                          << "pw"
                                          << "Add device operation timed out. %1 answered, but "
                                             "not with its configuration."
                                          << false;
    // The 18 archived audiogroups plus the meter's 3 make 21, one more than the 20 allowed, which
    // is the "1 more" of the message.
    QTest::newRow("20 audiogroups at most")
        << QList<InstrumentConfig>{archive("Archive", numbered("Old", 18))} << "Studio"
        << numbered("New", 3) << -1 << ""
        << "pw"
        << "Could not add device. You tried to add 3 audiogroups, and that is 1 more than the "
           "maximum allowed."
        << false;
    // "Studio1" and "Studio 1" differ only by a space, and their Main audiogroups collide on one
    // database file name.
    QTest::newRow("same database file")
        << QList<InstrumentConfig>{archive("Studio 1", {"Main"})} << "Studio1"
        << QStringList{"Main", "Backup"} << -1 << ""
        << "pw"
        << "Could not add device Studio1 because its audiogroup Main would use the same database "
           "file as the audiogroup Main of Studio 1."
        << false;
    // I__StudioA__<source>_kivDb.db of 206 bytes: one more than the store's longest names allow.
    const QString tooLong(185, QLatin1Char('x'));
    // The message shows only the first 64 characters of the name, followed by "...".
    QTest::newRow("audiogroup name a byte too long")
        << QList<InstrumentConfig>() << "Studio" << QStringList{tooLong} << -1 << ""
        << "pw"
        << "Could not add device because there is no logging service in the audiogroup defined!\n"
           "The audiogroup \"" +
               tooLong.left(64) +
               "...\" is left out: its name is too long for a file name (its database file's "
               "name would have 206 bytes, at most 205)."
        << false;
}

void TestAddDevice::refusals()
{
    QFETCH(QList<InstrumentConfig>, configured);
    QFETCH(QString, meterName);
    QFETCH(QStringList, meterGroups);
    QFETCH(int, meterStatus);
    QFETCH(QString, typedAddress);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(bool, triedAgain);

    // The meter's password is always "pw", so only the row that types "wrong" fails at the login;
    // the other rows fail for the reasons their rows set up.
    SimulatedMeter meter(0);
    meter->setInstrumentName(meterName);
    meter->setPassword(QStringLiteral("pw"));
    meter->setAudioGroupNames(meterGroups);
    // -1 in the row means the replies carry no injected status.
    if (meterStatus >= 0)
        meter->injectStatus(QStringLiteral("/getConfiguration"), meterStatus, -1);
    QVERIFY2(meter.listen(), qPrintable(meter->errorString()));
    // waitForAlert compares whole texts, so the meter's address has to be put into the expected
    // message before waiting.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(meter.address());

    SystemConfig config;
    config.setInstruments(configured);
    QVERIFY(m_harness.start(config));
    ASystem *front = m_harness.front();

    // The second press must leave the queue as it was; the operation count of 1 checked below
    // proves it.
    QCOMPARE(front->startAddInstrument(), 0);
    QCOMPARE(front->startAddInstrument(), 0); // a second press queues nothing
    // Started before the submit, so the status-7 row can measure the span from the submit to the
    // timeout alert.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(front->submitAddInstrument(typedAddress.isEmpty() ? meter.address() : typedAddress,
                                        password),
             0);
    QVERIFY2(m_harness.waitForAlert(message), qPrintable(m_harness.system()->alerts().join('\n')));
    // The dialog is back for a corrected try, and goes only on CANCEL or a success.
    QWidget *dialog = front->getAddInstrumentViewController()->getView();
    QTRY_VERIFY(dialog->isVisible());
    // Three full controller cycles give the system time to close the dialog if it were going to;
    // the dialog must still be visible afterwards.
    QVERIFY(m_harness.waitForCycles(3));
    QVERIFY(dialog->isVisible());
    QCOMPARE(front->getSystemController()->getConfigController().operationCount(), 1);
    QCOMPARE(m_harness.system()->alerts(), QStringList{message});
    QCOMPARE(m_harness.system()->pleaseWaitTexts(), QStringList{kPleaseWait});
    // Read before any retry, so the checks at the end count only the requests of the first submit.
    const int requests = meter->requestCount(QStringLiteral("/getConfiguration"));
    // A retry with the right password ends in a success, so the test returns before the checks
    // that nothing changed.
    if (triedAgain) {
        QCOMPARE(front->submitAddInstrument(meter.address(), QStringLiteral("pw")), 0);
        QVERIFY2(m_harness.waitForAlert(QStringLiteral("Instrument successfully added")),
                 qPrintable(m_harness.system()->alerts().join('\n')));
        QVERIFY(m_harness.waitForIdle());
        QTRY_VERIFY(dialog->isHidden());
        QVERIFY(front->getSystemConfig().hasInstrument(meterName));
        return;
    }
    // CANCEL is the only other way out of the dialog; afterwards no operation is left, and no
    // alert beyond the refusal was added.
    QCOMPARE(front->cancelAddInstrument(), 0);
    QVERIFY(m_harness.waitForIdle());
    QTRY_VERIFY(dialog->isHidden());
    QCOMPARE(m_harness.system()->alerts(), QStringList{message});

    // Nothing changed, neither in memory nor on disk.
    QCOMPARE(front->getSystemConfig().getInstruments().size(), configured.size());
    QCOMPARE(SystemHarness::storedConfig().getInstruments().size(), configured.size());
    // The last group is checked because in the "same database file" row it is Backup, not the Main
    // whose file name collides with Studio 1's.
    QVERIFY(!QFile::exists(getAgDbFilePath(meterName, meterGroups.last())));

    // The limits 3 to 4 leave room for timing at both ends of the 8000 ms span.
    if (meterStatus == 7) {
        // One request every 2000 ms until 8000 ms after the submit.
        QVERIFY2(clock.elapsed() >= 8000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(requests >= 3 && requests <= 4, qPrintable(QString::number(requests)));
    } else if (typedAddress.isEmpty()) {
        // The meter was reached exactly once, with the typed password and no session yet, since
        // there was no login before this request.
        QCOMPARE(requests, 1);
        const MeterSimulator::Request sent =
            meter->lastRequest(QStringLiteral("/getConfiguration"));
        QCOMPARE(sent.password, password);
        QCOMPARE(sent.session, QString());
    } else {
        // The typed address was refused before the meter was ever asked.
        QCOMPARE(requests, 0);
    }
}

void TestAddDevice::addsLogsAndReAdds()
{
    // Index 1 gives this meter an address other than the one used by refusals().
    SimulatedMeter meter(1);
    meter->setInstrumentName(QStringLiteral("Studio"));
    meter->setPassword(QStringLiteral("pw"));
    meter->setAudioGroupNames({QStringLiteral("Program 1"), QStringLiteral("Program 2")});
    meter->setHistoryMs(20000);
    QVERIFY2(meter.listen(), qPrintable(meter->errorString()));

    QVERIFY(m_harness.start(SystemConfig()));
    ASystem *front = m_harness.front();
    QCOMPARE(front->startAddInstrument(), 0);
    // The sloppy form of the address must be accepted; the checks below expect it to be stored in
    // plain form.
    QCOMPARE(front->submitAddInstrument(sloppy(meter.address()), QStringLiteral("pw")), 0);
    QVERIFY2(m_harness.waitForAlert(QStringLiteral("Instrument successfully added")),
             qPrintable(m_harness.system()->alerts().join('\n')));

    // The typed address is stored in its plain form, with the password.
    const InstrumentConfig stored = SystemHarness::storedConfig().getInstrument("Studio");
    QCOMPARE(stored.getIpAdr(), QStringLiteral("http://") + meter.address());
    QCOMPARE(stored.getPass(), QStringLiteral("pw"));
    QCOMPARE(stored.getAgConfigCount(), 2);
    QVERIFY(front->getSystemConfig().hasAgConfig("Studio", "Program 2"));

    // The new instrument logs in and fills both databases; each holds the configuration
    // without the mail server settings.
    for (const QString &group : {QStringLiteral("Program 1"), QStringLiteral("Program 2")}) {
        const QString path = getAgDbFilePath(QStringLiteral("Studio"), group);
        // More than 10 stored samples show that polling for this audiogroup goes on; the
        // configuration text may be written later, hence the separate wait.
        QTRY_VERIFY_WITH_TIMEOUT(storedTimestamps(path).size() > 10, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!storedConfigText(path).isEmpty(), 10000);
        const QString text = storedConfigText(path);
        QVERIFY(text.contains(QStringLiteral("Studio")));
        QVERIFY(!text.contains(QStringLiteral("SMTPConfig")));
    }
    // At least one login shows that the system is polling the new instrument itself.
    QVERIFY(meter->requestCount(QStringLiteral("/login")) >= 1);

    // The meter gains an audiogroup: adding it again is no collision with itself and
    // creates only the new audiogroup.
    meter->setAudioGroupNames(
        {QStringLiteral("Program 1"), QStringLiteral("Program 2"), QStringLiteral("Program 3")});
    QCOMPARE(front->startAddInstrument(), 0);
    QCOMPARE(front->submitAddInstrument(meter.address(), QStringLiteral("pw")), 0);
    // The first success alert came from the first add, so a count of 2 means the re-add succeeded
    // too.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_harness.system()->alerts().count(QStringLiteral("Instrument successfully added")), 2,
        15000);
    const InstrumentConfig again = SystemHarness::storedConfig().getInstrument("Studio");
    QCOMPARE(again.getAgConfigCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(
        storedTimestamps(getAgDbFilePath(QStringLiteral("Studio"), QStringLiteral("Program 3")))
                .size() > 0,
        20000);
    // The re-add extended the existing instrument rather than creating a second one.
    QCOMPARE(front->getInstrumentManager()->getInstruments().size(), 1);

    // Every configuration was applied with everything paused.
    const QList<bool> paused = m_harness.system()->pausedWhenApplied();
    // At least three direct applications are expected; any false entry means a configuration was
    // applied while something was still running.
    QVERIFY(paused.size() >= 3);
    QVERIFY(!paused.contains(false));
}

// Runs with a QApplication, which initGui() needs to be alive.
KIV_TEST_MAIN(TestAddDevice, QApplication)
#include "tst_adddevice.moc"
