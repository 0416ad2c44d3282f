#pragma once

#include "AcquisitionAgManager.h"
#include "MeterSession.h"
#include "MeterStatus.h"
#include "RequestPace.h"
#include "SampleInspector.h"
#include "SessionWatch.h"
#include "StopCauses.h"

#include "config/InstrumentConfig.h"
#include "core/ConfigRevisionWatch.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <limits>

class ADeviceNetworkInterface;
class AcquisitionResponse;
class AgCommandReply;
class AgDataVector;
class ARequest;
class Command;
class DeviceNetworkInterfaceReply;

// The protocol side of one meter: logs in, reads the meter's configuration when the meter
// asks for it, and polls the samples of its audiogroups. Runs on its instrument
// controller's thread only; the hijack answers are the one thing other threads hand in.
class Device
{
public:
    enum State { StateStart = 0, StateLogin = 1, StateData = 2, StateConfig = 3 };
    // Request ids run from 0 to kRequestIdWrap - 1.
    static constexpr int kRequestIdWrap = MeterSession::kRequestIdWrap;
    static constexpr qint64 kLoginPacingMs = RequestPace::kLoginPacingMs;
    static constexpr qint64 kRefusedPasswordRetryMs = RequestPace::kRefusedPasswordRetryMs;
    static constexpr qint64 kTimestampPacingMs = 100;
    // A question for an audiogroup's newest sample unanswered this long is asked again: its
    // answer may have been dropped.
    static constexpr qint64 kTimestampOwedMs = 2000;
    // How long a data request waits at most for an audiogroup whose newest stored sample is
    // on its way (its batch with the store, its time stamp asked), so that each request asks
    // for every audiogroup whose sample is due, also when the meter answers later than the
    // acquisition interval and the request is due as soon as the reply came.
    static constexpr qint64 kGatherMs = 1000;
    // How long after a GETDATA its reply, once off the network, may take to reach this
    // thread before the time stamps are asked without it.
    static constexpr qint64 kReplyRoutingGraceMs = 1000;
    // How long after a take-over question is posted the system may take to say that it
    // cannot hold it, before the wait for the user's answer is told.
    static constexpr qint64 kQuestionHeldGraceMs = 1000;
    // How long a read acquisition interval is used before the configuration is read again.
    static constexpr qint64 kSettingsRefreshMs = 250;
    // How long a posted batch waits for its store result before its audiogroup is asked
    // for its time stamp instead, and before time stamps older than it count again.
    static constexpr qint64 kPendingBatchExpiryMs = 10000;
    Device();
    virtual ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // 0x40200001 without an interface; takes ownership of it otherwise.
    int init(bool acquisitionFlag, const InstrumentConfig &config, int interfaceType,
             ADeviceNetworkInterface *networkInterface);
    void updateConfig(bool acquisitionFlag, const InstrumentConfig &config);

    void step();
    // When step() next has something to do, in ms: -1 not before a reply, an answer or a
    // configuration arrives; 0 at once. Follows the pacing of the requests.
    qint64 msUntilNextStep() const;
    // Instrument controller commands 0, 1 and 2.
    int onRawDataReceived(Command *command);
    int onTimestampReply(AgCommandReply *reply);
    // The store result carries the newest stored time stamp, which makes the audiogroup
    // ready again without asking it.
    int onStoreResult(AgCommandReply *reply);
    // After a pause of the controller: the store results and batches it dropped never come,
    // so no batch is awaited any longer and the audiogroups are asked for their newest
    // stored sample at once. Waiting for the batches to expire instead would leave the
    // meter unasked for longer than it may keep its samples.
    void onResumed();
    // The controller stops: the counts of samples not stored that wait are written now, as
    // they are when the device goes.
    void onStopped() { m_inspector.tellAllCounts(); }
    // Any thread, as a store result is queued: true when the thread should wake for it,
    // that is when it is the last one owed for the batches of the latest data reply (or
    // none was owed), and only once the next data request is due: before then the thread
    // reads the results when it wakes for that request, so a round costs no wake-up more.
    bool takeStoreResult()
    {
        return m_storeResultsOwed.fetch_sub(1) <= 1 && nowMs() >= m_storeResultsReadAt.load();
    }
    void resetAcquisitionStatus();
    QList<AcquisitionAg> getAcquisitionStatus() const;
    bool hasAcquisitionStatus(const QList<AcquisitionAg> &list) const
    {
        return m_agManager.hasStatus(list);
    }

    // The user's answer to a hijack question, from any thread; applied at the next step.
    void allowHijackRequest() { m_meterSession.allowHijackRequest(); }
    void resetHijackRequest() { m_meterSession.resetHijackRequest(); }
    void hijackRequestNotHeld() { m_meterSession.hijackRequestNotHeld(); }
    bool isHijackPermissionRequested() const
    {
        return m_meterSession.isHijackPermissionRequested();
    }

    QString getName() const { return m_instrumentConfig.getName(); }
    int getState() const { return m_state; }
    bool isAcquisitionActive() const { return m_acquisitionActive; }
    QString getSession() const { return m_meterSession.getSession(); }
    bool getHijackMode() const { return m_meterSession.getHijackMode(); }
    QString getHijackId() const { return m_meterSession.getHijackId(); }
    int getLastLoginCode() const { return m_lastCodes[StageLogin].code; }
    int getLastDataCode() const { return m_lastCodes[StageData].code; }
    int getLastConfigCode() const { return m_lastCodes[StageConfig].code; }
    int getRequestCounter() const { return m_meterSession.getRequestCounter(); }
    ADeviceNetworkInterface *getNetworkInterface() const { return m_networkInterface; }

protected:
    // Monotonic milliseconds: setting the wall clock back must not stall the pacing.
    virtual qint64 nowMs() const;
    // This computer's clock, ms since the epoch (UTC), which samples are compared with.
    virtual qint64 utcNowMs() const;
    // Kind 0 LOGIN, 1 GETCONFIG, 2 GETDATA; null for another kind. The caller owns it.
    ARequest *createRequest(int kind);
    // The audiogroups' controllers as the device meets them: whether one logs, its batch
    // handed over (0 when taken; the batch is given away either way), and the question for
    // its newest stored sample, which comes back as onTimestampReply.
    virtual bool isAudioGroupLogging(const QString &name) const;
    virtual int postSamples(const QString &name, AgDataVector *batch);
    virtual void requestTimestamp(const QString &name);

private:
    // The stages of the login, data and configuration states (state - 1).
    enum Stage { StageLogin = 0, StageData = 1, StageConfig = 2, StageCount = 3 };
    // The status code of a stage's last reply since the state was entered; -1 before the
    // first. fresh: the reply that brought it has not been acted on yet. heldReplies: the
    // replies in a row whose code keeps the stage asking again, told by no other cause.
    struct LastCode
    {
        int code = MeterStatus::NoReply;
        bool fresh = false;
        int heldReplies = 0;
    };
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();

    void setState(int state);
    // What a new configuration changes of the meter's session: its id is told, a new
    // password tried.
    void noteConfigChange(const InstrumentConfig &previous, const InstrumentConfig &config);
    // One step of a stage, as its last code says (the stage table in Device.cpp).
    void runStage(Stage stage);
    // toldElsewhere: the reply is told by a cause of its own (not well-formed, a take-over).
    void setLastCode(Stage stage, int code, bool toldElsewhere);
    // slowly: at the pace that spares a meter refusing the password.
    void sendStageRequest(Stage stage, bool slowly);
    void sendPaced(int kind, bool slowly);
    // The paced request of a request kind (ARequest): login, data or configuration.
    static RequestPace::Request paceOf(int kind);
    // What the data stage does next: the one place that decides whether a data request goes
    // now, whose newest stored sample is asked for first, and when there is work again.
    struct DataPlan
    {
        // Until the request may go: -1 not before an audiogroup is ready, 0 now.
        qint64 requestMs = -1;
        // Until the stage next has work, -1 not before a reply, an answer or a result.
        qint64 workMs = -1;
        // The audiogroups whose database is asked now which sample it holds last.
        QStringList askNow;
    };
    DataPlan planData() const;
    void pollData();
    // Until the audiogroup may be asked for its time stamp again; 0 at once.
    qint64 msUntilTimestampAsk(const QString &name) const;
    // Until last + intervalMs has passed (strictly), 0 once it has.
    qint64 msUntilElapsed(qint64 last, qint64 intervalMs) const;
    qint64 msUntilStateWork() const;
    qint64 msUntilStageWork(Stage stage) const;
    // While the data reply is in flight or on its way to this thread.
    qint64 msWhileDataReplyDue() const;
    int acquisitionTimeoutMs();

    void handleLoginResponse(const QString &body);
    // Tells a reply that is not well-formed XML (the reader's words), or the end of such
    // replies (empty).
    void noteWellFormed(const QString &xmlError);
    // A login or configuration reply's code: the password refused or accepted.
    void notePasswordAnswer(Stage stage, int code);
    void handleGetConfigResponse(const QString &body);
    void handleAcquisitionResponse(const DeviceNetworkInterfaceReply &reply);
    void dispatchData(AcquisitionResponse &response);

    bool m_acquisitionActive = false;
    int m_state = StateStart;
    std::array<LastCode, StageCount> m_lastCodes{};
    // The other name a renamed meter reports, logged once per name.
    QString m_renameLogged;
    // The configuration refusal last logged.
    QString m_refusedLogged;
    MeterSession m_meterSession;
    // A GETDATA was posted and its reply (or failure) not yet read here.
    bool m_dataReplyDue = false;
    // When the wait for the open take-over question is told; kNever once told, or while no
    // question waits to be told.
    qint64 m_tellTakeOverAt = kNever;
    // The latest data reply refused the session's data again (StopCauses::dataRefused): the
    // login stage it leads to is paced as for a refused password.
    bool m_dataRefusedAgain = false;
    // The configuration's AcquisitionTimeout and when it was read: a copy of the whole
    // configuration on every 10 ms step would cost more than all the rest.
    int m_acquisitionTimeoutMs = 2000;
    ConfigRevisionWatch m_acquisitionTimeoutWatch;
    AcquisitionAgManager m_agManager;
    StopCauses m_causes;
    SampleInspector m_inspector;
    SessionWatch m_watch;
    RequestPace m_pace;
    QMap<QString, qint64> m_timestampRequestTimes;
    // Audiogroups asked for their time stamp whose answer has not come.
    QSet<QString> m_timestampOwed;
    // Audiogroups whose store answered the last time stamp request with a failure.
    QSet<QString> m_timestampFailed;
    bool m_acquisitionFlag = false;
    InstrumentConfig m_instrumentConfig;
    // Per audiogroup, the newest sample of a batch posted and not yet acknowledged, and
    // when it was posted. A time stamp older than it was read before the batch was
    // stored: asking from there would fetch the batch again.
    struct PendingBatch
    {
        qint64 newest;
        qint64 postedAt;
    };
    QMap<QString, PendingBatch> m_pendingBatches;
    // The audiogroups asked in the GETDATA in flight, and the stamp each was asked after.
    QMap<QString, qint64> m_asked;
    // Store results still to come for the batches of the latest data reply.
    std::atomic<int> m_storeResultsOwed{0};
    // When the thread wakes for the next data request after the latest reply's batches.
    std::atomic<qint64> m_storeResultsReadAt{0};
    int m_networkInterfaceType = 1;
    ADeviceNetworkInterface *m_networkInterface = nullptr;
};

// Device type 1 (HTTP) with its network interface; null for another type or a failed init.
Device *createDevice(int networkInterfaceType, bool acquisitionFlag,
                     const InstrumentConfig &config);
