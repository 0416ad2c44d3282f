// The device session state machine against a scripted network interface and clock.
#include "FakeSystem.h"
#include "KivTest.h"

#include <AAudioGroup.h>
#include <ADeviceNetworkInterface.h>
#include <AInstrument.h>
#include <AcquisitionRequest.h>
#include <AcquisitionTimecodeCommandParameter.h>
#include <AgDataModel.h>
#include <AgTimestamp.h>
#include <Device.h>
#include <DeviceNetworkInterfaceReply.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <LoginRequest.h>
#include <ORQLogging.h>
#include <SessionWatch.h>
#include <StopCauses.h>
#include <StampRuns.h>
#include <SystemConfig.h>

#include <Command.h>

#include <QDir>
#include <QList>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <functional>
#include <memory>

namespace {

// Records what the device sends; refuses on demand.
class ScriptedInterface : public ADeviceNetworkInterface
{
public:
    struct Sent
    {
        int type;
        QString reqid;
        bool hijack;
        QString hijackId;
        QString session;
        QMap<QString, QString> lastTimestamps;
    };

    ScriptedInterface() : ADeviceNetworkInterface(QStringLiteral("M")) {}

    bool send(ARequest::CommandType type, const ARequest &request, const QString &,
              const QString &) override
    {
        ++attempts;
        if (!accept)
            return false;
        Sent sent{type, request.getReqId(), false, QString(), QString(), {}};
        if (auto *login = dynamic_cast<const LoginRequest *>(&request)) {
            sent.hijack = login->getHijack();
            sent.hijackId = login->getHijackId();
        } else if (auto *data = dynamic_cast<const AcquisitionRequest *>(&request)) {
            sent.session = data->getSession();
            sent.lastTimestamps = data->getLastTimestamps();
        }
        this->sent.append(sent);
        return true;
    }
    qint64 msUntilReady() const override { return busyMs; }

    QList<Sent> sent;
    int attempts = 0;
    bool accept = true;
    qint64 busyMs = 0;
};

class ClockedDevice : public Device
{
public:
    qint64 now = 1000000;
    // This computer's clock; 0: the real one.
    qint64 utc = 0;
    ARequest *makeRequest(int kind) { return createRequest(kind); }
    // Once set, the audiogroups' controllers are the test's: these log, and their batches
    // and questions for their newest sample go to these instead of running controllers.
    QStringList logging{QStringLiteral("A")};
    std::function<void(AgDataVector *)> takeBatch;
    std::function<void()> timestampAsked;

protected:
    qint64 nowMs() const override { return now; }
    qint64 utcNowMs() const override { return utc != 0 ? utc : Device::utcNowMs(); }
    bool isAudioGroupLogging(const QString &name) const override
    {
        return takeBatch ? logging.contains(name) : Device::isAudioGroupLogging(name);
    }
    int postSamples(const QString &name, AgDataVector *batch) override
    {
        if (!takeBatch)
            return Device::postSamples(name, batch);
        takeBatch(batch);
        return 0;
    }
    void requestTimestamp(const QString &name) override
    {
        if (timestampAsked)
            timestampAsked();
        else
            Device::requestTimestamp(name);
    }
};

QString replyText(int code, const QString &extra = QString())
{
    return QStringLiteral("<response><version>1.0</version><reqid>1</reqid><status><code>%1</code>"
                          "<text>t</text></status><confid>C1</confid>%2</response>")
        .arg(code)
        .arg(extra);
}

QString loginReply(int code)
{
    return replyText(code, QStringLiteral("<session>S%1</session>").arg(code));
}

QString configReply(int code, const QString &name = QStringLiteral("M"))
{
    return replyText(code,
                     QStringLiteral("<LoudnessMeasurement><Name>%1</Name><ModelNumber>LM"
                                    "</ModelNumber><SerialNumber>1</SerialNumber><DataSource>"
                                    "<SourceName>A</SourceName></DataSource></LoudnessMeasurement>")
                         .arg(name));
}

// A data reply carrying samples for audiogroup A at the given time stamps; the meter says
// `available` are available (-1: as many as it sends).
QString dataReplyWithSamples(const QList<qint64> &stamps, int available = -1)
{
    QString samples;
    for (qint64 stamp : stamps)
        samples += QStringLiteral("<AGData><tmStamp>%1</tmStamp><pgmid>1</pgmid><TP>-3.00</TP>"
                                  "</AGData>")
                       .arg(stamp);
    return replyText(0, QStringLiteral("<AGDataList><Name>A</Name><numAvail>%1</numAvail>%2"
                                       "</AGDataList>")
                            .arg(available < 0 ? stamps.size() : available)
                            .arg(samples));
}

// Rounds of toldWhatIsNotStored that the program does not ask in: the meter keeps the
// samples measured in it, or loses them.
constexpr int kUnasked = 100000;
constexpr int kLost = 100001;
// A round in which the meter's clock goes back a second half-way: it stamps the second half
// as the first.
constexpr int kBackInside = 100002;
// A round whose reply comes 12 s after the meter made it, as from a meter that answers late;
// the same with the meter's clock 2 s ahead.
constexpr int kLate = 100003;
constexpr int kLateAhead = 100004;

QString dataReply(int code)
{
    return replyText(code, QStringLiteral("<AGDataList><Name>A</Name><numAvail>0</numAvail>"
                                          "</AGDataList>"));
}

// A meter as runMeter plays it: the body of its reply to a request of a type (a null text:
// the request fails on the network; kSamples: a success with A's next three samples after
// the one asked after; kOldSamples: a success with three samples up to that one, as from a
// clock set back), what A's store answers a batch with a new sample (0: stored), how long a
// reply takes, and how long A's controller takes to answer.
const QString kSamples = QStringLiteral("samples");
const QString kOldSamples = QStringLiteral("old samples");
struct ScriptedMeter
{
    std::function<QString(int type)> answer;
    std::function<int()> storeCode = [] { return 0; };
    // The store's words for a code it refused a batch with.
    QString storeProblem = QStringLiteral("database or disk is full");
    std::function<qint64()> latencyMs = [] { return qint64(20); };
    std::function<qint64()> storeMs = [] { return qint64(30); };
    // Told of each answer of A's controller that comes this long after its question, ms.
    std::function<void(qint64 lateMs)> controllerLate = [](qint64) {};
};

// Audiogroups of these names, logging.
QList<AgConfig> groupsNamed(const QStringList &names)
{
    QList<AgConfig> groups;
    for (const QString &name : names) {
        AgConfig group;
        group.setName(name);
        groups.append(group);
    }
    return groups;
}

} // namespace

class DeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stageTable_data();
    void stageTable();
    void unknownCodeLoggedOncePerReply();
    void renamedMeterIsLoggedNotMerged();
    void invalidSuccessDoesNotAdvance();
    void loginPacing();
    void nextStepDueFollowsPacing();
    void dataPacingAndReadiness();
    void refusedDataSendKeepsReadiness();
    void requestIdWraps();
    void hijackNeedsExplicitPermission();
    void hijackQuestionRefusedForgetsTakeOver();
    void inactiveDeviceSendsNothing();
    void networkErrorChangesNothing();
    void staleTimestampAfterDispatchIgnored();
    void storeResultMakesReadyWithoutAsking();
    void resumeAsksAtOnceForBatchesDroppedByPause();
    void strayFutureSampleCountsOnce();
    void stampRunsStayBounded();
    void countsWaitAMinuteAtMostAndAreWrittenAtStop();
    void toldWhatIsNotStored_data();
    void toldWhatIsNotStored();
    void stopCausesLoggedOnce_data();
    void stopCausesLoggedOnce();
    void refusedPasswordAskedSlowly_data();
    void refusedPasswordAskedSlowly();
    void dataRefusedBySessionsAskedSlowly();
    void sessionEndedAgainAndAgainTold_data();
    void sessionEndedAgainAndAgainTold();
    void storeResultsOfOneReplyWakeOnce();
    void noTimestampAsksWhileRequestInFlight();
    void storeThatCannotOpenIsAskedAtItsPace();
    void configurationAskedAgainIsHeld_data();
    void configurationAskedAgainIsHeld();
    void configurationChangedNowAndThenIsNotHeld();
    void storeRefusalToldInItsWords();
    void meterBackFromAnOutageIsNoStall();
    void watchTellsWhatHolds_data();
    void watchTellsWhatHolds();
    void slowRepliesAskEveryAudioGroup();
    void slowReplyWaitsASecondAtMost();
    void noPathWaitsUntold();

private:
    // A running audiogroup A of meter M, to post batches to (its answers go to the manager's
    // own instrument M, so this device sees only what the test hands it).
    void startAudioGroupA(const QStringList &names = {QStringLiteral("A")});
    // Then this device, in its data stage, has asked for A's data from 0,
    void askFirstDataOfA();
    // and dispatched a reply of three samples up to 1200.
    void dispatchFirstBatchToA();
    qint64 answeredTimestamp(const QString &name);
    void feed(int type, const QString &body, int networkError = 0, int httpStatus = 0);
    AcquisitionAg statusOf(const QString &name);
    static InstrumentConfig meterConfig(const QString &port = QStringLiteral("80"));
    void makeReady(const QString &name = QStringLiteral("A"), qint64 timestamp = 500);
    void bringToState(int state);
    // A's store took a batch now: nothing waits for A's samples.
    void storeBatchOfA();
    int sentCount(int type) const;
    // Plays the device's controller for ms on the test clock against the meter: steps it when
    // due (every 10 ms at most) and when it is handed the meter's replies, A's store results
    // and time stamps; look runs after every step and at the times lookAt gives.
    void runMeter(qint64 ms, ScriptedMeter &meter, const std::function<void()> &look = {},
                  const std::function<qint64()> &lookAt = {});
    // This device logs audiogroups A, C, D, E and F, their controllers the test's until
    // cleanup: their batches go to batches, their questions for their newest sample to
    // timestampAsked. Returns their names.
    QStringList logFiveAudioGroups(QList<AgDataVector *> &batches,
                                   const std::function<void()> &timestampAsked);
    // A data reply with a list for each audiogroup, with one sample (stamped 1100) or none.
    static QString listsFor(const QStringList &withSamples, const QStringList &without);

    std::unique_ptr<FakeSystem> m_system;
    std::unique_ptr<InstrumentManager> m_manager;
    std::unique_ptr<ClockedDevice> m_device;
    ScriptedInterface *m_net = nullptr;
    // runMeter's samples of A: the newest stored, and when a batch was last stored.
    qint64 m_storedStamp = 1000;
    qint64 m_lastStoredAt = 0;
    // When each batch of A's with a sample newer than the one its request asked after went to
    // its store, whose result is still to come, oldest first; the stamp the latest data
    // request asked after.
    QList<qint64> m_storeDue;
    qint64 m_askedStamp = 0;
    static constexpr qint64 kNoBatch = -1;
    // Since when the meter has a request to answer, and A's controller a question for its
    // newest sample; kNoBatch none.
    qint64 m_requestSentAt = kNoBatch;
    qint64 m_timestampAskedAt = kNoBatch;
};

void DeviceTest::init()
{
    m_system = std::make_unique<FakeSystem>();
    SystemConfig systemConfig;
    systemConfig.setAcquisitionTimeout(2000);
    m_system->setCurrentConfig(systemConfig);
    m_device = std::make_unique<ClockedDevice>();
    m_net = new ScriptedInterface();
    QCOMPARE(m_device->init(true, meterConfig(), 1, m_net), 0);
    m_storedStamp = 1000;
    m_lastStoredAt = m_device->now;
    m_storeDue.clear();
    m_requestSentAt = m_timestampAskedAt = kNoBatch;
}

// Meter M with audiogroup A and the imported B.
InstrumentConfig DeviceTest::meterConfig(const QString &port)
{
    InstrumentConfig config(QStringLiteral("M"));
    config.setIpAdr(QStringLiteral("http://127.0.0.1"));
    config.setPort(port);
    config.setPass(QStringLiteral("pw"));
    config.setConfigurationID(QStringLiteral("C1"));
    AgConfig a;
    a.setName(QStringLiteral("A"));
    AgConfig b;
    b.setName(QStringLiteral("B"));
    b.setImported(true);
    config.setAgConfigs({a, b});
    return config;
}

void DeviceTest::cleanup()
{
    if (m_manager) {
        m_manager->stopAll();
        QTRY_VERIFY(m_manager->areAllFinished());
        m_system->setInstrumentManager(nullptr);
        m_manager.reset();
    }
    m_device.reset();
    m_system.reset();
}

void DeviceTest::feed(int type, const QString &body, int networkError, int httpStatus)
{
    auto *reply = new DeviceNetworkInterfaceReply(type, networkError,
                                                  networkError ? nullptr : new QString(body));
    reply->setHttpStatus(httpStatus);
    Command command(0, reply);
    QCOMPARE(m_device->onRawDataReceived(&command), 0);
}

AcquisitionAg DeviceTest::statusOf(const QString &name)
{
    for (const AcquisitionAg &status : m_device->getAcquisitionStatus())
        if (status.getSourceName() == name)
            return status;
    return AcquisitionAg();
}

void DeviceTest::makeReady(const QString &name, qint64 timestamp)
{
    AgCommandReply reply(name, 0, 1,
                         new AcquisitionTimecodeCommandParameter(AgTimestamp(timestamp)));
    QCOMPARE(m_device->onTimestampReply(&reply), 0);
}

int DeviceTest::sentCount(int type) const
{
    int count = 0;
    for (const ScriptedInterface::Sent &sent : m_net->sent)
        count += sent.type == type ? 1 : 0;
    return count;
}

void DeviceTest::runMeter(qint64 ms, ScriptedMeter &meter, const std::function<void()> &look,
                          const std::function<qint64()> &lookAt)
{
    struct Due
    {
        qint64 at;
        std::function<void()> act;
    };
    QList<Due> dues;
    const QString a = QStringLiteral("A");
    // A's controller answers in turn, each answer after the one before.
    qint64 controllerFreeAt = m_device->now;
    const auto controllerAnswers = [&](const std::function<void()> &answer) {
        controllerFreeAt = std::max(controllerFreeAt, m_device->now) + meter.storeMs();
        meter.controllerLate(controllerFreeAt - m_device->now);
        dues.append({controllerFreeAt, answer});
    };
    m_device->timestampAsked = [&] {
        if (m_timestampAskedAt == kNoBatch)
            m_timestampAskedAt = m_device->now;
        controllerAnswers([this, a] {
            m_timestampAskedAt = kNoBatch;
            makeReady(a, m_storedStamp);
        });
    };
    // The store keeps what is newer than its newest, and answers as the real one does.
    m_device->takeBatch = [&](AgDataVector *batch) {
        QList<qint64> stamps;
        for (const AgData &sample : qAsConst(*batch))
            stamps << sample.getTimestamp();
        delete batch;
        const qint64 newest =
            stamps.isEmpty() ? -1 : *std::max_element(stamps.cbegin(), stamps.cend());
        const bool newToTheRequest = newest > m_askedStamp;
        if (newToTheRequest)
            m_storeDue.append(m_device->now);
        controllerAnswers([this, a, stamps, newest, newToTheRequest, &meter] {
            // What is new is seen when the store takes the batch, after the ones before it.
            const bool hasNew = newest > m_storedStamp;
            const int code = hasNew ? meter.storeCode() : 0;
            int taken = 0;
            if (hasNew && code == 0) {
                for (qint64 stamp : stamps)
                    if (stamp > m_storedStamp) {
                        m_storedStamp = stamp;
                        ++taken;
                    }
                m_lastStoredAt = m_device->now;
            }
            if (newToTheRequest)
                m_storeDue.removeFirst();
            const bool nothingNew = !stamps.isEmpty() && !hasNew;
            AgCommandReply result(
                a, nothingNew ? kStoreFailedCode : code, 2,
                new AcquisitionTimecodeCommandParameter(
                    code == 0 ? AgTimestamp(m_storedStamp) : AgTimestamp(), taken,
                    code == 0 ? QString() : meter.storeProblem, nothingNew));
            m_device->onStoreResult(&result);
        });
    };
    // What is on its way when the run ends never comes.
    const auto handover = qScopeGuard([this] {
        m_device->takeBatch = nullptr;
        m_device->timestampAsked = nullptr;
        m_net->accept = true;
        m_net->busyMs = 0;
        m_storeDue.clear();
        m_requestSentAt = m_timestampAskedAt = kNoBatch;
    });
    // One request at a time: the transport takes the next once the last one's reply came.
    qint64 repliedAt = m_device->now;
    int handled = m_net->sent.size();
    const qint64 end = m_device->now + ms;
    bool stepNow = true;
    // Steps in a row after which the device was due again at once.
    int dueAtOnce = 0;
    while (!QTest::currentTestFailed()) {
        m_net->busyMs = std::max<qint64>(0, repliedAt - m_device->now);
        m_net->accept = m_net->busyMs == 0;
        if (stepNow) {
            m_device->step();
            dueAtOnce = m_device->msUntilNextStep() == 0 ? dueAtOnce + 1 : 0;
            QVERIFY2(dueAtOnce < 50, "the device is due at once, step after step");
        }
        if (look)
            look();
        for (; handled < m_net->sent.size(); ++handled) {
            const ScriptedInterface::Sent sent = m_net->sent.at(handled);
            repliedAt = m_device->now + meter.latencyMs();
            m_requestSentAt = m_device->now;
            dues.append({repliedAt, [this, sent, &meter] {
                             m_requestSentAt = kNoBatch;
                             const QString body = meter.answer(sent.type);
                             const qint64 asked = sent.lastTimestamps.value(QStringLiteral("A"),
                                                                            QStringLiteral("0"))
                                                      .toLongLong();
                             m_askedStamp = asked;
                             if (body.isNull())
                                 feed(sent.type, QString(), 99);
                             else if (body == kSamples)
                                 feed(sent.type,
                                      dataReplyWithSamples({asked + 100, asked + 200, asked + 300}));
                             else if (body == kOldSamples)
                                 feed(sent.type,
                                      dataReplyWithSamples({asked - 200, asked - 100, asked}));
                             else
                                 feed(sent.type, body);
                         }});
        }
        qint64 next = end;
        const qint64 due = m_device->msUntilNextStep();
        const qint64 stepAt = due < 0 ? end : m_device->now + std::max<qint64>(due, 10);
        next = std::min(next, stepAt);
        for (const Due &d : qAsConst(dues))
            next = std::min(next, d.at);
        const qint64 lookTime = lookAt ? lookAt() : -1;
        if (lookTime > m_device->now)
            next = std::min(next, lookTime);
        // The controller also wakes for its other commands (other audiogroups' answers, its
        // idle limit): a step that is not due must do nothing early.
        const qint64 wakeAt = m_device->now + 250;
        next = std::min(next, wakeAt);
        if (next >= end)
            break;
        m_device->now = next;
        stepNow = m_device->now >= stepAt || m_device->now == wakeAt;
        std::stable_sort(dues.begin(), dues.end(),
                         [](const Due &x, const Due &y) { return x.at < y.at; });
        while (!dues.isEmpty() && dues.first().at <= m_device->now) {
            dues.takeFirst().act();
            stepNow = true;
        }
    }
    m_device->now = std::max(m_device->now, end);
}

void DeviceTest::bringToState(int state)
{
    m_device->step(); // 0 -> 1
    QCOMPARE(m_device->getState(), 1);
    if (state == 2 || state == 3) {
        feed(ARequest::LOGIN, loginReply(state == 2 ? 0 : 2));
        m_device->step();
    }
    QCOMPARE(m_device->getState(), state);
    m_net->sent.clear();
    m_device->now += 10000;
    storeBatchOfA();
}

void DeviceTest::storeBatchOfA()
{
    // A result without a time stamp: A's readiness stays as it is.
    AgCommandReply stored(QStringLiteral("A"), 0, 2);
    QCOMPARE(m_device->onStoreResult(&stored), 0);
}

void DeviceTest::stageTable_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("nextState");
    QTest::addColumn<int>("sentType"); // -1: nothing sent

    const int login = ARequest::LOGIN, config = ARequest::GETCONFIG, data = ARequest::GETDATA;
    struct Row
    {
        int code, login, data, config;
    };
    // Per code: (next state, sent type) of the login, data and configuration stages, packed
    // as state * 10 + (sent type + 1).
    const Row rows[] = {
        {-1, 1 * 10 + login + 1, 2 * 10 + data + 1, 3 * 10 + config + 1},
        {0, 2 * 10 + 0, 2 * 10 + data + 1, 1 * 10 + 0},
        {1, 1 * 10 + login + 1, 2 * 10 + data + 1, 3 * 10 + config + 1},
        {2, 3 * 10 + 0, 3 * 10 + 0, 3 * 10 + config + 1},
        {3, 1 * 10 + login + 1, 2 * 10 + data + 1, 3 * 10 + config + 1},
        {4, 1 * 10 + login + 1, 2 * 10 + data + 1, 3 * 10 + config + 1},
        {5, 1 * 10 + login + 1, 2 * 10 + data + 1, 3 * 10 + config + 1},
        // The password is asked again at the slow pace; a data request refused logs in.
        {6, 1 * 10 + 0, 1 * 10 + 0, 3 * 10 + 0},
        // A valid 7 asks the user and waits for the answer.
        {7, 1 * 10 + 0, 1 * 10 + 0, 1 * 10 + 0},
        {8, 1 * 10 + login + 1, 1 * 10 + 0, 1 * 10 + 0},
        {9, 1 * 10 + login + 1, 1 * 10 + 0, 1 * 10 + 0},
        {42, 1 * 10 + login + 1, 2 * 10 + data + 1, 3 * 10 + config + 1},
    };
    for (const Row &row : rows) {
        const int cells[3][2] = {{1, row.login}, {2, row.data}, {3, row.config}};
        for (const auto &cell : cells) {
            QTest::addRow("state %d code %d", cell[0], row.code)
                << cell[0] << row.code << cell[1] / 10 << cell[1] % 10 - 1;
        }
    }
}

void DeviceTest::stageTable()
{
    QFETCH(int, state);
    QFETCH(int, code);
    QFETCH(int, nextState);
    QFETCH(int, sentType);
    bringToState(state);
    // A login answered 2 opened the session the configuration is read in.
    if (state == 3)
        QCOMPARE(m_device->getSession(), QStringLiteral("S2"));
    makeReady();
    const int replyType =
        state == 1 ? ARequest::LOGIN : (state == 2 ? ARequest::GETDATA : ARequest::GETCONFIG);
    const QString body =
        state == 1 ? loginReply(code) : (state == 2 ? dataReply(code) : configReply(code));
    feed(replyType, body);
    makeReady(); // a dispatched data reply made the audiogroup wait
    m_device->step();
    QCOMPARE(m_device->getState(), nextState);
    // No cell leaves the meter waiting for nothing: a request went out (its reply or its
    // failure comes back), a step is due, or the lights say why.
    if (m_net->sent.isEmpty() && m_device->msUntilNextStep() < 0)
        QVERIFY2(!statusOf(QStringLiteral("A")).getStopCause().isEmpty(), "waits, untold");
    if (sentType < 0) {
        QCOMPARE(m_net->sent.size(), 0);
        // Codes that stop a stage keep it silent on later steps too.
        m_device->now += 5000;
        m_device->step();
        if (nextState == state)
            QCOMPARE(m_net->sent.size(), 0);
    } else {
        QCOMPARE(m_net->sent.size(), 1);
        QCOMPARE(m_net->sent.first().type, sentType);
    }
    // Off the ordinary path (a success, a change of state), the same answer again keeps the
    // meter from its samples: the lights say why.
    if (nextState == state && code != 0) {
        feed(replyType, body);
        m_device->step();
        QVERIFY2(!statusOf(QStringLiteral("A")).getStopCause().isEmpty(), "held, untold");
    }
    if (code == 7 && state == 1)
        QCOMPARE(m_system->callCount(QStringLiteral("requestHijackPermission")), 1);
    if (code == 0 && state == 3)
        QCOMPARE(m_system->callCount(QStringLiteral("changeInstrumentConfig")), 1);
}

void DeviceTest::unknownCodeLoggedOncePerReply()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const QString line = QStringLiteral("Device[M] unknown error code 42");
    const int before = log->count(line);
    bringToState(1);
    feed(ARequest::LOGIN, loginReply(42));
    for (int i = 0; i < 5; ++i) {
        m_device->now += 1001;
        m_device->step();
        m_device->step();
    }
    // The code stays and LOGIN is repeated under its pacing; the line is written once.
    QCOMPARE(m_device->getLastLoginCode(), 42);
    QCOMPARE(sentCount(ARequest::LOGIN), 5);
    QCOMPARE(log->count(line), before + 1);
    // The next reply with it, within the minute, is a repeat: counted, not written again.
    feed(ARequest::LOGIN, loginReply(42));
    m_device->step();
    QCOMPARE(log->count(line), before + 1);
}

void DeviceTest::renamedMeterIsLoggedNotMerged()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const QString line = QStringLiteral("Device[M] the meter now calls itself \"Studio 2\"");
    const int before = log->count(line);
    bringToState(3);
    for (int i = 0; i < 3; ++i)
        feed(ARequest::GETCONFIG, configReply(0, QStringLiteral("Studio 2")));
    QCOMPARE(m_system->callCount(QStringLiteral("changeInstrumentConfig")), 0);
    QCOMPARE(log->count(line), before + 1);
    feed(ARequest::GETCONFIG, configReply(0));
    QCOMPARE(m_system->callCount(QStringLiteral("changeInstrumentConfig")), 1);
}

void DeviceTest::invalidSuccessDoesNotAdvance()
{
    bringToState(1);
    // Code 0 without a session is not a login.
    feed(ARequest::LOGIN, replyText(0));
    QCOMPARE(m_device->getLastLoginCode(), -1);
    m_device->step();
    QCOMPARE(m_device->getState(), 1);
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
    // Nor is one cut short, which is told.
    feed(ARequest::LOGIN, loginReply(0).left(60));
    const QString told = statusOf(QStringLiteral("A")).getStopCause();
    QVERIFY2(told.startsWith("the meter at http://127.0.0.1:80 sends a reply that is not "
                             "well-formed XML"),
             qPrintable(told));
    // Samples that come again take it off the lights at once.
    feed(ARequest::LOGIN, loginReply(0));
    m_device->step();
    feed(ARequest::GETDATA, dataReply(0));
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    // The same bad reply again, within its quiet minute, is back on them.
    feed(ARequest::LOGIN, loginReply(0).left(60));
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), told);
}

void DeviceTest::loginPacing()
{
    m_device->step();
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
    QCOMPARE(m_net->sent.first().reqid, QStringLiteral("0"));
    m_device->now += 1000;
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 1); // not more than 1000 ms yet
    m_device->now += 1;
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 2);
    // Refused sends still build, count and pace a request.
    m_net->accept = false;
    m_device->now += 1001;
    m_device->step();
    QCOMPARE(m_device->getRequestCounter(), 3);
}

void DeviceTest::nextStepDueFollowsPacing()
{
    // The controller sleeps until this due time: it must never be later than the first step
    // that acts, and there is none while the device waits for a reply.
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step(); // 0 -> 1
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
    QCOMPARE(m_device->msUntilNextStep(), Device::kLoginPacingMs + 1);
    m_device->now += Device::kLoginPacingMs;
    QCOMPARE(m_device->msUntilNextStep(), qint64(1));
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
    m_device->now += 1;
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 2);
    // Code 6: the stage asks again at the slow pace; an unknown code is logged at the next
    // step.
    feed(ARequest::LOGIN, loginReply(6));
    m_device->now += 5000;
    QCOMPARE(m_device->msUntilNextStep(), Device::kRefusedPasswordRetryMs + 1 - 5000);
    feed(ARequest::LOGIN, loginReply(42));
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(m_device->msUntilNextStep(), Device::kLoginPacingMs + 1);
    feed(ARequest::LOGIN, loginReply(0));
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(m_device->getState(), 2);

    // Data: nothing before an audiogroup is ready, then the acquisition timeout; a wait for
    // samples is looked at once it would be told.
    storeBatchOfA();
    const qint64 stallMs = 4 * 2000;
    QCOMPARE(m_device->msUntilNextStep(), stallMs);
    makeReady(QStringLiteral("A"), 0);
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    QCOMPARE(m_device->msUntilNextStep(), stallMs);
    makeReady(QStringLiteral("A"), 900);
    QCOMPARE(m_device->msUntilNextStep(), qint64(2001));
    // A request in flight holds the next one back until its time-out.
    m_device->now += 2001;
    m_net->busyMs = 300;
    QCOMPARE(m_device->msUntilNextStep(), qint64(300));
    m_net->busyMs = 0;
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);

    // A hijack question waits for the user's answer, which is acted on at once.
    feed(ARequest::GETDATA, dataReply(8));
    m_device->step();
    QCOMPARE(m_device->getState(), 1);
    m_device->now += 10000;
    storeBatchOfA();
    feed(ARequest::LOGIN, loginReply(7));
    QVERIFY(m_device->isHijackPermissionRequested());
    // Its wait is told once the system had time to refuse the question.
    QCOMPARE(m_device->msUntilNextStep(), Device::kQuestionHeldGraceMs);
    m_device->now += Device::kQuestionHeldGraceMs;
    m_device->step();
    QCOMPARE(m_device->msUntilNextStep(), qint64(-1));
    m_device->resetHijackRequest();
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));

    // Acquisition off: nothing to do.
    InstrumentConfig off(QStringLiteral("M"));
    m_device->updateConfig(false, off);
    m_device->step();
    QCOMPARE(m_device->msUntilNextStep(), qint64(-1));
}

void DeviceTest::dataPacingAndReadiness()
{
    bringToState(2);
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 0); // nobody ready yet
    makeReady(QStringLiteral("A"), 0);
    makeReady(QStringLiteral("B"), 700); // imported: never asked
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    QCOMPARE(m_net->sent.last().lastTimestamps.keys(), QStringList{QStringLiteral("A")});
    QCOMPARE(m_net->sent.last().lastTimestamps.value(QStringLiteral("A")), QStringLiteral("0"));
    QCOMPARE(m_net->sent.last().session, QStringLiteral("S0"));
    // Sending made A wait again; a fresh time stamp is not enough before the timeout.
    makeReady(QStringLiteral("A"), 900);
    m_device->now += 2000;
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    m_device->now += 1;
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);
    QCOMPARE(m_net->sent.last().lastTimestamps.value(QStringLiteral("A")), QStringLiteral("900"));
    // A dispatched reply makes every audiogroup wait for its newest stored time stamp.
    makeReady(QStringLiteral("A"), 1000);
    feed(ARequest::GETDATA, dataReply(0));
    m_device->now += 5000;
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);
}

void DeviceTest::refusedDataSendKeepsReadiness()
{
    bringToState(2);
    makeReady(QStringLiteral("A"), 40);
    m_net->accept = false;
    m_device->step();
    QCOMPARE(m_net->attempts, 1);
    m_net->accept = true;
    m_device->now += 10; // the next step tries again at once
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    QCOMPARE(m_net->sent.last().lastTimestamps.value(QStringLiteral("A")), QStringLiteral("40"));
}

void DeviceTest::requestIdWraps()
{
    for (int i = 0; i < Device::kRequestIdWrap - 1; ++i)
        delete m_device->makeRequest(ARequest::LOGIN);
    std::unique_ptr<ARequest> last(m_device->makeRequest(ARequest::GETCONFIG));
    QCOMPARE(last->getReqId(), QStringLiteral("199999"));
    std::unique_ptr<ARequest> wrapped(m_device->makeRequest(ARequest::GETDATA));
    QCOMPARE(wrapped->getReqId(), QStringLiteral("0"));
    QCOMPARE(m_device->makeRequest(7), nullptr);
    QCOMPARE(m_device->getRequestCounter(), 1);
}

void DeviceTest::hijackNeedsExplicitPermission()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    // A port of its own: the log would take the stage table's lines for repeats.
    InstrumentConfig config = meterConfig(QStringLiteral("4730"));
    m_device->updateConfig(true, config);
    bringToState(1);
    feed(ARequest::LOGIN, loginReply(7));
    QVERIFY(m_device->isHijackPermissionRequested());
    QCOMPARE(m_device->getHijackId(), QStringLiteral("S7"));
    m_device->now += Device::kQuestionHeldGraceMs;
    m_device->step();
    // Told while it waits: an unattended screen may show the question for hours.
    const QString waits = QStringLiteral("another client holds the session of the meter at "
                                         "http://127.0.0.1:4730; logging waits for the user's "
                                         "answer whether to take the meter over");
    QCOMPARE(log->lines().mid(logged).filter("Device[M] no samples: " + waits).size(), 1);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), waits);
    // A second 7 while the question is open asks nothing more.
    feed(ARequest::LOGIN, loginReply(7));
    QCOMPARE(m_system->callCount(QStringLiteral("requestHijackPermission")), 1);
    for (int i = 0; i < 3; ++i) {
        m_device->now += 2000;
        m_device->step();
    }
    QCOMPARE(m_net->sent.size(), 0); // waiting for the user

    // Allowed: nothing waits for the user any more, told at once.
    m_device->allowHijackRequest();
    m_device->step();
    QCOMPARE(log->lines().mid(logged).filter("Device[M] the take-over was allowed").size(), 1);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
    QVERIFY(m_net->sent.last().hijack);
    QCOMPARE(m_net->sent.last().hijackId, QStringLiteral("S7"));
    feed(ARequest::LOGIN, loginReply(0));
    QCOMPARE(m_device->getSession(), QStringLiteral("S0"));
    QVERIFY(!m_device->getHijackMode());

    m_device->step();
    QCOMPARE(m_device->getState(), 2);
    feed(ARequest::GETDATA, dataReply(0));

    // The meter is taken again; this time the user says no: the next login is a plain one.
    feed(ARequest::GETDATA, dataReply(7));
    m_device->step();
    QCOMPARE(m_device->getState(), 1);
    feed(ARequest::LOGIN, loginReply(7));
    QCOMPARE(m_system->callCount(QStringLiteral("requestHijackPermission")), 2);
    m_device->resetHijackRequest();
    m_device->now += 2000;
    m_device->step();
    QVERIFY(!m_device->isHijackPermissionRequested());
    QVERIFY(!m_net->sent.isEmpty());
    QVERIFY(!m_net->sent.last().hijack);
    QVERIFY(m_net->sent.last().hijackId.isEmpty());

    // Denied: logging goes off for the meter, which ends the wait.
    feed(ARequest::LOGIN, loginReply(7));
    m_device->now += Device::kQuestionHeldGraceMs;
    m_device->step();
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), waits);
    // A question after the first one ended is news, not a repeat.
    QCOMPARE(log->lines().mid(logged).filter("Device[M] no samples: " + waits + '\n').size(), 2);
    QList<AgConfig> groups = config.getAgConfigs();
    groups.first().setHasLoggingEnabled(false);
    config.setAgConfigs(groups);
    m_device->updateConfig(true, config);
    // Its end does not say that logging still waits.
    QCOMPARE(log->lines()
                 .mid(logged)
                 .filter("Device[M] logging switched off for this meter, 0 s after the question "
                         "whether to take the meter at http://127.0.0.1:4730 over")
                 .size(),
             1);
    QCOMPARE(log->lines().mid(logged).filter("switched off").filter("waits").size(), 0);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    // Switched on again while the question is still open: it waits again, told so, and the
    // answer still takes the meter over.
    m_device->step();
    groups.first().setHasLoggingEnabled(true);
    config.setAgConfigs(groups);
    m_device->updateConfig(true, config);
    m_device->step();
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), waits);
    m_device->allowHijackRequest();
    m_device->now += 2000;
    m_device->step();
    QVERIFY(m_net->sent.last().hijack);
}

void DeviceTest::hijackQuestionRefusedForgetsTakeOver()
{
    m_system->setPostResult(-1);
    bringToState(1);
    feed(ARequest::LOGIN, loginReply(7));
    QVERIFY(!m_device->isHijackPermissionRequested());
    QVERIFY(!m_device->getHijackMode());
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
    QVERIFY(!m_net->sent.last().hijack);
    // Posted, but the system cannot hold it (slowly said): nobody is asked, so the wait for
    // an answer is told no longer.
    m_system->setPostResult(0);
    feed(ARequest::LOGIN, loginReply(7));
    m_device->now += Device::kQuestionHeldGraceMs;
    m_device->step();
    m_device->hijackRequestNotHeld();
    m_device->step();
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    // Again and again: told as the meter ending the session, as a take-over nobody is asked
    // about is.
    for (int i = 0; i < StopCauses::kSessionEndsTold; ++i) {
        feed(ARequest::LOGIN, loginReply(7));
        m_device->step();
        m_device->hijackRequestNotHeld();
        m_device->step();
    }
    QVERIFY2(statusOf(QStringLiteral("A")).getStopCause().contains(
                 QStringLiteral("keeps ending this program's session")),
             qPrintable(statusOf(QStringLiteral("A")).getStopCause()));
}

void DeviceTest::inactiveDeviceSendsNothing()
{
    InstrumentConfig config(QStringLiteral("M"));
    AgConfig a;
    a.setName(QStringLiteral("A"));
    a.setHasLoggingEnabled(false);
    config.setAgConfigs({a});
    m_device->updateConfig(true, config);
    QVERIFY(!m_device->isAcquisitionActive());
    for (int i = 0; i < 10; ++i) {
        m_device->now += 2000;
        m_device->step();
    }
    QCOMPARE(m_net->attempts, 0);
    QCOMPARE(m_device->getState(), 0);
    a.setHasLoggingEnabled(true);
    config.setAgConfigs({a});
    m_device->updateConfig(false, config); // the system switch is off
    m_device->step();
    QCOMPARE(m_net->attempts, 0);
    m_device->updateConfig(true, config);
    m_device->step();
    m_device->step();
    QCOMPARE(sentCount(ARequest::LOGIN), 1);
}

void DeviceTest::networkErrorChangesNothing()
{
    bringToState(2);
    makeReady();
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    feed(ARequest::GETDATA, QString(), 1);
    QCOMPARE(m_device->getLastDataCode(), -1);
    const QList<AcquisitionAg> status = m_device->getAcquisitionStatus();
    QCOMPARE(status.size(), 2);
    feed(ARequest::GETDATA, dataReply(3));
    QCOMPARE(m_device->getLastDataCode(), 3);
}

void DeviceTest::askFirstDataOfA()
{
    startAudioGroupA();
    bringToState(2);
    makeReady(QStringLiteral("A"), 0);
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
}

void DeviceTest::dispatchFirstBatchToA()
{
    askFirstDataOfA();
    feed(ARequest::GETDATA, dataReplyWithSamples({1000, 1100, 1200}));
}

void DeviceTest::startAudioGroupA(const QStringList &names)
{
    QVERIFY(createDataFolder());
    m_manager = std::make_unique<InstrumentManager>();
    m_system->setInstrumentManager(m_manager.get());
    InstrumentConfig config(QStringLiteral("M"));
    config.setAgConfigs(groupsNamed(names));
    QCOMPARE(m_manager->init(true, {config}), 0);
    m_manager->unpauseAll();
    for (const QString &name : names) {
        AAudioGroup *audioGroup = m_manager->findAudioGroup(QStringLiteral("M"), name);
        QVERIFY(audioGroup);
        QTRY_VERIFY(!audioGroup->isPaused());
    }
}

void DeviceTest::staleTimestampAfterDispatchIgnored()
{
    dispatchFirstBatchToA();
    // Read before the batch was stored: asking from 0 again would fetch it twice.
    makeReady(QStringLiteral("A"), 0);
    m_device->now += 5000;
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    // Once the batch is acknowledged, the next answer counts.
    AgCommandReply stored(QStringLiteral("A"), 0, 2);
    QCOMPARE(m_device->onStoreResult(&stored), 0);
    makeReady(QStringLiteral("A"), 1200);
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);
    QCOMPARE(m_net->sent.last().lastTimestamps.value(QStringLiteral("A")), QStringLiteral("1200"));
}

void DeviceTest::storeResultMakesReadyWithoutAsking()
{
    dispatchFirstBatchToA();
    // The audiogroup's store result carries its newest stored time stamp (its answers go
    // to the manager's own meter M).
    QTRY_COMPARE(answeredTimestamp(QStringLiteral("A")), qint64(1200));
    // While the batch awaits that result, A is not asked: nothing is due before the next
    // request.
    QCOMPARE(m_device->msUntilNextStep(), qint64(2001));
    m_device->now += 1000;
    QCOMPARE(m_device->msUntilNextStep(), qint64(1001));
    AgCommandReply stored(QStringLiteral("A"), 0, 2,
                          new AcquisitionTimecodeCommandParameter(AgTimestamp(1200)));
    QCOMPARE(m_device->onStoreResult(&stored), 0);
    m_device->now += 1001;
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);
    QCOMPARE(m_net->sent.last().lastTimestamps.value(QStringLiteral("A")), QStringLiteral("1200"));

    // A result that never comes: A is asked once the batch has expired, as before.
    feed(ARequest::GETDATA, dataReplyWithSamples({1300}));
    m_device->now += Device::kPendingBatchExpiryMs - 1;
    m_device->step();
    QCOMPARE(m_device->msUntilNextStep(), qint64(1));
    m_device->now += 1;
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    // A store result without a time stamp (it could not be read) leaves A to be asked.
    AgCommandReply bare(QStringLiteral("A"), 0, 2);
    QCOMPARE(m_device->onStoreResult(&bare), 0);
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
}

void DeviceTest::resumeAsksAtOnceForBatchesDroppedByPause()
{
    dispatchFirstBatchToA();
    // A pause dropped the batch, and with it its store result: once resumed, A's answer
    // counts at once, so the meter is asked again from the newest sample really stored.
    m_device->onResumed();
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    makeReady(QStringLiteral("A"), 0);
    m_device->now += 2001;
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);
    QCOMPARE(m_net->sent.last().lastTimestamps.value(QStringLiteral("A")), QStringLiteral("0"));
}

// A meter sends a sample stamped far ahead again with every reply, as it is never stored:
// refused each time, it counts once.
void DeviceTest::strayFutureSampleCountsOnce()
{
    askFirstDataOfA();
    const qint64 stray = currentUtcMSecs() + 365LL * 86400 * 1000;
    feed(ARequest::GETDATA, dataReplyWithSamples({1000, 1100, stray}));
    feed(ARequest::GETDATA, dataReplyWithSamples({1200, stray}));
    feed(ARequest::GETDATA, dataReplyWithSamples({stray + 100}));
    QCOMPARE(statusOf(QStringLiteral("A")).getFutureSamples(), qint64(2));
    QCOMPARE(statusOf(QStringLiteral("A")).getLastFutureTimestamp(), stray + 100);
    // Later samples stamped ahead, but less far than the stray one, count as well.
    for (int i = 0; i < 30; ++i) {
        const qint64 ahead = currentUtcMSecs() + 15 * 60 * 1000 + i * 2000;
        feed(ARequest::GETDATA, dataReplyWithSamples({1300, ahead, stray}));
    }
    QCOMPARE(statusOf(QStringLiteral("A")).getFutureSamples(), qint64(32));
}

// A count of samples not stored waits a minute at most, also when no batch follows, and
// what waits is written when the device goes, as the program stops.
void DeviceTest::countsWaitAMinuteAtMostAndAreWrittenAtStop()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    askFirstDataOfA();
    const qint64 stray = currentUtcMSecs() + 400LL * 86400 * 1000;
    auto told = [&](int count) {
        return log->lines()
            .mid(logged)
            .filter(QStringLiteral("audiogroup A: %1 samples stamped more than 10 minutes ahead")
                        .arg(count))
            .size();
    };
    feed(ARequest::GETDATA, dataReplyWithSamples({1000, stray}));
    QCOMPARE(told(1), 1);
    feed(ARequest::GETDATA, dataReplyWithSamples({1100, stray + 5000, stray + 10000}));
    // Not logging any more: the count still has its minute.
    m_device->updateConfig(false, meterConfig());
    m_device->step();
    QCOMPARE(told(2), 0);
    QCOMPARE(m_device->msUntilNextStep(), SampleInspector::kFutureLogPacingMs + 1);
    m_device->now += SampleInspector::kFutureLogPacingMs + 1;
    m_device->step();
    QCOMPARE(told(2), 1);

    feed(ARequest::GETDATA,
         dataReplyWithSamples({1200, stray + 15000, stray + 20000, stray + 25000}));
    QCOMPARE(told(3), 0);
    m_device.reset();
    QCOMPARE(told(3), 1);
}

// The stamps counted are kept as runs, at most StampRuns::kMaxRuns of them: a meter sending
// stray stamps all over cannot make them grow without end. The lowest run goes first.
void DeviceTest::stampRunsStayBounded()
{
    StampRuns runs;
    const qint64 apart = 10 * StampRuns::kJoinMs;
    const int count = int(StampRuns::kMaxRuns) + 36;
    for (int i = 1; i <= count; ++i)
        QVERIFY(runs.add(i * apart));
    QCOMPARE(runs.runCount(), StampRuns::kMaxRuns);
    QVERIFY(!runs.add(count * apart));
    QVERIFY(runs.add(apart)); // its run went
    QVERIFY(runs.add(0));     // below every run kept: counted, not kept
    QVERIFY(runs.add(0));
    QCOMPARE(runs.runCount(), StampRuns::kMaxRuns);
}

// A meter whose clock steps, or that loses samples: whatever it delivers that is not
// stored is counted and logged, its clock running ahead is told, a gap is logged once
// with the samples missing, and an audiogroup without new samples is told with its likely
// reason. Each round is 2 s of the meter's samples (100 ms apart), stamped with the meter
// clock's offset in seconds, or a round the program does not ask in.
void DeviceTest::toldWhatIsNotStored_data()
{
    QTest::addColumn<QList<int>>("rounds");
    // The meter sends what it measured since the last reply whatever its stamps, or only
    // the samples stamped after the one asked after (then it says how many it measured).
    QTest::addColumn<bool>("sendsOld");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("oldSamples");
    QTest::addColumn<qint64>("gapMissing");
    QTest::addColumn<QString>("cause");

    auto rounds = [](std::initializer_list<std::pair<int, int>> runs) {
        QList<int> out;
        for (const auto &run : runs)
            for (int i = 0; i < run.first; ++i)
                out << run.second;
        return out;
    };
    // Told once, at the stall's bound, with what the light says.
    const QString behind = QStringLiteral(
        "the meter at http://127.0.0.1:80 sends no sample of it newer than the newest stored "
        "one, ");
    const QString toldBehind =
        QStringLiteral("audiogroup A: no sample stored for more than 8 s; ") + behind;
    // The jump of its stamps is the clock's: no sample is missing.
    const QString jumped =
        QStringLiteral("audiogroup A: the meter's clock jumped 300.0 s ahead, after ");
    QTest::newRow("clock 5 minutes ahead for 30 s, then right")
        << rounds({{3, 0}, {15, 300}, {20, 0}}) << true
        << QStringList{jumped,
                       // told at once, and the rest a minute later
                       "audiogroup A: 20 samples stamped", "audiogroup A: 280 samples stamped",
                       "audiogroup A: 20 samples not stored, stamped", toldBehind}
        << qint64(20 * 20) << qint64(0) << behind;
    QTest::newRow("clock 5 minutes ahead for 30 s, then right, the meter sends none of it")
        << rounds({{3, 0}, {15, 300}, {20, 0}}) << false
        << QStringList{jumped, "audiogroup A: 20 samples stamped",
                       "audiogroup A: 280 samples stamped", toldBehind}
        << qint64(0) << qint64(0) << behind;
    // Its newest stored sample still lies ahead when the stall is told: not a clock behind.
    QTest::newRow("clock 8 s ahead for 30 s, then right")
        << rounds({{3, 0}, {15, 8}, {10, 0}}) << false
        << QStringList{toldBehind, "which lies 2 s ahead of this computer's clock: the "
                                   "meter's clock was likely ahead and was set back"}
        << qint64(0)
        << qint64(0) << QString();
    QTest::newRow("clock more than 10 minutes ahead")
        << rounds({{3, 0}, {8, 700}}) << true
        << QStringList{"audiogroup A: 20 samples stamped more than 10 minutes ahead",
                       "audiogroup A: no sample stored for more than 8 s; the meter at "
                       "http://127.0.0.1:80 sends samples of it stamped 700 s ahead"}
        << qint64(0) << qint64(0)
        << QStringLiteral("the meter at http://127.0.0.1:80 sends samples of it stamped 700 s "
                          "ahead of this computer's clock");
    QTest::newRow("clock a second ahead")
        << rounds({{3, 0}, {5, 1}}) << true
        << QStringList{"audiogroup A: the meter's clock jumped 1.0 s ahead, after "} << qint64(0)
        << qint64(0) << QString();
    // Set right after it was behind, the clock makes the stamps jump as far ahead.
    QTest::newRow("clock 20 s behind for 30 s, then right")
        << rounds({{3, 0}, {15, -20}, {20, 0}}) << false
        << QStringList{toldBehind, "audiogroup A: the meter's clock jumped 20.0 s ahead, after "}
        << qint64(0) << qint64(0) << QString();
    QTest::newRow("clock a second behind for a reply, then right")
        << rounds({{3, 0}, {1, -1}, {5, 0}}) << true
        << QStringList{"audiogroup A: 9 samples not stored, stamped",
                       "audiogroup A: the meter's clock jumped 1.0 s ahead, after "}
        << qint64(9) << qint64(0) << QString();
    QTest::newRow("clock set back an hour")
        << rounds({{3, 0}, {20, -3600}}) << true
        << QStringList{"audiogroup A: 20 samples not stored, stamped", toldBehind}
        << qint64(20 * 20) << qint64(0) << behind;
    QTest::newRow("clock set back an hour, the meter sends none of it")
        << rounds({{3, 0}, {20, -3600}}) << false << QStringList{toldBehind} << qint64(0)
        << qint64(0) << behind;
    // The store keeps the first measurement under a stamp: the later one is not stored.
    QTest::newRow("clock set back a second inside a reply")
        << rounds({{3, 0}, {1, kUnasked}, {1, kBackInside}, {5, -1}}) << true
        << QStringList{"audiogroup A: 10 samples not stored, stamped"} << qint64(10) << qint64(0)
        << QString();
    QTest::newRow("samples lost while the program did not ask")
        << rounds({{3, 0}, {30, kLost}, {3, 0}}) << true
        << QStringList{"audiogroup A: a gap of 60.0 s in the meter's samples",
                       "600 samples missing"}
        << qint64(0) << qint64(600) << QString();
    // A reply in time after late ones brings its newest sample further ahead: no clock jump.
    QTest::newRow("samples lost as the meter answers in time again")
        << rounds({{3, 0}, {10, kLate}, {4, kLost}, {3, 0}}) << true
        << QStringList{"audiogroup A: a gap of 8.0 s in the meter's samples",
                       "80 samples missing"}
        << qint64(0) << qint64(80) << QString();
    // Replies that all wait alike show the jump as prompt ones do.
    QTest::newRow("clock 2 s ahead while every reply comes late")
        << rounds({{4, kLate}, {3, kLateAhead}}) << true
        << QStringList{"audiogroup A: the meter's clock jumped 2.0 s ahead, after "}
        << qint64(0) << qint64(0) << QString();
    // Also when the replies after it wait otherwise than those before.
    QTest::newRow("clock 2 s ahead while replies come late, then samples lost")
        << rounds({{4, kLate}, {2, kLateAhead}, {1, kLost}, {2, 2}}) << true
        << QStringList{"audiogroup A: the meter's clock jumped 2.0 s ahead, after ",
                       "audiogroup A: a gap of 2.0 s in the meter's samples",
                       "20 samples missing"}
        << qint64(0) << qint64(20) << QString();
    // A jump told once holds no longer: samples lost a few replies later are missing.
    QTest::newRow("clock 2 s ahead, then samples lost")
        << rounds({{3, 0}, {3, 2}, {1, kLost}, {3, 2}}) << true
        << QStringList{"audiogroup A: the meter's clock jumped 2.0 s ahead, after ",
                       "audiogroup A: a gap of 2.0 s in the meter's samples",
                       "20 samples missing"}
        << qint64(0) << qint64(20) << QString();
    QTest::newRow("samples lost inside a reply")
        << rounds({{3, 0}, {1, kUnasked}, {5, kLost}, {2, 0}}) << true
        << QStringList{"audiogroup A: a gap of 10.0 s in the meter's samples",
                       "100 samples missing"}
        << qint64(0) << qint64(100) << QString();
}

void DeviceTest::toldWhatIsNotStored()
{
    QFETCH(QList<int>, rounds);
    QFETCH(bool, sendsOld);
    QFETCH(QStringList, lines);
    QFETCH(qint64, oldSamples);
    QFETCH(qint64, gapMissing);
    QFETCH(QString, cause);

    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    // Each row on a day of its own: a text logged by an earlier row would be a repeat.
    static int row = 0;
    qint64 utc = 1800000000000LL + (row++) * 86400000LL;
    m_device->utc = utc;
    askFirstDataOfA(); // from 0
    qint64 stored = 0;
    QList<qint64> held; // measured, not yet sent, in the order measured
    bool first = true;
    int requests = 1;
    for (int offset : rounds) {
        utc += 2000;
        const bool late = offset == kLate || offset == kLateAhead;
        m_device->utc = late ? utc + 12000 : utc;
        m_device->now += 2001;
        if (offset == kBackInside) {
            for (qint64 t = utc - 1900; t <= utc; t += 100)
                held << (t > utc - 1000 ? t - 1000 : t);
        } else if (offset != kLost) {
            const qint64 shift = offset == kUnasked || offset == kLate ? 0
                                 : offset == kLateAhead                ? 2000
                                                                       : offset * 1000LL;
            for (qint64 t = utc - 1900; t <= utc; t += 100)
                held << t + shift;
        }
        if (offset == kLost || offset == kUnasked)
            continue;
        if (!first) {
            m_device->step();
            QCOMPARE(sentCount(ARequest::GETDATA), ++requests);
        }
        first = false;
        const qint64 asked = m_net->sent.last().lastTimestamps.value(QStringLiteral("A")).toLongLong();
        if (late)
            m_device->now += 12000;
        QList<qint64> sent;
        for (qint64 t : qAsConst(held))
            if (sendsOld || t > asked)
                sent << t;
        feed(ARequest::GETDATA, dataReplyWithSamples(sent, held.size()));
        held.clear();
        // The store keeps what is newer than its newest, and answers a batch of nothing
        // newer as the store does.
        const qint64 before = stored;
        int taken = 0;
        for (qint64 t : qAsConst(sent))
            if (t > stored && t <= utc + SampleInspector::kFutureLimitMs) {
                stored = t;
                ++taken;
            }
        const bool nothingNew = taken == 0 && !sent.isEmpty();
        AgCommandReply result(QStringLiteral("A"), nothingNew ? kStoreFailedCode : 0, 2,
                              new AcquisitionTimecodeCommandParameter(
                                  AgTimestamp(std::max(stored, before)), taken, QString(),
                                  nothingNew));
        QCOMPARE(m_device->onStoreResult(&result), 0);
    }
    const QStringList written = log->lines().mid(logged);
    for (const QString &line : qAsConst(lines))
        QCOMPARE(written.filter(line).size(), 1);
    const AcquisitionAg status = statusOf(QStringLiteral("A"));
    QCOMPARE(status.getOldSamples(), oldSamples);
    QCOMPARE(status.getLastGapMissing(), gapMissing);
    QVERIFY2(status.getStopCause().startsWith(cause) &&
                 cause.isEmpty() == status.getStopCause().isEmpty(),
             qPrintable(status.getStopCause()));
    QCOMPARE(status.getClockAheadMs(), qint64(0));
}

// A cause that keeps the audiogroup from its samples is logged once however often it
// repeats, shown on its status, and its end is logged once.
void DeviceTest::stopCausesLoggedOnce_data()
{
    QTest::addColumn<int>("networkError");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::newRow("HTTP 500") << 401 << 500
                              << "Device[M] no samples: the meter at http://127.0.0.1:4711 answers "
                                 "HTTP 500 instead of 200"
                              << "Device[M] the meter answers again";
    QTest::newRow("refused") << 1 << 0
                             << "Device[M] no samples: the meter at http://127.0.0.1:4711 refuses "
                                "the connection (nothing listens there)"
                             << "Device[M] the meter answers again";
    QTest::newRow("not found") << 3 << 0
                               << "Device[M] no samples: the meter's address "
                                  "http://127.0.0.1:4711 is not found (host not found)"
                               << "Device[M] the meter answers again";
    QTest::newRow("audiogroup missing")
        << 0 << 0 << "Device[M] audiogroup A: missing from the meter's replies"
        << "Device[M] audiogroup A: the meter lists it again";
}

void DeviceTest::stopCausesLoggedOnce()
{
    QFETCH(int, networkError);
    QFETCH(int, httpStatus);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    // A port of its own: other tests logged failures at port 80, and the log would take
    // these lines for their repeats.
    m_device->updateConfig(true, meterConfig(QStringLiteral("4711")));
    askFirstDataOfA();
    const QString elsewhere = QStringLiteral("<AGDataList><Name>Other</Name><numAvail>0"
                                             "</numAvail></AGDataList>");
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            makeReady(QStringLiteral("A"), 0);
            m_device->now += 2001;
            m_device->step();
            QCOMPARE(sentCount(ARequest::GETDATA), i + 1);
        }
        if (networkError == 0)
            feed(ARequest::GETDATA, replyText(0, elsewhere));
        else
            feed(ARequest::GETDATA, QString(), networkError, httpStatus);
    }
    const QString cause = begin.section(QLatin1String(": "), 1);
    QCOMPARE(log->lines().mid(logged).filter(begin).size(), 1);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), cause);
    QCOMPARE(statusOf(QStringLiteral("A")).getUnreachableSince() != 0, networkError != 0);

    makeReady(QStringLiteral("A"), 0);
    m_device->now += 2001;
    m_device->step();
    feed(ARequest::GETDATA, dataReplyWithSamples({1000, 1100}));
    feed(ARequest::GETDATA, dataReplyWithSamples({1200}));
    QCOMPARE(log->lines().mid(logged).filter(end).size(), 1);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    QCOMPARE(statusOf(QStringLiteral("A")).getUnreachableSince(), qint64(0));
}

// A meter whose password was changed refuses it: told, asked again at a pace that spares its
// account, logging again by itself once it accepts; a new password is tried at once.
void DeviceTest::refusedPasswordAskedSlowly_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("login") << 1;
    QTest::newRow("configuration") << 3;
}

void DeviceTest::refusedPasswordAskedSlowly()
{
    QFETCH(int, state);
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    // A port of its own: the log would take the other row's lines for repeats.
    const QString port = QString::number(4710 + state);
    InstrumentConfig config = meterConfig(port);
    m_device->updateConfig(true, config);
    const int type = state == 1 ? ARequest::LOGIN : ARequest::GETCONFIG;
    auto reply = [state](int code) { return state == 1 ? loginReply(code) : configReply(code); };
    const QString cause =
        QStringLiteral("the meter at http://127.0.0.1:%1 refuses the password").arg(port);
    bringToState(state);
    m_device->step();
    QCOMPARE(sentCount(type), 1);
    const qint64 sentAt = m_device->now;
    feed(type, reply(6));
    QCOMPARE(log->lines().mid(logged).filter("Device[M] no samples: " + cause).size(), 1);
    QVERIFY2(statusOf(QStringLiteral("A")).getStopCause().startsWith(cause),
             qPrintable(statusOf(QStringLiteral("A")).getStopCause()));

    QCOMPARE(m_device->msUntilNextStep(), Device::kRefusedPasswordRetryMs + 1);
    m_device->now = sentAt + Device::kRefusedPasswordRetryMs;
    m_device->step();
    QCOMPARE(sentCount(type), 1);
    m_device->now += 1;
    m_device->step();
    m_device->step();
    QCOMPARE(sentCount(type), 2);
    feed(type, reply(6));
    m_device->now += 1001;
    m_device->step();
    QCOMPARE(sentCount(type), 2);
    config.setPass(QStringLiteral("new"));
    m_device->updateConfig(true, config);
    m_device->step();
    QCOMPARE(sentCount(type), 3);

    feed(type, reply(0));
    QCOMPARE(
        log->lines().mid(logged).filter("Device[M] the meter accepts the password again").size(),
        1);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    m_device->step();
    QCOMPARE(m_device->getState(), state == 1 ? 2 : 1);
}

// A meter that accepts the password at login and refuses the data of every session it opens:
// told once it keeps doing so, logged in again only every 5 minutes, logging again by itself
// once it hands its data out.
void DeviceTest::dataRefusedBySessionsAskedSlowly()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const QString cause = QStringLiteral(
        "the meter at http://127.0.0.1:80 accepts the password at login but refuses the "
        "session's data requests; it is logged in again every 5 minutes");
    makeReady();
    bool refusing = true;
    ScriptedMeter meter;
    meter.answer = [&](int type) {
        if (type == ARequest::GETDATA)
            return refusing ? dataReply(6) : kSamples;
        return type == ARequest::LOGIN ? loginReply(0) : configReply(0);
    };
    runMeter(60000, meter);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), cause);
    QVERIFY(log->count(QStringLiteral("Device[M] no samples: ") + cause) > 0);
    const int logins = sentCount(ARequest::LOGIN);
    QCOMPARE(logins, StopCauses::kSessionEndsTold);
    runMeter(Device::kRefusedPasswordRetryMs - 60000, meter);
    QCOMPARE(sentCount(ARequest::LOGIN), logins);
    runMeter(20000, meter);
    QCOMPARE(sentCount(ARequest::LOGIN), logins + 1);
    refusing = false;
    const QString ended = QStringLiteral("Device[M] samples come again");
    const int endedBefore = log->count(ended);
    runMeter(Device::kRefusedPasswordRetryMs, meter);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    QCOMPARE(log->count(ended) - endedBefore, 1);
}

// Another program logging the same meter takes the session with each of its logins: told
// once it keeps happening, and its end once it stops. A new configuration id is told once.
void DeviceTest::sessionEndedAgainAndAgainTold_data()
{
    QTest::addColumn<int>("state"); // the session ends with a reply in this state
    QTest::addColumn<int>("code");
    QTest::newRow("data reply 9") << 2 << 9;
    QTest::newRow("data reply 8") << 2 << 8;
    QTest::newRow("login 7 nobody is asked about") << 1 << 7;
    QTest::newRow("configuration reply 9") << 3 << 9;
}

void DeviceTest::sessionEndedAgainAndAgainTold()
{
    QFETCH(int, state);
    QFETCH(int, code);
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    const QString port = QString::number(4700 + state * 10 + code);
    InstrumentConfig config = meterConfig(port);
    m_device->updateConfig(true, config);
    m_system->setPostResult(-1); // a hijack question cannot be asked
    const QString told =
        QStringLiteral("Device[M] the meter at http://127.0.0.1:%1 keeps ending this program's "
                       "session")
            .arg(port);
    bringToState(state);
    for (int i = 1; i <= StopCauses::kSessionEndsTold; ++i) {
        QCOMPARE(log->lines().mid(logged).filter(told).size(), 0);
        m_device->now += 15000;
        if (state == 1) {
            feed(ARequest::LOGIN, loginReply(code));
            continue;
        }
        if (state == 2)
            feed(ARequest::GETDATA, dataReply(code));
        else
            feed(ARequest::GETCONFIG, configReply(code));
        m_device->step();
        QCOMPARE(m_device->getState(), 1);
        feed(ARequest::LOGIN, loginReply(state == 2 ? 0 : 2));
        m_device->step();
    }
    QCOMPARE(log->lines().mid(logged).filter(told).size(), 1);
    QVERIFY2(statusOf(QStringLiteral("A")).getStopCause().startsWith(told.section("] ", 1)),
             qPrintable(statusOf(QStringLiteral("A")).getStopCause()));

    if (state == 3) {
        feed(ARequest::GETCONFIG, configReply(0));
        m_device->step();
    }
    feed(ARequest::LOGIN, loginReply(0));
    m_device->step();
    QCOMPARE(m_device->getState(), 2);
    const QString end = QStringLiteral("Device[M] the meter keeps this program's session again");
    feed(ARequest::GETDATA, dataReply(0));
    QCOMPARE(log->lines().mid(logged).filter(end).size(), 0);
    m_device->now += StopCauses::kSessionEndWindowMs + 1;
    feed(ARequest::GETDATA, dataReply(0));
    feed(ARequest::GETDATA, dataReply(0));
    QCOMPARE(log->lines().mid(logged).filter(end).size(), 1);
    storeBatchOfA();
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());

    const QString changed =
        QStringLiteral("Device[M] the meter's configuration id changed from \"C1\" to \"C%1\"")
            .arg(port);
    config.setConfigurationID(QStringLiteral("C") + port);
    m_device->updateConfig(true, config);
    m_device->updateConfig(true, config);
    QCOMPARE(log->lines().mid(logged).filter(changed).size(), 1);
}

void DeviceTest::storeResultsOfOneReplyWakeOnce()
{
    InstrumentConfig config(QStringLiteral("M"));
    config.setConfigurationID(QStringLiteral("C1"));
    AgConfig a;
    a.setName(QStringLiteral("A"));
    AgConfig c;
    c.setName(QStringLiteral("C"));
    config.setAgConfigs({a, c});
    m_device->updateConfig(true, config);
    startAudioGroupA({QStringLiteral("A"), QStringLiteral("C")});
    bringToState(2);
    makeReady(QStringLiteral("A"), 0);
    makeReady(QStringLiteral("C"), 0);
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 1);
    feed(ARequest::GETDATA,
         replyText(0, QStringLiteral("<AGDataList><Name>A</Name><numAvail>0</numAvail>"
                                     "</AGDataList><AGDataList><Name>C</Name><numAvail>0"
                                     "</numAvail></AGDataList>")));
    // Two batches posted: the first result waits for the second. Before the next request
    // is due the thread reads them when it wakes for that request; once it is due (a store
    // slower than the interval), the last one owed wakes it, and so does one beyond those.
    QVERIFY(!m_device->takeStoreResult());
    QVERIFY(!m_device->takeStoreResult());
    QVERIFY(m_device->msUntilNextStep() > 0);
    m_device->now += m_device->msUntilNextStep();
    QVERIFY(m_device->takeStoreResult());
    feed(ARequest::GETDATA,
         replyText(0, QStringLiteral("<AGDataList><Name>A</Name><numAvail>0</numAvail>"
                                     "</AGDataList><AGDataList><Name>C</Name><numAvail>0"
                                     "</numAvail></AGDataList>")));
    m_device->now += 60000;
    QVERIFY(!m_device->takeStoreResult());
    QVERIFY(m_device->takeStoreResult());
    QVERIFY(m_device->takeStoreResult());
}

void DeviceTest::noTimestampAsksWhileRequestInFlight()
{
    askFirstDataOfA();
    // Its reply makes A wait again: an answer before it is read would only be thrown away.
    m_net->busyMs = 1500;
    QCOMPARE(m_device->msUntilNextStep(), qint64(1500));
    m_device->now += Device::kTimestampPacingMs;
    m_device->step();
    // Off the network but not yet read here: still held back, for a while at most.
    m_net->busyMs = 0;
    QCOMPARE(m_device->msUntilNextStep(),
             Device::kReplyRoutingGraceMs + 1 - Device::kTimestampPacingMs);
    m_device->step();
    QTest::qWait(100);
    QCOMPARE(answeredTimestamp(QStringLiteral("A")), qint64(-1));
    // A failed request: A is asked at the next step.
    feed(ARequest::GETDATA, QString(), 1);
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
    m_device->step();
    QTRY_VERIFY(answeredTimestamp(QStringLiteral("A")) >= 0);

    // A reply that never comes holds nothing back after the grace.
    m_device->now += 5000;
    makeReady(QStringLiteral("A"), 0);
    m_device->step();
    QCOMPARE(sentCount(ARequest::GETDATA), 2);
    m_device->now += Device::kReplyRoutingGraceMs + 1;
    QCOMPARE(m_device->msUntilNextStep(), qint64(0));
}

// A file the store cannot open (a read-only file system, a folder in its place) fails each
// time stamp request: its audiogroup is asked again at the pace the store tries the file,
// so that its controller fails a dozen times a minute, not hundreds.
void DeviceTest::storeThatCannotOpenIsAskedAtItsPace()
{
    QVERIFY(createDataFolder());
    const QString path = getAgDbFilePath(QStringLiteral("M"), QStringLiteral("A"));
    QVERIFY(removeDatabaseFiles(path)); // an earlier case's
    QVERIFY(QDir().mkpath(path));
    auto removeFolder = qScopeGuard([path] { QDir(path).removeRecursively(); });
    startAudioGroupA();
    bringToState(2);
    // Its first round's counters are out: the next publication is the one asked for below.
    QTRY_VERIFY(m_system->callCount(QStringLiteral("updateAgViolationStatus")) > 0);
    const int published = m_system->callCount(QStringLiteral("updateAgViolationStatus"));
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    // Every failure written, none folded into a count.
    auto repeatClock = std::make_shared<qint64>(0);
    ORQ::gLogger.load()->setRepeatClock(
        [repeatClock] { return *repeatClock += ORQ::CORQRepeatFilter::kWindowMs; });
    auto restoreClock = qScopeGuard([] { ORQ::gLogger.load()->setRepeatClock({}); });

    // A minute of the meter's thread, each answer a failure.
    AgCommandReply failed(QStringLiteral("A"), -1, 1,
                          new AcquisitionTimecodeCommandParameter(AgTimestamp(-1)));
    for (const qint64 end = m_device->now + 60000; m_device->now < end; m_device->now += 10) {
        m_device->step();
        QCOMPARE(m_device->onTimestampReply(&failed), 0);
    }
    // Queued behind every request: once it is answered, all of them were.
    AAudioGroup *audioGroup = m_manager->findAudioGroup(QStringLiteral("M"), QStringLiteral("A"));
    QVERIFY(audioGroup);
    QCOMPARE(audioGroup->publishViolations(), 0);
    QTRY_COMPARE(m_system->callCount(QStringLiteral("updateAgViolationStatus")), published + 1);
    const int failures = log->lines()
                             .mid(logged)
                             .filter(QStringLiteral("AGController[M][A]command[0] failed"))
                             .size();
    const int paces = int(60000 / AgDataModel::kReopenPacingMs);
    QVERIFY2(failures >= paces && failures <= paces + 1, qPrintable(QString::number(failures)));
}

// The newest stored time stamp the audiogroup answered, as the device holds it; -1 for none.
qint64 DeviceTest::answeredTimestamp(const QString &name)
{
    AInstrument *own = m_manager->findInstrument(QStringLiteral("M"));
    if (!own)
        return -2;
    own->requestAcquisitionStatus();
    const QList<QList<AcquisitionAg>> updates = m_system->acquisitionStatusUpdates();
    for (const AcquisitionAg &record :
         updates.isEmpty() ? QList<AcquisitionAg>() : updates.last()) {
        if (record.getSourceName() == name && record.hasTimestamp())
            return record.getLastTimestamp().getTimestamp();
    }
    return -1;
}

void DeviceTest::configurationAskedAgainIsHeld_data()
{
    QTest::addColumn<int>("askingType");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("perMinute"); // the requests a held status of that stage brings
    QTest::newRow("data") << int(ARequest::GETDATA) << QStringLiteral("data") << 30;
    QTest::newRow("login") << int(ARequest::LOGIN) << QStringLiteral("login") << 60;
}

// A meter that answers "configuration changed" again and again, its configuration read
// unchanged each time: told as held, asked no faster than a held status, its end told once.
void DeviceTest::configurationAskedAgainIsHeld()
{
    QFETCH(int, askingType);
    QFETCH(QString, request);
    QFETCH(int, perMinute);
    KivTest::CapturedLog *log = KivTest::captureLog();
    const QString told = QStringLiteral("answers its %1 request with status 2").arg(request);
    const int toldBefore = log->count(told);
    makeReady();
    bool asking = true;
    ScriptedMeter meter;
    meter.answer = [&](int type) {
        if (asking && type == askingType)
            return type == ARequest::LOGIN ? loginReply(2) : dataReply(2);
        return type == ARequest::LOGIN ? loginReply(0)
                                       : type == ARequest::GETCONFIG ? configReply(0) : kSamples;
    };
    runMeter(10000, meter);
    const int before = m_net->sent.size();
    runMeter(60000, meter);
    QVERIFY2(m_net->sent.size() - before <= perMinute + 1,
             qPrintable(QStringLiteral("%1 requests a minute").arg(m_net->sent.size() - before)));
    const QString cause = statusOf(QStringLiteral("A")).getStopCause();
    QVERIFY2(cause.contains(told), qPrintable(cause));
    QVERIFY(log->count(told) > toldBefore);

    asking = false;
    const QString ended = QStringLiteral("samples come again");
    const int endedBefore = log->count(ended);
    runMeter(70000, meter);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    QCOMPARE(log->count(ended) - endedBefore, 1);
    // Back at the usual pace of one data request per interval.
    const int data = sentCount(ARequest::GETDATA);
    runMeter(20000, meter);
    QVERIFY(sentCount(ARequest::GETDATA) - data >= 9);
}

// A meter whose configuration really changes now and then, with samples between: read each
// time at once, nothing told.
void DeviceTest::configurationChangedNowAndThenIsNotHeld()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    makeReady();
    int asks = 0;
    ScriptedMeter meter;
    meter.answer = [&](int type) {
        if (type == ARequest::GETDATA && m_device->now > (asks + 1) * 15000 + 1000000 && asks < 3) {
            ++asks;
            return dataReply(2);
        }
        return type == ARequest::LOGIN ? loginReply(0)
                                       : type == ARequest::GETCONFIG ? configReply(0) : kSamples;
    };
    runMeter(60000, meter, [&] {
        QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    });
    QCOMPARE(asks, 3);
    QCOMPARE(m_system->callCount(QStringLiteral("changeInstrumentConfig")), 3);
    QCOMPARE(log->lines().mid(logged).filter(QStringLiteral("status 2")).size(), 0);
    QVERIFY(sentCount(ARequest::GETDATA) >= 25);
}

// A database that does not take the samples: told once in the store's words, its end once.
void DeviceTest::storeRefusalToldInItsWords()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const QString told = QStringLiteral("no sample stored for more than 8 s; its samples are not "
                                        "stored: database or disk is full");
    const QString ended = QStringLiteral("Device[M] audiogroup A: samples come again");
    const int toldBefore = log->count(told);
    const int endedBefore = log->count(ended);
    makeReady();
    bool refusing = true;
    ScriptedMeter meter;
    meter.answer = [](int type) {
        return type == ARequest::LOGIN ? loginReply(0)
                                       : type == ARequest::GETCONFIG ? configReply(0) : kSamples;
    };
    meter.storeCode = [&] { return refusing ? kStoreFailedCode : 0; };
    runMeter(20000, meter);
    // The light counts the time itself, before the same words.
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), told.section(QLatin1String("; "), 1));
    QVERIFY(statusOf(QStringLiteral("A")).getNoSampleSince() > 0);
    QCOMPARE(log->count(QStringLiteral("Device[M] audiogroup A: ") + told) - toldBefore, 1);
    refusing = false;
    runMeter(5000, meter);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    QCOMPARE(statusOf(QStringLiteral("A")).getNoSampleSince(), qint64(0));
    // The end names the cause told.
    QCOMPARE(log->count(ended) - endedBefore, 1);
    QCOMPARE(log->lines().filter(ended).last().section(QLatin1String(" after: "), 1).trimmed(),
             told);
}

// A meter back after an outage that was told has its polls to deliver before anything more is
// told: no "no sample stored" for the time the outage's own cause was shown.
void DeviceTest::meterBackFromAnOutageIsNoStall()
{
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int logged = log->lines().size();
    makeReady();
    bool out = false;
    bool sessionLost = false;
    ScriptedMeter meter;
    meter.answer = [&](int type) {
        if (out)
            return QString();
        if (sessionLost && type == ARequest::GETDATA) {
            sessionLost = false;
            return dataReply(8);
        }
        return type == ARequest::LOGIN ? loginReply(0)
                                       : type == ARequest::GETCONFIG ? configReply(0) : kSamples;
    };
    runMeter(10000, meter);
    out = true;
    sessionLost = true;
    runMeter(20000, meter);
    QVERIFY(!statusOf(QStringLiteral("A")).getStopCause().isEmpty());
    out = false;
    runMeter(10000, meter);
    QCOMPARE(statusOf(QStringLiteral("A")).getStopCause(), QString());
    QCOMPARE(log->lines().mid(logged).filter(QStringLiteral("no sample stored")).size(), 0);
}

// Whatever the meter answers, in whatever order, with repeats and flapping: an audiogroup
// that logs and has stored nothing for a few polls always shows why on its light.
// What A's light and log say, fact by fact as the session reports them: "+ms" lets time pass
// and looks, "~ms" lets it pass unlooked (a pause), "resume" after one, "off" logging switched
// off, "link down" and "link up" the meter's own cause; the requests sent ("ask" a data
// request for A, "ask B" one without it) and answered ("data 3"); what a data reply held of A
// ("new", "none", "clock", "left out"); A's batch with its store ("hand"), and the store's
// answer ("stored", "nothing new", "full"); A's database asked which sample it holds last
// ("ts") and its answer ("ts ok").
void DeviceTest::watchTellsWhatHolds_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("shown");
    // A line the log holds once; empty: none that tells a stall; "-": one an earlier row
    // logged, which the log counts as a repeat.
    QTest::addColumn<QString>("logged");
    // Since when the light counts the time without a sample, -1: not looked at.
    QTest::addColumn<qint64>("noSampleSince");
    const QString meter = QStringLiteral("the meter at http://127.0.0.1:80 ");
    const QString stalled = QStringLiteral("no sample stored for more than 8 s; ");
    QTest::newRow("only login and configuration requests: not asked")
        << QStringList{"login", "login 0", "config", "config 0", "+8000"}
        << QStringLiteral("it is not asked for samples")
        << stalled + QStringLiteral("it is not asked for samples") << qint64(-1);
    // A request unanswered that long keeps every audiogroup alike: told once for the meter.
    QTest::newRow("a login request unanswered for the bound, the meter's")
        << QStringList{"login", "+8000"}
        << meter + QStringLiteral("has not answered its login request")
        << QStringLiteral("meter: Device[M] no samples: ") + meter +
               QStringLiteral("has not answered its login request for 8 s")
        << qint64(-1);
    // The session the meter ended before tells nothing of the login it is waited for.
    QTest::newRow("a login unanswered for the bound after the session ended, the meter's")
        << QStringList{"ask", "data 8", "login", "+9000"}
        << meter + QStringLiteral("has not answered its login request")
        << QStringLiteral("meter: Device[M] no samples: ") + meter +
               QStringLiteral("has not answered its login request for 9 s")
        << qint64(-1);
    // Nor once the login is answered late: the session ended and the login are the meter's.
    QTest::newRow("a login answered late after the session ended, the meter's")
        << QStringList{"ask", "data 8", "login", "+10000", "login 0", "+10"}
        << meter + QStringLiteral("answers its login request after 10.0 s")
        << QStringLiteral("meter: Device[M] no samples: ") + meter +
               QStringLiteral("has not answered its login request for 10 s")
        << qint64(-1);
    // A status answered before the request in flight names no cause of the audiogroup's.
    QTest::newRow("a status answered, then a request slower than a poll, the meter's")
        << QStringList{"ask", "+5000", "data 9", "ask", "+3000"}
        << meter + QStringLiteral("has not answered its data request")
        << QStringLiteral("meter: Device[M] no samples: no sample stored for more than 8 s; ") +
               meter + QStringLiteral("has not answered its data request")
        << qint64(-1);
    // Nor once the login that follows is answered at once: the late data reply still holds.
    QTest::newRow("a status answered late twice, the logins at once, the meter's")
        << QStringList{"ask", "+5000", "data 9", "login", "login 0", "ask", "+3000", "+2000",
                       "data 9", "login", "login 0", "+10"}
        << meter + QStringLiteral("answers its data request after 5.0 s") << QStringLiteral("-")
        << qint64(-1);
    // Told once for the meter, it ends when samples come, counted from the last ones (or
    // from when logging began).
    QTest::newRow("a wait of the meter's that no cause of its tells ends with samples")
        << QStringList{"ask", "+5000", "data 9", "ask", "+3500", "data 0", "samples", "new",
                       "hand", "stored"}
        << QString()
        << QStringLiteral("Device[M] samples come again, 8 s after: no sample stored for more "
                          "than 8 s; ") +
               meter + QStringLiteral("has not answered its data request")
        << qint64(-1);
    QTest::newRow("a pause longer than the bound is no stall")
        << QStringList{"~20000", "resume", "+10"} << QString() << QString() << qint64(-1);
    QTest::newRow("logging switched off ends a stall told")
        << QStringList{"+8000", "off"} << QString()
        << QStringLiteral("logging switched off, 8 s after: ") + stalled +
               QStringLiteral("it is not asked for samples") << qint64(-1);
    QTest::newRow("the words follow what holds the samples")
        << QStringList{"ask", "data 3", "+8000", "ask", "data 0", "new", "hand", "+2000"}
        << QStringLiteral("its database does not answer")
        << stalled + meter + QStringLiteral("answers its data request with status 3") << qint64(-1);
    QTest::newRow("every answer that holds the meter back is named")
        << QStringList{"login", "login 1", "config", "config 3", "ask", "data 4",
                       "ask",   "data 5",  "ask",    "data -1",  "ask", "data 42",
                       "ask",   "data 4",  "ask",    "data 5",   "+8000"}
        << meter + QStringLiteral("answers its login request with status 1, its configuration "
                                  "request with status 3 and its data request with status 4 "
                                  "and status 5 and a reply the program cannot use and "
                                  "status 42")
        << QString(stalled + meter + "answers its login request with status 1") << qint64(-1);
    QTest::newRow("a batch with the store has a poll before it is news")
        << QStringList{"+7000", "ask", "data 0", "new", "hand", "+1000", "+999", "stored",
                       "+10"}
        << QString() << QString() << qint64(-1);
    QTest::newRow("samples not newer than the newest stored: the clock, not the store")
        << QStringList{"ask", "data 0", "clock", "hand", "nothing new", "+8000"}
        << meter + QStringLiteral("sends no sample of it newer than the newest stored one, "
                                  "1970-01-01T00:00:01.000Z: the meter's clock is likely "
                                  "behind it")
        << stalled + meter + QStringLiteral("sends no sample of it newer") << qint64(-1);
    QTest::newRow("status 0 and nothing new from a meter whose clock is right")
        << QStringList{"ask", "data 0", "none", "+8000"}
        << meter + QStringLiteral("answers its data request with status 0 but sends no new "
                                  "sample of it")
        << stalled + meter + QStringLiteral("answers its data request with status 0") << qint64(-1);
    QTest::newRow("a reply later than the poll and within the bound is no cause")
        << QStringList{"ask", "+7000", "data 0", "new", "hand", "+30", "stored", "ask", "+7000"}
        << QString() << QString() << qint64(-1);
    QTest::newRow("a data request unanswered for the bound, the meter's")
        << QStringList{"ask", "+8000"} << meter + QStringLiteral("has not answered its data request")
        << QStringLiteral("meter: Device[M] no samples: ") + meter +
               QStringLiteral("has not answered its data request for 8 s")
        << qint64(-1);
    QTest::newRow("a meter slower than the bound, told once as the meter's")
        << QStringList{"ask", "+9500", "data 0", "new", "hand", "+30", "stored", "ask", "+8000",
                       "data 0", "new", "hand", "+30", "stored", "ask", "+9000"}
        << meter + QStringLiteral("has not answered its data request")
        << QStringLiteral("meter: Device[M] no samples: ") + meter +
               QStringLiteral("has not answered its data request for 9 s")
        << qint64(-1);
    // Told first as the wait of every audiogroup, the request is told once it is overdue:
    // its end, and a later stall while it holds, have an entry.
    QTest::newRow("a request told as the meter's wait, then overdue")
        << QStringList{"~1000", "ask", "+7500", "+2500"}
        << meter + QStringLiteral("has not answered its data request")
        << QStringLiteral("meter: Device[M] no samples: ") + meter +
               QStringLiteral("has not answered its data request for 10 s")
        << qint64(-1);
    // Its samples come, later: no stop cause, the delay of the reply that came as a note.
    QTest::newRow("a late reply come, its delay a note")
        << QStringList{"ask", "+9500", "data 0", "new", "hand", "+30", "stored", "+10"}
        << QStringLiteral("Late replies: ") + meter +
               QStringLiteral("answers its data request after 9.5 s")
        << QStringLiteral("-") << qint64(-1);
    QTest::newRow("late replies told once, their end with how long they held")
        << QStringList{"ask", "~9500", "data 0", "new", "hand", "+30", "stored", "ask", "~9000",
                       "data 0", "new", "hand", "+30", "stored", "ask", "+500", "data 0",
                       "~60000", "ask", "+500", "data 0"}
        << QString()
        << QStringLiteral("meter: Device[M] ") + meter +
               QStringLiteral("answers its data request after 9.5 s")
        << qint64(-1);
    QTest::newRow("late replies end with how long they held")
        << QStringList{"ask", "+9500", "data 0", "new", "hand", "+30", "stored", "ask", "+500",
                       "data 0", "~60000", "ask", "+500", "data 0"}
        << QString()
        << QStringLiteral("Device[M] the meter answers in time again, 10 s after: ") + meter +
               QStringLiteral("answers its data request after 9.5 s")
        << qint64(-1);
    // Replies that do not come while the meter is not reached are not late ones.
    QTest::newRow("late replies end with how long they held, not the outage after them")
        << QStringList{"ask", "+9800", "data 0", "new", "hand", "+30", "stored", "~170",
                       "link down", "~100000", "link up", "ask", "+500", "data 0"}
        << QString()
        << QStringLiteral("Device[M] the meter answers in time again, 10 s after: ") + meter +
               QStringLiteral("answers its data request after 9.8 s")
        << qint64(-1);
    // Nor the outage between late replies: 10 s late before it and 10 s after it.
    QTest::newRow("late replies on both sides of an outage end with how long they held")
        << QStringList{"ask",    "+9800",    "data 0", "new",     "hand",  "+30",
                       "stored", "~170",     "link down", "~100000", "link up", "ask",
                       "+9800",  "data 0",   "new",    "hand",    "+30",   "stored",
                       "ask",    "+500",     "data 0", "~61000",  "ask",   "+500",
                       "data 0"}
        << QString()
        << QStringLiteral("Device[M] the meter answers in time again, 20 s after: ") + meter +
               QStringLiteral("answers its data request after 9.8 s")
        << qint64(-1);
    QTest::newRow("samples that come keep the words told, the end names the longest held")
        << QStringList{"ask", "data 3", "+8000", "+10000", "ask", "data 0", "new", "hand",
                       "+10", "+2000", "+500", "stored"}
        << QString()
        << QStringLiteral("samples come again, 20 s after: ") + stalled + meter +
               QStringLiteral("answers its data request with status 3") << qint64(-1);
    QTest::newRow("samples that come are no cause of 0 s")
        << QStringList{"ask", "data 5", "+8000", "ask", "data 0", "new", "hand", "+10"}
        << meter + QStringLiteral("answers its data request with status 5")
        << stalled + meter + QStringLiteral("answers its data request with status 5") << qint64(-1);
    QTest::newRow("left out of a reply, told at once")
        << QStringList{"ask", "data 0", "left out", "+10"}
        << QStringLiteral("missing from the meter's replies")
        << QStringLiteral("audiogroup A: missing from the meter's replies") << qint64(-1);
    QTest::newRow("a database that does not answer holds longest")
        << QStringList{"ask", "data 3", "+8000", "+2000", "ask", "data 0", "new", "hand",
                       "+2000", "+10000", "+10000", "stored"}
        << QString()
        << QStringLiteral("samples come again, 32 s after: ") + stalled +
               QStringLiteral("its database does not answer")
        << qint64(-1);
    QTest::newRow("the meter's own cause holds no words of the audiogroup's")
        << QStringList{"ask", "data 3", "+8000", "+1000", "link down", "+1000", "+1000000",
                       "link up", "ask", "data 0", "new", "hand", "+2000", "+5000", "stored"}
        << QString()
        << QStringLiteral("samples come again, 1017 s after: ") + stalled +
               QStringLiteral("its database does not answer")
        << qint64(-1);
    QTest::newRow("its database silent while the meter is slow with a request without it")
        << QStringList{"ask B", "+7000", "data 0", "ts", "ask B", "+8000"}
        << QStringLiteral("it is not asked for samples: its database has not said which "
                          "sample it holds last")
        << stalled + QStringLiteral("it is not asked for samples: its database has not said")
        << qint64(-1);
    QTest::newRow("a question for its newest sample has a poll before it is news")
        << QStringList{"+7500", "ts", "+600"} << QString() << QString() << qint64(-1);
    QTest::newRow("a database slow to say which sample it holds last")
        << QStringList{"ts", "+3000", "ts ok", "+5000"}
        << QStringLiteral("it is not asked for samples: its database took 3 s to say which "
                          "sample it holds last")
        << stalled + QStringLiteral("it is not asked for samples: its database took 3 s")
        << qint64(-1);
    QTest::newRow("a pause drops the question for its newest sample")
        << QStringList{"ts", "~20000", "resume", "+8000"}
        << QStringLiteral("it is not asked for samples") << QStringLiteral("-") << qint64(-1);
    QTest::newRow("a store refusal, then samples not newer than those stored")
        << QStringList{"ask", "data 0", "new", "hand", "+10", "full", "+10", "ask", "data 0",
                       "clock", "nothing new", "+8000"}
        << meter + QStringLiteral("sends no sample of it newer than the newest stored one, "
                                  "1970-01-01T00:00:01.000Z: the meter's clock is likely "
                                  "behind it")
        << QStringLiteral("-") << qint64(-1);
    QTest::newRow("the light counts from the last sample stored")
        << QStringList{"+1000", "ask", "data 0", "new", "hand", "+10", "stored", "~20000",
                       "resume", "+8000"}
        << QStringLiteral("it is not asked for samples") << QStringLiteral("-") << qint64(1010);
    QTest::newRow("only a data reply's delay is the data request's")
        << QStringList{"login", "+9500", "login 0", "ask", "+8000"}
        << meter + QStringLiteral("has not answered its data request") << QStringLiteral("-")
        << qint64(-1);
    // Every cause told ends in a line, one that another takes the place of too.
    QTest::newRow("a stall the meter then leaves out ends in a line")
        << QStringList{"ask", "data 3", "+8000", "ask", "data 0", "left out", "+10"}
        << QStringLiteral("missing from the meter's replies")
        << QStringLiteral("the meter leaves it out of its replies, 8 s after: ") + stalled +
               meter + QStringLiteral("answers its data request with status 3")
        << qint64(-1);
    // A meter's cause hides only the waits it explains: a reply that came late and held
    // nothing new of it tells of the clock.
    QTest::newRow("a clock behind while the meter answers late")
        << QStringList{"ask", "+9500", "data 0", "clock", "hand", "nothing new", "ask", "+8000"}
        << meter + QStringLiteral("sends no sample of it newer than the newest stored one, "
                                  "1970-01-01T00:00:01.000Z: the meter's clock is likely "
                                  "behind it")
        << QStringLiteral("-") << qint64(-1);
    // The words follow the direction and the size of the clock's error.
    QTest::newRow("a clock behind by a size that shows")
        << QStringList{"ask", "data 0", "clock behind 20300", "hand", "nothing new", "+8000"}
        << meter + QStringLiteral("sends no sample of it newer than the newest stored one, "
                                  "1970-01-01T00:00:01.000Z: the meter's clock is likely "
                                  "behind it, by about 20 s")
        << QStringLiteral("-") << qint64(-1);
    QTest::newRow("a clock far ahead")
        << QStringList{"ask", "data 0", "clock ahead 3600200", "hand", "nothing new", "+8000"}
        << meter + QStringLiteral("sends samples of it stamped 3600 s ahead of this computer's "
                                  "clock, too far to be stored: the meter's clock is likely "
                                  "ahead")
        << stalled + meter + QStringLiteral("sends samples of it stamped 3600 s ahead")
        << qint64(-1);
    QTest::newRow("a clock set back from ahead")
        << QStringList{"ask", "data 0", "clock stored 700000", "hand", "nothing new", "+8000"}
        << meter + QStringLiteral("sends no sample of it newer than the newest stored one, "
                                  "1970-01-01T00:00:01.000Z, which lies 700 s ahead of this "
                                  "computer's clock: the meter's clock was likely ahead and "
                                  "was set back")
        << QStringLiteral("-") << qint64(-1);
    // A pause drops the batches with the store: a later wait is not the database's.
    QTest::newRow("a pause drops the batches with the store")
        << QStringList{"ask", "data 0", "new", "hand", "~1000", "resume", "ask", "+8000"}
        << meter + QStringLiteral("has not answered its data request") << QStringLiteral("-")
        << qint64(-1);
    // Samples an earlier batch brought tell nothing of the meter: what it answered since does.
    QTest::newRow("a batch of nothing new leaves no samples found")
        << QStringList{"ask", "data 0", "new", "hand", "nothing new", "ask", "data 5", "+8000"}
        << meter + QStringLiteral("answers its data request with status 5")
        << QStringLiteral("-") << qint64(-1);
}

void DeviceTest::watchTellsWhatHolds()
{
    QFETCH(QStringList, script);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    QFETCH(qint64, noSampleSince);
    KivTest::CapturedLog *log = KivTest::captureLog();
    const int before = log->lines().size();
    qint64 now = 0;
    const auto clock = [&now] { return now; };
    const InstrumentConfig config = meterConfig();
    AcquisitionAgManager records;
    records.update(true, config);
    StopCauses causes(records, clock);
    causes.setMeter(config);
    SessionWatch watch(causes, clock);
    const QStringList a{QStringLiteral("A")};
    watch.setMeter(causes.address(), a);
    const QMap<QString, SessionWatch::Request> requests{{"login", RequestPace::Login},
                                                        {"data", RequestPace::Data},
                                                        {"config", RequestPace::Config}};
    for (const QString &step : qAsConst(script)) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (step.startsWith(QLatin1Char('+')) || step.startsWith(QLatin1Char('~'))) {
            now += step.mid(1).toLongLong();
            if (step.startsWith(QLatin1Char('+')))
                watch.check(2000);
        } else if (step == QLatin1String("ts")) {
            watch.timestampAsked(a.first());
        } else if (step == QLatin1String("ts ok")) {
            watch.timestampAnswered(a.first(), true);
        } else if (step == QLatin1String("ask B")) {
            watch.requestSent(RequestPace::Data, {QStringLiteral("B")});
        } else if (step == QLatin1String("samples")) {
            causes.samplesCame();
        } else if (step == QLatin1String("link down")) {
            causes.requestFailed(1, 0);
        } else if (step == QLatin1String("link up")) {
            causes.meterAnswered();
        } else if (step == QLatin1String("resume")) {
            watch.restart();
        } else if (step == QLatin1String("off")) {
            watch.setMeter(causes.address(), {});
        } else if (step == QLatin1String("ask")) {
            watch.requestSent(RequestPace::Data, a);
        } else if (requests.contains(step)) {
            watch.requestSent(requests.value(step));
        } else if (words.size() == 2 && requests.contains(words.first())) {
            watch.replied(requests.value(words.first()), words.last().toInt(), 2000);
        } else if (step == QLatin1String("new") || step == QLatin1String("none") ||
                   step.startsWith(QLatin1String("clock"))) {
            // "clock [behind|ahead|stored <ms>]": nothing new, the meter's clock off.
            using Found = SampleInspector::Finding;
            Found found;
            found.hasNew = step == QLatin1String("new");
            if (step.startsWith(QLatin1String("clock"))) {
                const QString kind = words.value(1, QStringLiteral("behind"));
                found.clock = kind == QLatin1String("ahead")    ? Found::ClockAhead
                              : kind == QLatin1String("stored") ? Found::StoredAhead
                                                                : Found::ClockBehind;
                found.clockMs = words.value(2).toLongLong();
            }
            watch.replyFound(a.first(), 1000, found);
        } else if (step == QLatin1String("left out")) {
            watch.leftOut(a.first());
        } else if (step == QLatin1String("hand")) {
            watch.handedToStore(a.first(), true);
        } else if (step == QLatin1String("stored")) {
            watch.stored(a.first(), 0, 3, false, QString());
        } else if (step == QLatin1String("nothing new")) {
            watch.stored(a.first(), kStoreFailedCode, 0, true, QString());
        } else if (step == QLatin1String("full")) {
            watch.stored(a.first(), 13, 0, false, QStringLiteral("database or disk is full"));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step %1").arg(step)));
        }
    }
    const AcquisitionAg status = records.getStatusList().first();
    const QString late = QStringLiteral("Late replies: ");
    if (shown.startsWith(late)) {
        QCOMPARE(causes.shownCause(a.first()), QString());
        QCOMPARE(status.getLateReplies(), shown.mid(late.size()));
    } else {
        QCOMPARE(causes.shownCause(a.first()), shown);
    }
    if (noSampleSince >= 0)
        QCOMPARE(status.getNoSampleSince(), noSampleSince);
    const QStringList written = log->lines().mid(before);
    // "meter: <line>": the meter's line once, and nothing of the audiogroup's.
    const QString meterOnly = QStringLiteral("meter: ");
    if (logged.isEmpty())
        QCOMPARE(written.filter(QStringLiteral("no sample stored")), QStringList());
    else if (logged.startsWith(meterOnly))
        QVERIFY2(written.filter(logged.mid(meterOnly.size())).size() == 1 &&
                     written.filter(QStringLiteral("audiogroup A:")).isEmpty(),
                 qPrintable(written.join(QLatin1Char('\n'))));
    else if (logged != QLatin1String("-"))
        QVERIFY2(written.filter(logged).size() == 1, qPrintable(written.join(QLatin1Char('\n'))));
}

QStringList DeviceTest::logFiveAudioGroups(QList<AgDataVector *> &batches,
                                           const std::function<void()> &timestampAsked)
{
    const QStringList names{"A", "C", "D", "E", "F"};
    InstrumentConfig config = meterConfig();
    config.setAgConfigs(groupsNamed(names));
    m_device->updateConfig(true, config);
    m_device->logging = names;
    m_device->takeBatch = [&batches](AgDataVector *batch) { batches.append(batch); };
    m_device->timestampAsked = timestampAsked;
    return names;
}

QString DeviceTest::listsFor(const QStringList &withSamples, const QStringList &without)
{
    QString lists;
    for (const QString &name : withSamples)
        lists += QStringLiteral("<AGDataList><Name>%1</Name><numAvail>1</numAvail><AGData>"
                                "<tmStamp>1100</tmStamp><pgmid>1</pgmid><TP>-3.00</TP>"
                                "</AGData></AGDataList>")
                     .arg(name);
    for (const QString &name : without)
        lists += QStringLiteral("<AGDataList><Name>%1</Name><numAvail>0</numAvail></AGDataList>")
                     .arg(name);
    return replyText(0, lists);
}

// A meter that answers later than the acquisition interval is asked for every audiogroup in
// each request: the request that is due as the reply comes waits for their stores, for a
// second at most; a database is asked once until it answers; and what a reply holds of an
// audiogroup it was not asked for is not told as the meter's answer.
void DeviceTest::slowRepliesAskEveryAudioGroup()
{
    QList<AgDataVector *> batches;
    int asked = 0;
    const QStringList names = logFiveAudioGroups(batches, [&] { ++asked; });
    const auto handover = qScopeGuard([&] { qDeleteAll(batches); });
    bringToState(2);
    for (const QString &name : names)
        makeReady(name, 1000);
    m_device->step();
    QCOMPARE(m_net->sent.size(), 1);
    QCOMPARE(m_net->sent.last().lastTimestamps.keys(), names);

    m_device->now += 7000;
    feed(ARequest::GETDATA, listsFor(names, {}));
    QCOMPARE(batches.size(), names.size());
    for (const QString &name : names) {
        m_device->step();
        QCOMPARE(m_net->sent.size(), 1);
        m_device->now += 5;
        AgCommandReply result(name, 0, 2,
                              new AcquisitionTimecodeCommandParameter(AgTimestamp(1100), 1));
        QCOMPARE(m_device->onStoreResult(&result), 0);
    }
    m_device->step();
    QCOMPARE(m_net->sent.size(), 2);
    QCOMPARE(m_net->sent.last().lastTimestamps.keys(), names);

    // The reply is lost; F's database does not answer.
    m_device->now += 7000;
    feed(ARequest::GETDATA, QString(), 99);
    for (int i = 0; i < 20; ++i) {
        m_device->step();
        if (i == 0)
            for (const QString &name : names.mid(0, 4))
                makeReady(name, 1100);
        m_device->now += 100;
    }
    QCOMPARE(asked, names.size());
    QCOMPARE(m_net->sent.size(), 3);
    QCOMPARE(m_net->sent.last().lastTimestamps.keys(), names.mid(0, 4));
    // The lost reply was told as the meter's; F's wait runs from the answer that ended it.
    feed(ARequest::GETDATA, listsFor({}, names));
    m_device->step();
    m_device->now += 8001;
    m_device->step();
    QCOMPARE(statusOf(QStringLiteral("F")).getStopCause(),
             QStringLiteral("it is not asked for samples: its database has not said which sample "
                            "it holds last"));
    // Unanswered questions are asked again every 2 s, their answers may have been dropped.
    const int unanswered = asked;
    m_device->now += 2000;
    m_device->step();
    QCOMPARE(asked, unanswered + int(names.size()));
    // A pause drops the questions and batches: all are asked at their pace after it, F too,
    // which was just asked.
    const int before = asked;
    m_device->onResumed();
    m_device->now += Device::kTimestampPacingMs;
    m_device->step();
    QCOMPARE(asked, before + int(names.size()));
}

// The controller as it runs: a queued store result wakes the thread only as takeStoreResult
// says, and is read when the thread wakes. A reply later than the interval, and one
// audiogroup's store that does not answer: the others' request waits a second, not longer.
void DeviceTest::slowReplyWaitsASecondAtMost()
{
    QList<AgDataVector *> batches;
    const QStringList names = logFiveAudioGroups(batches, [] {});
    const auto handover = qScopeGuard([&] { qDeleteAll(batches); });
    bringToState(2);
    for (const QString &name : names)
        makeReady(name, 1000);
    m_device->step();
    QCOMPARE(m_net->sent.size(), 1);
    m_device->now += 3000;
    feed(ARequest::GETDATA, listsFor(names, {}));
    const qint64 repliedAt = m_device->now;
    // The results as they come: F's store does not answer.
    QList<QPair<qint64, QString>> arriving;
    for (const QString &name : names.mid(0, 4))
        arriving.append({repliedAt + 30, name});
    QStringList queued;
    qint64 wakeAt = repliedAt;
    while (m_net->sent.size() == 1 && m_device->now < repliedAt + 30000) {
        qint64 next = wakeAt;
        for (const auto &result : qAsConst(arriving))
            next = std::min(next, result.first);
        m_device->now = next;
        bool wake = m_device->now >= wakeAt;
        for (int i = 0; i < arriving.size();) {
            if (arriving.at(i).first > m_device->now) {
                ++i;
                continue;
            }
            queued << arriving.takeAt(i).second;
            wake = m_device->takeStoreResult() || wake;
        }
        if (!wake)
            continue;
        for (const QString &name : qAsConst(queued)) {
            AgCommandReply result(name, 0, 2,
                                  new AcquisitionTimecodeCommandParameter(AgTimestamp(1100), 1));
            m_device->onStoreResult(&result);
        }
        queued.clear();
        m_device->step();
        // The controller's idle limit: 5 s.
        const qint64 due = m_device->msUntilNextStep();
        wakeAt = m_device->now + (due < 0 ? 5000 : std::clamp<qint64>(due, 10, 5000));
    }
    QCOMPARE(m_net->sent.size(), 2);
    QCOMPARE(m_net->sent.last().lastTimestamps.keys(), names.mid(0, 4));
    QVERIFY2(m_device->now - repliedAt <= Device::kGatherMs + 10,
             qPrintable(QStringLiteral("%1 ms").arg(m_device->now - repliedAt)));
}

// Whatever the meter answers, however late, and whatever A's store makes of it: A never waits
// past the bound without a cause on its light, and the words of a stall name a party the run
// made fail since A last stored a sample.
void DeviceTest::noPathWaitsUntold()
{
    const qint64 pollMs = 2000;
    // Four acquisition intervals, as the guide says.
    const qint64 stallMs = 4 * pollMs;
    // The controller steps the device at most this late; the wait may have begun at the step
    // after the one whose cause the test saw last.
    constexpr qint64 kCycleMs = 2 * 10;
    // Every status; -1 a reply that cannot be used, 100 a data success without samples, 101
    // one with samples not newer than the newest stored one.
    constexpr int kOld = 101;
    const int codes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 42, 100, kOld};
    constexpr int kAny = -2;
    // The party a stall's words name, by the words; the first that fits.
    const std::pair<const char *, const char *> parties[] = {
        {"its database does not", "store late"},
        {"its database has not", "store late"},
        {"its database took", "store late"},
        {"its samples are not stored", "store"},
        {"request after", "meter silent or late"},
        {"does not answer its", "meter silent or late"},
        {"has not answered its", "meter silent or late"},
        {"sends no sample of it newer", "clock"},
        {"with status 0 but sends no new sample", "no sample"},
        {"answers its ", "status"}};
    for (quint32 seed = 1; seed <= 40 && !QTest::currentTestFailed(); ++seed) {
        cleanup();
        init();
        makeReady(QStringLiteral("A"), m_storedStamp);
        m_lastStoredAt = m_device->now;
        QRandomGenerator random(seed);
        // Each stage answers by the segment the meter is in: as it should, with one code again
        // and again, or with any code; the meter and A's store are quick or slower than the
        // poll; segments of 0.5 to 12 s.
        std::array<int, 3> segment{};
        int storeCode = 0;
        bool meterLate = false;
        bool storeLate = false;
        qint64 segmentEnd = 0;
        // When the run last made each party fail (till when, for a late answer).
        QMap<QString, qint64> failedAt;
        const auto fail = [&](const char *party, qint64 until) {
            failedAt[QLatin1String(party)] =
                std::max(failedAt.value(QLatin1String(party), 0), until);
        };
        QStringList history;
        ScriptedMeter meter;
        meter.answer = [&](int type) {
            if (m_device->now >= segmentEnd) {
                for (int &code : segment) {
                    const int kind = random.bounded(4);
                    code = kind < 2 ? 0 : kind == 2 ? codes[random.bounded(int(std::size(codes)))]
                                                    : kAny;
                }
                storeCode = random.bounded(4) == 0 ? 13 : 0; // SQLITE_FULL
                meterLate = random.bounded(5) == 0;
                storeLate = random.bounded(6) == 0;
                segmentEnd = m_device->now + random.bounded(500, 12000);
            }
            int code = segment[type];
            if (code == kAny)
                code = codes[random.bounded(int(std::size(codes)))];
            if (random.bounded(20) == 0) {
                fail("meter silent or late", m_device->now);
                return QString();
            }
            history << QStringLiteral("%1:%2@%3").arg(type).arg(code).arg(m_device->now);
            if (history.size() > 12)
                history.removeFirst();
            if (code == kOld && type == ARequest::GETDATA)
                fail("clock", m_device->now);
            else if (code == 100 && type == ARequest::GETDATA)
                fail("no sample", m_device->now);
            else if (code != 0)
                fail("status", m_device->now);
            const QString unusable = QStringLiteral("<response><status><code>0</code></status>");
            switch (type) {
            case ARequest::LOGIN:
                return code == -1 ? replyText(0) : loginReply(code >= 100 ? 0 : code);
            case ARequest::GETCONFIG:
                return code == -1 ? unusable + QStringLiteral("</response>")
                                  : configReply(code >= 100 ? 0 : code);
            default:
                return code == -1    ? unusable
                       : code == 0   ? kSamples
                       : code == kOld ? kOldSamples
                                     : dataReply(code == 100 ? 0 : code);
            }
        };
        meter.storeCode = [&] {
            if (storeCode != 0)
                fail("store", m_device->now);
            return storeCode;
        };
        meter.latencyMs = [&] {
            const qint64 ms =
                meterLate ? random.bounded(int(pollMs) + 500, 12000) : random.bounded(10, 400);
            if (ms >= pollMs)
                fail("meter silent or late", m_device->now + ms);
            return ms;
        };
        meter.storeMs = [&] { return storeLate ? random.bounded(int(pollMs), 6000) : 30; };
        meter.controllerLate = [&](qint64 ms) {
            if (ms >= pollMs)
                fail("store late", m_device->now + ms);
        };
        // The last moment a cause was shown: an audiogroup told by a cause of its own has
        // its polls again once that cause ends.
        qint64 lastShownAt = m_device->now;
        runMeter(180000, meter, [&] {
            const AcquisitionAg status = statusOf(QStringLiteral("A"));
            const QString shown = status.getStopCause();
            if (!shown.isEmpty())
                lastShownAt = m_device->now;
            const QString context =
                QStringLiteral("seed %1 at %2 ms: nothing stored for %3 ms, nothing shown for "
                               "%4 ms; last answers (type:code@ms) %5")
                    .arg(seed)
                    .arg(m_device->now)
                    .arg(m_device->now - m_lastStoredAt)
                    .arg(m_device->now - lastShownAt)
                    .arg(history.join(QLatin1Char(' ')));
            // The user answers a take-over question some time after it is asked.
            if (m_device->isHijackPermissionRequested() && random.bounded(200) == 0) {
                const int answer = random.bounded(3);
                if (answer == 0)
                    m_device->allowHijackRequest();
                else if (answer == 1)
                    m_device->resetHijackRequest();
                else
                    m_device->hijackRequestNotHeld();
            }
            // Samples on their way (a batch with the store, a request with the meter, A's
            // question with its controller) have a poll before they are news.
            const auto forAPoll = [&](qint64 since) {
                return since != kNoBatch && m_device->now - since <= pollMs + kCycleMs;
            };
            const qint64 untoldSince = std::max(m_lastStoredAt, lastShownAt);
            const bool onItsWay = forAPoll(m_storeDue.value(0, kNoBatch)) ||
                                  forAPoll(m_requestSentAt) ||
                                  forAPoll(m_timestampAskedAt);
            if (!onItsWay && m_device->now - untoldSince > stallMs + kCycleMs)
                QVERIFY2(!shown.isEmpty(), qPrintable(context));
            // A stall's words (the light counts their time) name what failed.
            if (status.getNoSampleSince() > 0) {
                const char *party = nullptr;
                for (const auto &byWords : parties)
                    if (shown.contains(QLatin1String(byWords.first))) {
                        party = byWords.second;
                        break;
                    }
                QVERIFY2(party && failedAt.value(QLatin1String(party), 0) >= m_lastStoredAt,
                         qPrintable(QStringLiteral("\"%1\" although %2 did not fail; %3")
                                        .arg(shown, QLatin1String(party ? party : "nothing"),
                                             context)));
            }
        }, [&] { return std::max(m_lastStoredAt, lastShownAt) + stallMs + kCycleMs + 1; });
    }
}

KIV_TEST_MAIN(DeviceTest, QCoreApplication)

#include "tst_device.moc"
