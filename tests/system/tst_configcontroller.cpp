// The configuration controller and its operations on their own, behind a recording front:
// queueing, the run of one operation, the add-device checks against meter replies, and
// the system controller's refusals.
#include <FakeSystem.h>
#include <KivTest.h>

#include <AConfigManagementOperation.h>
#include <AcquisitionStartStopConfigManagementOperation.h>
#include <AddInstrumentConfigManagementOperation.h>
#include <AddInstrumentViewController.h>
#include <Command.h>
#include <ConfigController.h>
#include <ConfigFileSave.h>
#include <ConfirmationViewController.h>
#include <DBImportRequestCommandParameter.h>
#include <DataFolderWatch.h>
#include <DeleteAudiogroupConfigManagementOperation.h>
#include <GenerateReportViewController.h>
#include <InstanceLock.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <MeterSimulator.h>
#include <NUVNetworkAccessManager.h>
#include <RemoveAudiogroupCommandParameter.h>
#include <ORQLogging.h>
#include <ReplyText.h>
#include <StartGenerateManualReportCommandParameter.h>
#include <SystemCommand.h>
#include <SystemConfigXml.h>
#include <SystemController.h>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSemaphore>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Tests the configuration controller, its operation classes and the system controller's command
// checks against a recording fake system, which collects alerts, dialog calls and applied
// configurations instead of showing them. A scripted operation stands in for a real one to check
// queueing, result timing, deadlines and failed saves. A loopback sends an add-device operation's
// network requests straight to a meter simulator's reply writer, can rewrite the reply's status
// code or request id, and hands replies back only after the cycle that asked. The last tests drive
// the owed-save rules of ConfigFileSave through a file size limit, a blocking fake, the control
// thread and the data folder watch, all sharing the data folder made in initTestCase.
Q_DECLARE_METATYPE(QList<InstrumentConfig>)
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// Completes on the given step (never when 0) with "done <type>".
class ScriptedOperation : public AConfigManagementOperation
{
public:
    // The log is only borrowed and must outlive the operation; with the default completeAtStep of
    // 1 the first step completes.
    ScriptedOperation(int type, int id, QStringList *log, int completeAtStep = 1)
        : AConfigManagementOperation(type, id), m_log(log), m_completeAt(completeAtStep)
    {
    }
    using AConfigManagementOperation::nowMs;
    using AConfigManagementOperation::setShowResult;
    // The step that completes writes "_config.xml" first.
    bool saves = false;

protected:
    // The scripted operation changes nothing on its own; only the completing step with saves set
    // publishes a config.
    void changeSystemConfig() override {}
    void step() override
    {
        // Counted before the comparison, so the first call is step 1 and a completeAtStep of 0 is
        // never reached.
        ++m_steps;
        // Every call is logged with the type number, so the tests can count how often the base
        // class stepped the operation.
        m_log->append(QStringLiteral("step %1").arg(getType()));
        // Steps before and after the completing one only log.
        if (m_steps != m_completeAt)
            return;
        if (saves) {
            SystemConfig changed; // the file holds the defaults
            // A timeout that differs from the defaults makes publishAndSave write a changed file,
            // which a 512-byte size limit can make fail, as in the "not saved" rows.
            changed.setAcquisitionTimeout(4321);
            publishAndSave(changed);
        }
        // The text given here is what the result alert shows, e.g. "done 4" for type 4.
        setCompleted(QStringLiteral("done %1").arg(getType()));
    }
    // Logged so the deadline row can see that an expired operation was aborted, as "abort 4".
    void abort() override { m_log->append(QStringLiteral("abort %1").arg(getType())); }

private:
    QStringList *m_log;
    // 0 means the operation runs until its deadline or an abort.
    int m_completeAt;
    int m_steps = 0;
};

// Collects the first argument of each showAlert call the fake recorded, in call order; a call
// without arguments gives an empty string.
QStringList alerts(const FakeSystem &fake)
{
    QStringList texts;
    for (const FakeSystem::Call &call : fake.calls()) {
        if (call.name == QLatin1String("showAlert"))
            texts << call.args.value(0).toString();
    }
    return texts;
}

InstrumentConfig instrument(const QString &name, const QString &address, const QStringList &groups,
                            bool imported)
{
    InstrumentConfig config(name);
    // Stored addresses carry the scheme, which is also what the add-device test expects of a
    // stored instrument.
    config.setIpAdr(QStringLiteral("http://") + address);
    QList<AgConfig> agConfigs;
    for (const QString &source : groups) {
        AgConfig group;
        group.setName(source);
        group.setImported(imported);
        agConfigs.append(group);
    }
    config.setAgConfigs(agConfigs);
    return config;
}

// Both ends are included: numbered("G", 1, 3) gives "G 1", "G 2", "G 3"; from greater than to
// gives an empty list.
QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return names;
}

// Answers the operation's requests with the meter's reply writer, without a network.
class MeterLoopback
{
public:
    // The lambda holds this and the meter by reference, so both must outlive the operation's
    // requests.
    MeterLoopback(AConfigManagementOperation &operation, MeterSimulator &meter)
    {
        QObject::connect(&operation, &AConfigManagementOperation::networkRequest,
                         [this, &meter](ARequest::CommandType kind, ARequest *request,
                                        const QString &host, const QString &port) {
                             urls << host + QLatin1Char(':') + port + requestCommandPath(kind);
                             // The simulator is given the request as a POST to the command's path
                             // with the operation's own body, so its reply matches what was asked.
                             MeterSimulator::Request sent;
                             sent.method = QStringLiteral("POST");
                             sent.path = requestCommandPath(kind);
                             sent.body = request->toBody();
                             QString reply = decodeReplyBody(meter.replyBody(sent));
                             // Every status code in the reply is rewritten, so an injected 7
                             // replaces the meter's own code.
                             if (status >= 0)
                                 reply.replace(QRegularExpression("<code>\\d+</code>"),
                                               QStringLiteral("<code>%1</code>").arg(status));
                             // Lets a reply look as if it answered another operation or another
                             // try of this one.
                             if (!reqid.isEmpty())
                                 reply.replace(QRegularExpression("<reqid>[^<]*</reqid>"),
                                               QStringLiteral("<reqid>%1</reqid>").arg(reqid));
                             // Queued rather than delivered at once, so the operation sees the
                             // reply only after the run that sent the request has returned.
                             replies << reply;
                         });
    }

    // Runs the operation cycle by cycle, handing it each reply after the cycle that asked.
    void run(AConfigManagementOperation &operation, int cycles)
    {
        // Stops early once the operation finishes, so cycles is an upper bound.
        for (int cycle = 0; cycle < cycles && !operation.isFinished(); ++cycle) {
            operation.run();
            // Drains the queue after each run, in the order the requests were sent.
            while (!replies.isEmpty()) {
                const QString reply = replies.takeFirst();
                // Each reply is reported as a GETCONFIG answer; with a network error the body
                // pointer is null, so the operation sees only the error code.
                operation.onNetworkReply(networkError, ARequest::GETCONFIG,
                                         networkError == 0 ? &reply : nullptr);
            }
        }
    }

    int status = -1;       // replaces the reply's code when set
    QString reqid;         // replaces the reply's reqid when set
    int networkError = 0;  // every reply fails with it when set
    // One entry per request in the order sent; the tests count requests by its size.
    QStringList urls;
    // Replies not yet delivered; run empties it, while code that calls operation.run() directly
    // leaves the new reply here to be taken.
    QStringList replies;
};

} // namespace

// Each slot builds its own fake system and objects; they share only the data folder and the
// "_config.xml" in it.
class TestConfigController : public QObject
{
    Q_OBJECT
private slots:
    // The operations write "_config.xml" into it, as in the program.
    void initTestCase() { QVERIFY(createDataFolder()); }
    void queuesOneOfEachTypeOldestFirst();
    void showsTheResultOnTheNextCycle_data();
    void showsTheResultOnTheNextCycle();
    void addressChecks_data();
    void addressChecks();
    void requestIds_data();
    void requestIds();
    void addDeviceAgainstMeterReplies_data();
    void addDeviceAgainstMeterReplies();
    void addDeviceFailureNamesAddressAndCause_data();
    void addDeviceFailureNamesAddressAndCause();
    void refusesNamesTheFileCannotCarry_data();
    void refusesNamesTheFileCannotCarry();
    void answersWithoutAnOperationCloseTheDialogs();
    void failedPauseChangesNothing_data();
    void failedPauseChangesNothing();
    void commandsRefusedWithAlerts_data();
    void commandsRefusedWithAlerts();
    void owedSaveKeepsItsPromise_data();
    void owedSaveKeepsItsPromise();
    void quitWaitsNotForAHangingSave();
    void removedConfigFileIsWrittenBack();
};

void TestConfigController::queuesOneOfEachTypeOldestFirst()
{
    // Made before the controller so every showAlert of the run is recorded for alerts().
    FakeSystem fake;
    QStringList log;
    ConfigController controller;
    QList<int> ids;
    // The factory is called only for accepted requests, and records the id the controller hands
    // out.
    auto request = [&](int type) {
        return controller.queueOperation(type, [&](int t, int id) {
            ids << id;
            return new ScriptedOperation(t, id, &log);
        });
    };
    QVERIFY(request(4));
    QVERIFY(request(8));
    // A refused request makes no operation and, as the ids below show, takes no id.
    QVERIFY(!request(4)); // one of its type waits already
    QVERIFY(request(9));
    // Accepted requests got ids 3, 5 and 7; the refused one between them used none.
    QCOMPARE(ids, QList<int>({3, 5, 7}));
    // queuedTypes lists the newest first, while the log below shows they run oldest first.
    QCOMPARE(controller.queuedTypes(), QList<int>({9, 8, 4}));
    QVERIFY(controller.hasOperationOfType(8));

    // Each operation steps once, shows its result on the next cycle and is then gone; the
    // next one starts on the cycle after that.
    for (int cycle = 0; cycle < 6; ++cycle)
        controller.tick();
    // Six ticks are two per operation: one that steps and completes, one that shows the result and
    // removes it.
    QCOMPARE(log, QStringList({"step 4", "step 8", "step 9"}));
    QCOMPARE(alerts(fake), QStringList({"done 4", "done 8", "done 9"}));
    QCOMPARE(controller.operationCount(), 0);
    QVERIFY(request(4)); // queues again once the first has gone
    // Ids go on from the last one handed out and are not reused after an operation has gone.
    QCOMPARE(ids.last(), 9);
}

void TestConfigController::showsTheResultOnTheNextCycle_data()
{
    QTest::addColumn<int>("completeAtStep");
    QTest::addColumn<bool>("showResult");
    QTest::addColumn<qint64>("deadlineAfterFirstRun"); // ms from now; 0: none
    QTest::addColumn<bool>("fullDisk"); // the completing step writes "_config.xml" to it
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QList<AlertSign>>("signs");

    // Information is the sign of a plain result; a timeout or a failed save makes it a warning.
    const auto information = QList<AlertSign>{AlertSign::Information};
    const auto warning = QList<AlertSign>{AlertSign::Warning};
    // Completing on step 2 takes two runs, so two steps are logged before the result alert.
    QTest::newRow("completes") << 2 << true << qint64(0) << false << QStringList{"step 4", "step 4"}
                               << QStringList{"done 4"} << information;
    // With showResult off a completed operation shows nothing.
    QTest::newRow("silent") << 1 << false << qint64(0) << false << QStringList{"step 4"}
                            << QStringList{} << QList<AlertSign>{};
    // Never completes, and the deadline set in the past after the first run makes the next run
    // abort it with a timeout warning.
    QTest::newRow("deadline passes while running")
        << 0 << true << qint64(-1) << false << QStringList{"step 4", "abort 4"}
        << QStringList{"Add device operation timed out."} << warning;
    // Completes in the first run, so the deadline set afterwards no longer matters and the result
    // is still shown.
    QTest::newRow("deadline passes after the end")
        << 1 << true << qint64(-1) << false << QStringList{"step 4"} << QStringList{"done 4"}
        << information;
    // A success with a warning says the warning first.
    const QString notSaved =
        QStringLiteral("The change is in use, but could not be saved to %1 (File too large). "
                       "It is saved as soon as the file can be written.")
            .arg(QDir::toNativeSeparators(getDataFolderFilePath(systemConfigFileName())));
    // The result text follows the warning after a line break and the sign becomes a warning.
    QTest::newRow("completes, not saved") << 1 << true << qint64(0) << true << QStringList{"step 4"}
                                          << QStringList{notSaved + "\ndone 4"} << warning;
    // Even a silent operation tells of the failed save.
    QTest::newRow("silent, not saved") << 1 << false << qint64(0) << true << QStringList{"step 4"}
                                       << QStringList{notSaved} << warning;
}

void TestConfigController::showsTheResultOnTheNextCycle()
{
    QFETCH(int, completeAtStep);
    QFETCH(bool, showResult);
    QFETCH(qint64, deadlineAfterFirstRun);
    QFETCH(bool, fullDisk);
    QFETCH(QStringList, log);
    // Named like the helper, which is why the calls below use ::alerts.
    QFETCH(QStringList, alerts);

    FakeSystem fake;
    QStringList seen;
    ScriptedOperation operation(4, 3, &seen, completeAtStep);
    operation.setShowResult(showResult);
    operation.saves = fullDisk;
    // Only the first run is made under the 512-byte limit, and the fullDisk rows complete in that
    // run, so only the completing step's save fails.
    const auto firstRun = [&operation] { operation.run(); };
    if (fullDisk)
        KivTest::withFileSizeLimit(512, firstRun);
    else
        firstRun();
    QVERIFY(operation.isStarted());
    // A first run of this operation sets no deadline, so the test can set one itself.
    QCOMPARE(operation.getDeadline(), AConfigManagementOperation::kNoDeadline);
    if (deadlineAfterFirstRun != 0)
        operation.setDeadline(ScriptedOperation::nowMs() + deadlineAfterFirstRun);
    // Checks before each further run that no alert came yet: the result appears only on a run
    // after the completing one, within four runs.
    for (int cycle = 0; cycle < 4 && !operation.isFinished(); ++cycle) {
        QVERIFY(::alerts(fake).isEmpty());
        operation.run();
    }
    QVERIFY(operation.isFinished());
    QCOMPARE(seen, log);
    QCOMPARE(::alerts(fake), alerts);
    // QTEST compares with the "signs" column of the current row.
    QTEST(fake.alertSigns(), "signs");
    // The save owed meanwhile is made, for the tests after this one.
    QCOMPARE(ConfigFileSave::save(SystemConfig()), 0);
}

void TestConfigController::addressChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("normalized");

    // From the rows: doubled dots collapse, leading zeros drop within at most three digits a part,
    // parts above 255, letters and schemes are refused, and "localhost" passes.
    QTest::newRow("plain") << "10.0.0.1" << true << "10.0.0.1";
    QTest::newRow("doubled dot") << "10..0.0.1" << true << "10.0.0.1";
    QTest::newRow("leading zeros") << "010.000.0.01" << true << "10.0.0.1";
    QTest::newRow("loopback name") << "localhost" << true << "localhost";
    // An invalid address is returned unchanged by normalizedAddress.
    QTest::newRow("part too large") << "192.168.1.300" << false << "192.168.1.300";
    QTest::newRow("four digits") << "0010.0.0.1" << false << "0010.0.0.1";
    QTest::newRow("letters") << "a.b.c.d" << false << "a.b.c.d";
    QTest::newRow("scheme") << "http://10.0.0.1" << false << "http://10.0.0.1";
}

void TestConfigController::addressChecks()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QFETCH(QString, normalized);

    QCOMPARE(AddInstrumentConfigManagementOperation::isValidAddress(address), valid);
    QCOMPARE(AddInstrumentConfigManagementOperation::normalizedAddress(address), normalized);
}

void TestConfigController::requestIds_data()
{
    QTest::addColumn<QString>("reqid");
    QTest::addColumn<bool>("own");

    // A request id is "operation id:counter"; operation 7 takes any counter of its own id, and
    // refuses another id, a missing counter or a non-numeric id.
    QTest::newRow("first request") << "7:0" << true;
    QTest::newRow("a late reply to an earlier one") << "7:3" << true;
    QTest::newRow("another operation") << "8:0" << false;
    QTest::newRow("no counter") << "7" << false;
    QTest::newRow("not a number") << "x:0" << false;
}

void TestConfigController::requestIds()
{
    QFETCH(QString, reqid);
    QFETCH(bool, own);

    // Type 0 and id 7; only the id matters for these rows.
    AddInstrumentConfigManagementOperation operation(0, 7);
    QCOMPARE(operation.isOwnRequestId(reqid), own);
}

void TestConfigController::addDeviceAgainstMeterReplies_data()
{
    QTest::addColumn<QList<InstrumentConfig>>("configured");
    QTest::addColumn<QString>("meterName");
    QTest::addColumn<QStringList>("meterGroups");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("otherReqid"); // the reply carries this reqid instead
    QTest::addColumn<int>("status");         // injected status code; -1 the meter's own
    QTest::addColumn<QString>("message");    // empty: still connecting, no alert

    const QString address = QStringLiteral("10.0.0.5");
    const QString elsewhere = QStringLiteral("10.0.0.9");
    const QStringList two{"P1", "P2"};
    const QList<InstrumentConfig> none;
    // The meter's password is "pw", so the rows sending "x" are refused at login.
    QTest::newRow("added") << none << "Studio" << two << "pw"
                           << "" << -1 << "Instrument successfully added";
    // A wrong password is reported even when the reply carries another operation's request id.
    QTest::newRow("wrong password, whatever the reqid")
        << none << "Studio" << two << "x"
        << "99:0" << -1
        << "Could not add device because the password is incorrect. 10.0.0.5 refused the login.";
    // With the right password a foreign request id is ignored, so the operation keeps connecting.
    QTest::newRow("reply of another operation") << none << "Studio" << two << "pw"
                                                << "99:0" << -1 << "";
    // Status 7 is no usable answer, so the operation keeps connecting and no alert is shown.
    QTest::newRow("meter busy") << none << "Studio" << two << "pw"
                                << "" << 7 << "";
    QTest::newRow("same name, other address")
        << QList<InstrumentConfig>{instrument("Studio", elsewhere, {"P1"}, false)} << "Studio"
        << two << "pw"
        << "" << -1
        << "Could not add device because there is another device in the network with the same "
           "\"Identification for Logging\" system setting and a different IP";
    // The configured device's P2 is imported and the meter also has P2, so the add is refused
    // naming that group.
    QTest::newRow("imported under the same name")
        << QList<InstrumentConfig>{instrument("Studio", elsewhere, {"P2"}, true)} << "Studio" << two
        << "pw"
        << "" << -1
        << "Could not add device Studio because of the audiogroup P2 that already exists as "
           "imported.";
    QTest::newRow("same address, other name")
        << QList<InstrumentConfig>{instrument("Other", address, {"X"}, false)} << "Studio" << two
        << "pw"
        << "" << -1
        << "Could not add device Other because there is Studio running at this ip address.";
    // The same address under another name is accepted when all of the configured device's
    // audiogroups are imported.
    QTest::newRow("same address, other name, all imported")
        << QList<InstrumentConfig>{instrument("Other", address, {"X"}, true)} << "Studio" << two
        << "pw"
        << "" << -1 << "Instrument successfully added";
    QTest::newRow("no audiogroups")
        << none << "Studio" << QStringList() << "pw"
        << "" << -1
        << "Could not add device because there is no logging service in the audiogroup defined!";
    // 19 configured plus one new makes 20 and is accepted; the next row's 21 is refused as one
    // more than allowed.
    QTest::newRow("19 known plus 1 new")
        << QList<InstrumentConfig>{instrument("Studio", address, numbered("G", 1, 19), false)}
        << "Studio" << numbered("G", 1, 20) << "pw"
        << "" << -1 << "Instrument successfully added";
    QTest::newRow("19 known plus 2 new")
        << QList<InstrumentConfig>{instrument("Studio", address, numbered("G", 1, 19), false)}
        << "Studio" << numbered("G", 1, 21) << "pw"
        << "" << -1
        << "Could not add device. You tried to add 2 audiogroups, and that is 1 more than the "
           "maximum allowed.";
    // The two names differ only by a space and would share one database file, so the add is
    // refused.
    QTest::newRow("two audiogroups of one file")
        << none << "Studio" << QStringList{"Main L", "MainL"} << "pw"
        << "" << -1
        << "Could not add device Studio because its audiogroup Main L would use the same "
           "database file as the audiogroup MainL of Studio.";
}

void TestConfigController::addDeviceAgainstMeterReplies()
{
    QFETCH(QList<InstrumentConfig>, configured);
    QFETCH(QString, meterName);
    QFETCH(QStringList, meterGroups);
    QFETCH(QString, password);
    QFETCH(QString, otherReqid);
    QFETCH(int, status);
    QFETCH(QString, message);

    // The fake hands this view controller to the operation, so its dialog signals reach the
    // lambdas below.
    FakeSystem fake;
    AddInstrumentViewController view;
    FakeSystem::Objects objects;
    objects.addInstrumentViewController = &view;
    fake.setObjects(objects);
    SystemConfig current;
    current.setInstruments(configured);
    fake.setCurrentConfig(current);
    QStringList pleaseWait;
    connect(&view, &AddInstrumentViewController::showPleaseWaitDialog,
            [&pleaseWait](const QString &text) { pleaseWait << text; });
    QList<AAddInstrumentView::Field> corrected;
    connect(&view, &AddInstrumentViewController::showToCorrect,
            [&corrected](AAddInstrumentView::Field field) { corrected << field; });

    MeterSimulator meter;
    meter.setInstrumentName(meterName);
    meter.setPassword(QStringLiteral("pw"));
    meter.setAudioGroupNames(meterGroups);

    // Id 7 matches the "7:0" request id the operation's first request carries.
    AddInstrumentConfigManagementOperation operation(0, 7);
    MeterLoopback loopback(operation, meter);
    loopback.status = status;
    loopback.reqid = otherReqid;
    operation.submit(QStringLiteral("10.0.0.5"), password);
    // Six cycles leave room for the request, the reply, the checks and the result.
    loopback.run(operation, 6);
    const QStringList &urls = loopback.urls;

    QCOMPARE(pleaseWait, QStringList{"Please wait. Connecting..."});
    // The first request always goes to port 80 and the configuration path of the address submitted
    // without a scheme.
    QCOMPARE(urls.value(0), QStringLiteral("http://10.0.0.5:80/getConfiguration"));
    if (message.isEmpty()) {
        // No usable answer: one request so far, the next after 2000 ms.
        QVERIFY(!operation.isFinished());
        // Still connecting after six cycles shows the retry interval was not reached in that time.
        QCOMPARE(operation.getState(),
                 int(AddInstrumentConfigManagementOperation::StateConnecting));
        QCOMPARE(urls.size(), 1);
        QVERIFY(alerts(fake).isEmpty());
        return;
    }
    QCOMPARE(alerts(fake), QStringList{message});
    const bool added = message == QLatin1String("Instrument successfully added");
    // A refusal brings the dialog back, the keyboard in the field to correct, and waits.
    QCOMPARE(operation.isFinished(), added);
    if (!added) {
        QCOMPARE(operation.getState(), int(AddInstrumentConfigManagementOperation::StateWaiting));
        // A wrong password puts the keyboard in the password field; every other refusal in these
        // rows in the address field.
        QCOMPARE(corrected, QList<AAddInstrumentView::Field>{
                                message.contains(QLatin1String("password is incorrect"))
                                    ? AAddInstrumentView::PasswordField
                                    : AAddInstrumentView::AddressField});
    }
    // Only a success applies a configuration, and exactly one.
    QCOMPARE(fake.appliedConfigs().size(), added ? 1 : 0);
    if (added) {
        const InstrumentConfig stored = fake.getSystemConfig().getInstrument(meterName);
        // The stored instrument carries the scheme, the submitted password and one audiogroup per
        // meter group, e.g. 20 in the "19 known plus 1 new" row.
        QCOMPARE(stored.getIpAdr(), QStringLiteral("http://10.0.0.5"));
        QCOMPARE(stored.getPass(), password);
        QCOMPARE(stored.getAgConfigCount(), meterGroups.size());
    }
}

void TestConfigController::addDeviceFailureNamesAddressAndCause_data()
{
    QTest::addColumn<int>("networkError"); // of every reply; 0: the meter's own reply
    QTest::addColumn<int>("status");       // injected status code; -1 the meter's own
    QTest::addColumn<bool>("deadlinePasses");
    QTest::addColumn<QString>("message");

    // A refused or unknown address is told at once, without waiting for the deadline.
    QTest::newRow("connection refused")
        << int(QNetworkReply::ConnectionRefusedError) << -1 << false
        << "Could not add device at 10.0.0.5: the connection was refused.";
    QTest::newRow("address not found") << int(QNetworkReply::HostNotFoundError) << -1 << false
                                       << "Could not add device at 10.0.0.5: the address was not "
                                          "found.";
    QTest::newRow("no answer in time")
        << int(QNetworkReply::OperationCanceledError) << -1 << true
        << "Add device operation timed out. No answer from 10.0.0.5 in time.";
    // The network answers, but status 7 every time, so only the deadline ends the try.
    QTest::newRow("busy until the deadline")
        << 0 << 7 << true
        << "Add device operation timed out. 10.0.0.5 answered, but not with its configuration.";
}

void TestConfigController::addDeviceFailureNamesAddressAndCause()
{
    QFETCH(int, networkError);
    QFETCH(int, status);
    QFETCH(bool, deadlinePasses);
    QFETCH(QString, message);

    FakeSystem fake;
    MeterSimulator meter;
    meter.setInstrumentName(QStringLiteral("Studio"));
    meter.setPassword(QStringLiteral("pw"));
    meter.setAudioGroupNames({QStringLiteral("P1")});
    AddInstrumentConfigManagementOperation operation(0, 7);
    MeterLoopback loopback(operation, meter);
    loopback.networkError = networkError;
    loopback.status = status;
    operation.submit(QStringLiteral("10.0.0.5"), QStringLiteral("pw"));
    // Four cycles are enough for a refused or unknown address to be told; the deadline rows show
    // no alert yet.
    loopback.run(operation, 4);
    QCOMPARE(alerts(fake).isEmpty(), deadlinePasses);
    if (deadlinePasses) {
        // A deadline of 0 lies in the past, so the next runs time out.
        operation.setDeadline(0);
        loopback.run(operation, 2);
    }
    // Told, and back to the dialog for another address: the operation goes on.
    QCOMPARE(alerts(fake), QStringList{message});
    QVERIFY(!operation.isFinished());
    QCOMPARE(operation.getState(), int(AddInstrumentConfigManagementOperation::StateWaiting));
    // The failed try also clears the deadline, so the next submit starts afresh.
    QCOMPARE(operation.getDeadline(), AConfigManagementOperation::kNoDeadline);

    // A late answer to the refused try is not taken for the next one.
    const int asked = loopback.urls.size();
    // Back to the meter's own replies for the new try.
    loopback.networkError = 0;
    loopback.status = -1;
    operation.submit(QStringLiteral("10.0.0.5"), QStringLiteral("pw"));
    operation.run();
    operation.run();
    QCOMPARE(loopback.urls.size(), asked + 1);
    // The new try's reply is copied and rewritten to counter 0, the first try's; isOwnRequestId
    // alone accepts that id, so staying in StateConnecting shows the current try's counter is
    // checked as well.
    const QString late = QString(loopback.replies.last())
                             .replace(QRegularExpression("<reqid>[^<]*</reqid>"),
                                      QStringLiteral("<reqid>7:0</reqid>"));
    operation.onNetworkReply(0, ARequest::GETCONFIG, &late);
    operation.run();
    QCOMPARE(operation.getState(), int(AddInstrumentConfigManagementOperation::StateConnecting));
    // The unaltered reply of the new try still waits in replies and is delivered here, which
    // completes the add.
    loopback.run(operation, 4);
    QVERIFY(operation.isFinished());
    QCOMPARE(alerts(fake).last(), QStringLiteral("Instrument successfully added"));
}

void TestConfigController::refusesNamesTheFileCannotCarry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");

    // Control characters as they stand, which the reply reader takes; a reference to one
    // makes the reply not well-formed.
    QTest::newRow("audiogroup") << "S"
                                << "Bad\x01"
                                << "Could not add device. Audiogroup name \"Bad\" holds characters "
                                   "that cannot be stored in the configuration file.";
    QTest::newRow("instrument") << "S\x1b"
                                << "Main"
                                << "Could not add device. Instrument name \"S\" holds characters "
                                   "that cannot be stored in the configuration file.";
}

void TestConfigController::refusesNamesTheFileCannotCarry()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(QString, message);

    // The reply reader refuses such a reply; it must end in the reason, not a time-out.
    FakeSystem fake;
    // The first run sends the first request, id "7:0", which the written reply below carries.
    AddInstrumentConfigManagementOperation operation(0, 7);
    operation.submit(QStringLiteral("10.0.0.5"), QStringLiteral("pw"));
    operation.run();
    // A minimal successful reply with status 0 and one data source, with the name and source put
    // in.
    const QString reply =
        QStringLiteral("<response><version>0.1</version><reqid>7:0</reqid><status><code>0</code>"
                       "</status><confid>c1</confid><Name>%1</Name><ModelNumber>m</ModelNumber>"
                       "<SerialNumber>s</SerialNumber><LoudnessMeasurement><DataSource>"
                       "<SourceName>%2</SourceName></DataSource></LoudnessMeasurement></response>")
            .arg(name, source);
    operation.onNetworkReply(0, ARequest::GETCONFIG, &reply);
    // Runs until an alert, at most four times, well before a deadline could pass, so the alert
    // must come from the refused names.
    for (int cycle = 0; cycle < 4 && alerts(fake).isEmpty(); ++cycle)
        operation.run();
    QCOMPARE(alerts(fake), QStringList{message});
    // A refused reply applies nothing.
    QVERIFY(fake.appliedConfigs().isEmpty());
}

void TestConfigController::answersWithoutAnOperationCloseTheDialogs()
{
    FakeSystem fake;
    AddInstrumentViewController addView;
    ConfirmationViewController confirmation;
    FakeSystem::Objects objects;
    objects.addInstrumentViewController = &addView;
    objects.confirmationViewController = &confirmation;
    fake.setObjects(objects);
    QSignalSpy addHidden(&addView, &AddInstrumentViewController::hide);
    QSignalSpy addWaitHidden(&addView, &AddInstrumentViewController::hidePleaseWaitDialog);
    QSignalSpy confirmationHidden(&confirmation, &ConfirmationViewController::hide);
    QSignalSpy confirmationWaitHidden(&confirmation, &ConfirmationViewController::hidePleaseWait);

    ConfigController controller;
    // Neither answer finds a waiting operation; each still hides the confirmation dialog and its
    // wait dialog once, giving counts of 2.
    controller.confirmOperation();
    controller.refuseOperation();
    QCOMPARE(confirmationHidden.count(), 2);
    QCOMPARE(confirmationWaitHidden.count(), 2);
    // The same holds for the add-device dialog: submit and cancel each hide it and its wait
    // dialog.
    controller.submitAddInstrument(QStringLiteral("10.0.0.1"), QStringLiteral("pw"));
    controller.cancelAddInstrument();
    QCOMPARE(addHidden.count(), 2);
    QCOMPARE(addWaitHidden.count(), 2);
    QCOMPARE(controller.operationCount(), 0);

    // An add-device answer for a delete operation is not taken by it.
    controller.requestDeleteAudiogroups({{QStringLiteral("m"), QStringLiteral("a")}});
    controller.submitAddInstrument(QStringLiteral("10.0.0.1"), QStringLiteral("pw"));
    QCOMPARE(addHidden.count(), 3);
    // clear removes the queued delete as well.
    controller.clear();
    QCOMPARE(controller.operationCount(), 0);
}

void TestConfigController::failedPauseChangesNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");

    // Each type gives its own failure text when the pause fails.
    QTest::newRow("add device") << int(ConfigController::AddInstrument)
                                << "Could not add the instrument to the configuration";
    QTest::newRow("delete audiogroups") << int(ConfigController::DeleteAudiogroups)
                                        << "Could not remove the instrument from configuration";
    QTest::newRow("logging") << int(ConfigController::StopManualAcquisition)
                             << "Could not perform requested operation";
}

void TestConfigController::failedPauseChangesNothing()
{
    QFETCH(int, type);
    QFETCH(QString, message);

    // An instrument whose controllers have ended never reports paused.
    FakeSystem fake;
    SystemConfig current;
    current.setInstruments({instrument("Old", "10.0.0.9", {"A"}, false)});
    fake.setCurrentConfig(current);
    // One instrument is added and then stopped; waiting until all have finished, up to 5 s,
    // ensures it can no longer report paused.
    InstrumentManager manager;
    fake.setInstrumentManager(&manager);
    QCOMPARE(manager.addInstrument(true, current.getInstrument("Old")), 0);
    manager.stopAll();
    QTRY_VERIFY_WITH_TIMEOUT(manager.areAllFinished(), 5000);

    std::unique_ptr<AConfigManagementOperation> operation;
    MeterSimulator meter;
    meter.setInstrumentName(QStringLiteral("Studio"));
    meter.setAudioGroupNames({QStringLiteral("P1")});
    std::unique_ptr<MeterLoopback> loopback;
    if (type == ConfigController::AddInstrument) {
        // Submitted with an empty password; the meter has none set here.
        auto *add = new AddInstrumentConfigManagementOperation(type, 3);
        operation.reset(add);
        loopback = std::make_unique<MeterLoopback>(*add, meter);
        add->submit(QStringLiteral("10.0.0.5"), QString());
    } else if (type == ConfigController::DeleteAudiogroups) {
        operation = std::make_unique<DeleteAudiogroupConfigManagementOperation>(
            type, 3, QMultiMap<QString, QString>{{QStringLiteral("Old"), QStringLiteral("A")}});
        operation->onConfirm();
    } else {
        operation = std::make_unique<AcquisitionStartStopConfigManagementOperation>(type, 3);
    }
    QElapsedTimer clock;
    clock.start();
    // The add operation needs the loopback for its meter reply; the other types only run.
    if (loopback)
        loopback->run(*operation, 6);
    else
        for (int cycle = 0; cycle < 4 && !operation->isFinished(); ++cycle)
            operation->run();

    // The add-device dialog is back for another try.
    QCOMPARE(operation->isFinished(), type != ConfigController::AddInstrument);
    // Taking at least kPauseWaitMs shows the operation waited out the whole pause wait before
    // giving up; on failure the elapsed time and alerts are printed.
    QVERIFY2(
        clock.elapsed() >= AConfigManagementOperation::kPauseWaitMs,
        qPrintable(QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(alerts(fake).join(';'))));
    QCOMPARE(alerts(fake), QStringList{message});
    QVERIFY(fake.appliedConfigs().isEmpty());
    // Nothing applied and the instrument still held, as before the operation.
    QCOMPARE(manager.getInstruments().size(), 1);
    // The manager is destroyed before the fake, so the fake must not keep a pointer to it.
    fake.setInstrumentManager(nullptr);
}

void TestConfigController::commandsRefusedWithAlerts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("setup"); // 0 none, 1 a report running, 2 a delete queued
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QList<int>>("queuedTypes");

    QTest::newRow("delete while a report runs")
        << int(SystemCommand::RemoveAudiogroups) << 1
        << "Could not delete audiogroups; report generation in progress." << QList<int>();
    QTest::newRow("delete") << int(SystemCommand::RemoveAudiogroups) << 0 << ""
                            << QList<int>{ConfigController::DeleteAudiogroups};
    QTest::newRow("report while a delete waits")
        << int(SystemCommand::StartGenerateManualReport) << 2
        << "Could not generate reports; delete audiogroup operation pending."
        << QList<int>{ConfigController::DeleteAudiogroups};
    QTest::newRow("report of nothing")
        << int(SystemCommand::StartGenerateManualReport) << 0
        << "Could not generate reports; no audiogroups selected." << QList<int>();
    QTest::newRow("import from the data folder")
        << int(SystemCommand::RequestDbImport) << 0
        << "Import operation is not allowed for files from KIV's data folder. Please move the "
           "file you wish to import to another folder and try again."
        << QList<int>();
}

void TestConfigController::commandsRefusedWithAlerts()
{
    QFETCH(int, type);
    QFETCH(int, setup);
    QFETCH(QString, alert);
    QFETCH(QList<int>, queuedTypes);

    FakeSystem fake;
    GenerateReportViewController reports;
    FakeSystem::Objects objects;
    objects.generateReportViewController = &reports;
    fake.setObjects(objects);
    // Not started as a thread; processCommands below runs the command inline.
    SystemController controller(nullptr);
    // A report in progress makes a delete request refused.
    if (setup == 1)
        reports.startMonitoring({{QStringLiteral("m"), QStringLiteral("a")}}, 21600000);
    // A queued delete makes a report request refused.
    if (setup == 2)
        controller.getConfigController().requestDeleteAudiogroups({{"m", "a"}});

    CommandParameter *parameter = nullptr;
    if (type == SystemCommand::RemoveAudiogroups)
        parameter = new RemoveAudiogroupCommandParameter({{"m", "a"}});
    else if (type == SystemCommand::StartGenerateManualReport)
        parameter = new StartGenerateManualReportCommandParameter({}, 21600000);
    else
        parameter = new DBImportRequestCommandParameter(
            getDataFolderFilePath(QStringLiteral("I__mA__a_kivDb.db")), false, QString());
    // enqueue accepts every command; refusals happen when it is processed.
    QCOMPARE(controller.enqueue(new Command(type, parameter)), 0);
    controller.processCommands();

    QCOMPARE(alerts(fake), alert.isEmpty() ? QStringList() : QStringList{alert});
    // Only the accepted delete leaves an operation queued.
    QCOMPARE(controller.getConfigController().queuedTypes(), queuedTypes);
}

namespace {

// Reads the file on disk, not the configuration in use.
int storedTimeout()
{
    return loadSystemConfigFromFile(systemConfigFileName()).getAcquisitionTimeout();
}

SystemConfig timeoutConfig(int timeout)
{
    SystemConfig config;
    config.setAcquisitionTimeout(timeout);
    return config;
}

// "_config.xml" holds 3000 when a row begins; 4000 is in use.
const SystemConfig kOlder = timeoutConfig(3000);
const SystemConfig kNewer = timeoutConfig(4000);

// Runs a save or write-back under a 512-byte file size limit and returns its result, -1 for a
// failure in these rows.
int onFullDisk(const std::function<int()> &save)
{
    int result = 0;
    KivTest::withFileSizeLimit(512, [&] { result = save(); });
    return result;
}

} // namespace

void TestConfigController::owedSaveKeepsItsPromise_data()
{
    QTest::addColumn<std::function<void()>>("steps");
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<int>("stored");
    const auto failedSave = [] {
        // A save of the settings in use that fails and so becomes owed.
        QCOMPARE(onFullDisk([] { return ConfigFileSave::save(kNewer); }), -1);
    };
    const QString path = getDataFolderFilePath(systemConfigFileName());
    // The owed save is made only at the close.
    QTest::newRow("a failed save, tried at the close")
        << std::function<void()>(failedSave) << false << 4000;
    // The running program retries the owed save and writes 4000 before the close.
    QTest::newRow("a failed save, retried while running")
        << std::function<void()>(failedSave) << true << 4000;
    // The folder watch wrote back settings it read before the failed save.
    QTest::newRow("an older write-back after a failed save") << std::function<void()>([=] {
        failedSave();
        QVERIFY(QFile::remove(path));
        QCOMPARE(ConfigFileSave::writeBack(kOlder), 0);
    }) << false << 4000;
    // A failed write-back followed by a successful one of older settings changes nothing: the owed
    // save still writes 4000.
    QTest::newRow("a failed write-back after a failed save") << std::function<void()>([=] {
        failedSave();
        QVERIFY(QFile::remove(path));
        QCOMPARE(onFullDisk([] { return ConfigFileSave::writeBack(kOlder); }), -1);
        QCOMPARE(ConfigFileSave::writeBack(kOlder), 0);
    }) << false << 4000;
    // Another program or the user puts a file there before the owed write-back is tried.
    QTest::newRow("an owed write-back and a file made meanwhile") << std::function<void()>([=] {
        QVERIFY(QFile::remove(path));
        QCOMPARE(onFullDisk([] { return ConfigFileSave::writeBack(kNewer); }), -1);
        QCOMPARE(saveSystemConfigToFile(timeoutConfig(2500), systemConfigFileName()), 0);
    }) << false << 2500;
}

// A save that failed (a full disk) is owed: the running program writes the settings in use
// once it can, and so does the close, unless a file was made meanwhile where only a write-back
// is owed. Through the control thread's own cycle and close.
void TestConfigController::owedSaveKeepsItsPromise()
{
    QFETCH(std::function<void()>, steps);
    QFETCH(bool, whileRunning);
    QFETCH(int, stored);
    class InUse : public FakeSystem
    {
    public:
        // The fake reports revision 2 for the configuration in use.
        quint64 getSystemConfigRevision() override { return 2; }
    } fake;
    NUVNetworkAccessManager network(nullptr);
    FakeSystem::Objects objects;
    objects.networkAccessManager = &network;
    fake.setObjects(objects);
    // Each row starts with 3000 in the file.
    QCOMPARE(ConfigFileSave::save(kOlder), 0);
    SystemController controller(nullptr);
    QSignalSpy finished(&controller, &QThread::finished);
    network.startThread();
    controller.startThread();
    // The controller must be running before the steps, so its cycle can retry the owed save.
    QTRY_COMPARE_WITH_TIMEOUT(controller.getState(), int(SystemController::StateRunning), 5000);
    // Owns the fake's instrument manager so it is deleted at the end of the test.
    std::unique_ptr<InstrumentManager> manager(fake.instrumentManager());
    // 4000 is in use from here on, while the file still holds 3000.
    fake.setCurrentConfig(kNewer);

    steps();
    // Closed whatever was seen: a thread left running would end the test program.
    const bool storedWhileRunning =
        QTest::qWaitFor([&] { return storedTimeout() == stored; }, whileRunning ? 15000 : 0);
    controller.requestClose();
    QVERIFY(finished.wait(5000));
    QVERIFY(network.wait(5000));
    // In the whileRunning rows the value must have been on disk before the close.
    QVERIFY(storedWhileRunning || !whileRunning);
    // After the close the file holds the expected value in every row.
    QCOMPARE(storedTimeout(), stored);
}

// A quit from a window while a save is owed waits only a moment for a save that another
// thread holds (its folder does not answer), and says why, instead of freezing the window.
void TestConfigController::quitWaitsNotForAHangingSave()
{
    class Hanging : public FakeSystem
    {
    public:
        // Reports revision 2, as in the other tests with settings in use.
        quint64 getSystemConfigRevision() override { return 2; }
        // Signals that a save has entered, then blocks until the gate is released, so a save can
        // be held inside the read of the settings.
        SystemConfig getSystemConfig() override
        {
            entered.release();
            gate.acquire();
            return FakeSystem::getSystemConfig();
        }
        QSemaphore entered;
        QSemaphore gate;
    } fake;
    // 4000 in use, 3000 in the file, and the failed save below makes a save owed.
    fake.setCurrentConfig(kNewer);
    QCOMPARE(ConfigFileSave::save(kOlder), 0);
    QCOMPARE(onFullDisk([] { return ConfigFileSave::save(kNewer); }), -1);

    // The close's save holds the file until the gate opens.
    std::thread closing([] { ConfigFileSave::saveOwedAtClose(); });
    std::atomic<int> result{1};
    QString problem;
    std::thread quit;
    // If a check fails early, the gate opens for both threads and they are joined, since a
    // joinable std::thread destroyed ends the program.
    auto join = qScopeGuard([&] {
        fake.gate.release(2);
        closing.join();
        if (quit.joinable())
            quit.join();
    });
    // Waits up to 10 s for the closing save to be held inside the gate.
    QVERIFY(fake.entered.tryAcquire(1, 10000));
    // result starts at 1, which the save never returns, so the wait below sees when it has
    // returned.
    quit = std::thread([&] { result = ConfigFileSave::saveOwedNow(&problem); });
    QTRY_VERIFY_WITH_TIMEOUT(result != 1, 10000);
    QCOMPARE(result.load(), -1);
    // The wait's bound, as the question shows it: longer is a freeze at Quit.
    QCOMPARE(problem, QStringLiteral("a save of it has not ended after 0.5 s"));
    // From here the threads are joined by hand; one release lets the held closing save finish.
    join.dismiss();
    fake.gate.release();
    closing.join();
    quit.join();
    // The closing save wrote the settings in use and left no save owed.
    QCOMPARE(storedTimeout(), 4000);
    QVERIFY(!ConfigFileSave::isOwed());
}

// _config.xml removed alone while in use is written again from the settings in use and told
// once, also when the close comes before the next look; a start that found none writes none
// until a save makes it.
void TestConfigController::removedConfigFileIsWrittenBack()
{
    class InUse : public FakeSystem
    {
    public:
        // Reports revision 2 for the settings in use, which hold 4000.
        quint64 getSystemConfigRevision() override { return 2; }
    } fake;
    SystemConfig inUse;
    inUse.setAcquisitionTimeout(4000);
    fake.setCurrentConfig(inUse);
    const QString path = getDataFolderFilePath(systemConfigFileName());
    auto timeout = [] {
        return loadSystemConfigFromFile(systemConfigFileName()).getAcquisitionTimeout();
    };
    // Every repeat of a text is written, so that each telling counts.
    KivTest::CapturedLog *log = KivTest::captureLog();
    std::int64_t now = 0;
    // Each read of the repeat clock moves it 120000 ms on.
    ORQ::gLogger.load()->setRepeatClock([&now] { return now += 120000; });
    // Puts the logger's own clock back however the test ends.
    auto restoreClock = qScopeGuard([] { ORQ::gLogger.load()->setRepeatClock({}); });
    const QString told = QStringLiteral("was removed while in use");

    // The first start finds no file.
    QFile::remove(path);
    InstanceLock lock;
    // The watches below need the data folder lock.
    QCOMPARE(lock.acquire(getDataFolderPath()), InstanceLock::Acquired);
    {
        DataFolderWatch firstStart(lock, getDataFolderPath());
        firstStart.configLoaded();
        firstStart.lookNow();
        // A start that found no file does not write one on its own.
        QVERIFY(!QFile::exists(path));
        // The file its first save makes is kept from then on.
        QCOMPARE(ConfigFileSave::save(SystemConfig()), 0);
        // After its first save the file is kept: its removal is noticed, the file is written from
        // the settings in use, 4000, and told once.
        firstStart.lookNow();
        QVERIFY(QFile::remove(path));
        firstStart.lookNow();
        QCOMPARE(timeout(), 4000);
        QCOMPARE(log->count(told), 1);
    }
    QCOMPARE(ConfigFileSave::save(SystemConfig()), 0);
    // A watch that starts with a file writes it back after a removal and tells it again.
    DataFolderWatch watch(lock, getDataFolderPath());
    watch.configLoaded();
    QVERIFY(QFile::remove(path));
    watch.lookNow();
    QCOMPARE(timeout(), 4000);
    QCOMPARE(log->count(told), 2);

    // Gone on a full disk: told once, while the owed save tries again.
    QVERIFY(QFile::remove(path));
    // Under the size limit the file cannot be written; two looks tell the removal only once.
    KivTest::withFileSizeLimit(512, [&watch] {
        watch.lookNow();
        watch.lookNow();
    });
    QVERIFY(!QFile::exists(path));
    QCOMPARE(log->count(told), 3);
    // With the limit gone, the close writes the settings in use.
    ConfigFileSave::saveOwedAtClose();
    QCOMPARE(timeout(), 4000);

    QVERIFY(QFile::remove(path));
    // The file is removed again and the close comes before the watch's next look.
    SystemController controller(nullptr);
    controller.setDataFolderWatch(&watch);
    controller.requestClose();
    controller.step();
    controller.step();
    // Two steps after requestClose bring the controller to stopping, and the close wrote the file
    // back.
    QCOMPARE(controller.getState(), int(SystemController::StateStopping));
    QCOMPARE(timeout(), 4000);
}

// Runs the test class under a QApplication.
KIV_TEST_MAIN(TestConfigController, QApplication)
#include "tst_configcontroller.moc"
