#include "Device.h"

#include "AAudioGroup.h"
#include "AcquisitionRequest.h"
#include "HttpDeviceNetworkInterface.h"
#include "InstrumentManager.h"
#include "MeterStatus.h"
#include "StageTable.h"

#include "config/SystemConfig.h"
#include "core/ASystem.h"
#include "core/Command.h"
#include "data/AgDataModel.h"
#include "data/AgDataVector.h"

#include <KivUtils.h>
#include <ORQLogging.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kErrorNoInterface = 0x40200001;

// How much later than the store's reopen pace an audiogroup whose store failed is asked again.
constexpr qint64 kReopenAskMarginMs = 250;

InstrumentManager *instrumentManager()
{
    ASystem *system = ASystem::instance();
    return system ? system->getInstrumentManager() : nullptr;
}

AAudioGroup *findAudioGroup(const QString &instrumentName, const QString &agName)
{
    InstrumentManager *manager = instrumentManager();
    return manager ? manager->findAudioGroup(instrumentName, agName) : nullptr;
}

} // namespace

using namespace StageTable;

Device::Device()
    : m_causes(m_agManager, [this] { return nowMs(); }),
      m_inspector(
          m_agManager, [this] { return nowMs(); }, [this] { return utcNowMs(); }),
      m_watch(m_causes, [this] { return nowMs(); }), m_pace([this] { return nowMs(); })
{
}

Device::~Device()
{
    m_inspector.tellAllCounts();
    delete m_networkInterface;
}

int Device::init(bool acquisitionFlag, const InstrumentConfig &config, int interfaceType,
                 ADeviceNetworkInterface *networkInterface)
{
    if (!networkInterface)
        return kErrorNoInterface;
    updateConfig(acquisitionFlag, config);
    m_networkInterfaceType = interfaceType;
    if (m_networkInterface != networkInterface)
        delete m_networkInterface;
    m_networkInterface = networkInterface;
    return 0;
}

void Device::updateConfig(bool acquisitionFlag, const InstrumentConfig &config)
{
    const InstrumentConfig previous = m_instrumentConfig;
    const bool wasLogging = m_acquisitionActive;
    m_acquisitionFlag = acquisitionFlag;
    m_instrumentConfig = config;
    noteConfigChange(previous, config);
    QStringList loggingAudioGroups;
    // An address or port refused at load was replaced by a guess: the meter is not asked
    // there, the row says why.
    const QString refused = config.getRefusedAtLoad();
    if (!refused.isEmpty() && refused != m_refusedLogged)
        KIV_LOG(2, "Device[%s] not logging: %s\n", qUtf8Printable(getName()),
                qUtf8Printable(refused));
    m_refusedLogged = refused;
    if (acquisitionFlag && refused.isEmpty()) {
        const QList<AgConfig> agConfigs = config.getAgConfigs();
        for (const AgConfig &agConfig : agConfigs)
            if (!agConfig.getImported() && agConfig.getHasLoggingEnabled())
                loggingAudioGroups << agConfig.getName();
    }
    const bool logging = !loggingAudioGroups.isEmpty();
    m_acquisitionActive = logging;
    m_agManager.update(acquisitionFlag, config);
    m_causes.setMeter(config);
    m_watch.setMeter(m_causes.address(), loggingAudioGroups);
    // A take-over denied switches logging off: the question no longer keeps it waiting.
    // Switched on again while the question is still open, logging waits for it once more.
    if (!logging) {
        m_tellTakeOverAt = kNever;
        m_causes.loggingSwitchedOff();
    } else if (!wasLogging && m_meterSession.isHijackPermissionRequested()) {
        m_causes.takeOverAsked();
    }
    m_inspector.setMeterName(config.getName());
}

void Device::noteConfigChange(const InstrumentConfig &previous, const InstrumentConfig &config)
{
    const QString oldId = previous.getConfigurationID();
    const QString newId = config.getConfigurationID();
    if (!oldId.isEmpty() && oldId != newId)
        KIV_LOG(4, "Device[%s] the meter's configuration id changed from \"%s\" to \"%s\"\n",
                qUtf8Printable(getName()), qUtf8Printable(oldId), qUtf8Printable(newId));
    // A password given anew (adding the meter again) is tried at once, not at the pace of
    // the one refused.
    if (previous.getPass() != config.getPass()) {
        for (Stage stage : {StageLogin, StageConfig})
            if (m_lastCodes[stage].code == MeterStatus::PasswordRefused)
                m_lastCodes[stage] = LastCode();
    }
}

bool Device::isAudioGroupLogging(const QString &name) const
{
    const AAudioGroup *audioGroup = findAudioGroup(getName(), name);
    return audioGroup && audioGroup->isLogging();
}

int Device::postSamples(const QString &name, AgDataVector *batch)
{
    AAudioGroup *audioGroup = findAudioGroup(getName(), name);
    if (!audioGroup) {
        delete batch;
        return -1;
    }
    return audioGroup->postSamples(getName(), batch);
}

void Device::requestTimestamp(const QString &name)
{
    if (AAudioGroup *audioGroup = findAudioGroup(getName(), name))
        audioGroup->requestTimestamp(getName());
}

qint64 Device::nowMs() const
{
    return monotonicMSecs();
}

qint64 Device::utcNowMs() const
{
    return currentUtcMSecs();
}

RequestPace::Request Device::paceOf(int kind)
{
    return kind == ARequest::LOGIN     ? RequestPace::Login
           : kind == ARequest::GETDATA ? RequestPace::Data
                                       : RequestPace::Config;
}

qint64 Device::msUntilElapsed(qint64 last, qint64 intervalMs) const
{
    return RequestPace::msUntilPassed(last, intervalMs, nowMs());
}

namespace {

qint64 sooner(qint64 a, qint64 b)
{
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

} // namespace

qint64 Device::msUntilNextStep() const
{
    // Counts of samples not stored wait a minute at most, whatever the state.
    return sooner(sooner(m_inspector.msUntilCountsDue(), msUntilStateWork()),
                  m_watch.msUntilCheck(m_acquisitionTimeoutMs));
}

qint64 Device::msUntilStateWork() const
{
    if (m_meterSession.hasHijackAnswer())
        return 0;
    if (!m_acquisitionActive)
        return -1;
    if (m_meterSession.isHijackPermissionRequested())
        return m_tellTakeOverAt == kNever ? -1 : std::max<qint64>(0, m_tellTakeOverAt - nowMs());
    switch (m_state) {
    case StateStart:
        return 0;
    case StateLogin:
        return msUntilStageWork(StageLogin);
    case StateData:
        return msUntilStageWork(StageData);
    case StateConfig:
        return msUntilStageWork(StageConfig);
    default:
        return -1;
    }
}

qint64 Device::msUntilStageWork(Stage stage) const
{
    const LastCode &last = m_lastCodes[stage];
    const StageAction action = stageAction(stage, last.code);
    switch (action) {
    case LogAndSend:
        if (last.fresh)
            return 0;
        Q_FALLTHROUGH();
    case Send:
    case SendSlowly:
        if (stage == StageData)
            return planData().workMs;
        return m_pace.msUntilAllowed(static_cast<RequestPace::Request>(stage),
                                     action == SendSlowly, m_acquisitionTimeoutMs);
    case ToLogin:
    case ToData:
    case ToConfig:
        return 0;
    }
    return 0;
}

Device::DataPlan Device::planData() const
{
    DataPlan plan;
    const qint64 now = nowMs();
    const QStringList waiting = m_agManager.getWaitingAudioGroups();
    // 1. The request goes once an audiogroup is ready (its newest stored sample known; the
    //    audiogroups' own answers make more of them ready), at the data pace, once the
    //    request before has its reply or time-out, and once every waiting audiogroup whose
    //    newest stored sample is on its way (its batch with the store, its database asked)
    //    has it, kGatherMs at most: so one request asks for all, also when the meter answers
    //    later than the acquisition interval and the request is due as soon as the reply came.
    if (m_agManager.hasReadyAudioGroups()) {
        qint64 due = m_pace.msUntilAllowed(RequestPace::Data, false, m_acquisitionTimeoutMs);
        if (m_networkInterface)
            due = std::max(due, m_networkInterface->msUntilReady());
        const auto onItsWay = [&](qint64 since) {
            if (since + kGatherMs > now)
                due = std::max(due, since + kGatherMs - now);
        };
        for (const QString &name : waiting) {
            auto pending = m_pendingBatches.constFind(name);
            if (pending != m_pendingBatches.constEnd())
                onItsWay(pending->postedAt);
            if (m_timestampOwed.contains(name))
                onItsWay(m_timestampRequestTimes.value(name));
        }
        plan.requestMs = due;
    }
    plan.workMs = plan.requestMs;
    // A data reply due makes the audiogroups wait again: an answer of their databases now
    // would be thrown away after a round trip through two threads per audiogroup.
    const qint64 replyDue = msWhileDataReplyDue();
    const qint64 requestDue =
        msUntilElapsed(m_pace.lastSentAt(RequestPace::Data), m_acquisitionTimeoutMs);
    for (const QString &name : waiting) {
        auto pending = m_pendingBatches.constFind(name);
        if (pending != m_pendingBatches.constEnd() &&
            now - pending->postedAt < kPendingBatchExpiryMs) {
            // 2. A batch with its store: the store result makes it ready. Should it not
            //    come, the audiogroup is asked once the batch has expired. Results queued
            //    without waking this thread are read when the next request is due at the
            //    latest; once it is due, only the last result owed wakes the thread, which
            //    wakes by itself when the request has waited for the results long enough.
            plan.workMs = sooner(plan.workMs,
                                 msUntilElapsed(pending->postedAt, kPendingBatchExpiryMs - 1));
            if (requestDue > 0)
                plan.workMs = sooner(plan.workMs, requestDue);
            else if (now - pending->postedAt < kGatherMs)
                plan.workMs = sooner(plan.workMs, pending->postedAt + kGatherMs - now);
            continue;
        }
        if (!isAudioGroupLogging(name))
            continue;
        // 3. Otherwise its database is asked which sample it holds last, as soon as it is
        //    wanted and not when the next request is due (one answering a moment after the
        //    others would be left out of that request), at its pace and not while a data
        //    reply is due.
        const qint64 askMs = std::max(msUntilTimestampAsk(name), replyDue);
        if (askMs == 0)
            plan.askNow.append(name);
        plan.workMs = sooner(plan.workMs, askMs);
    }
    return plan;
}

void Device::step()
{
    m_inspector.tellDueCounts();
    m_watch.check(acquisitionTimeoutMs());
    const MeterSession::HijackAnswer answer = m_meterSession.applyHijackAnswer();
    if (answer != MeterSession::HijackNoAnswer)
        m_tellTakeOverAt = kNever;
    if (answer == MeterSession::HijackReset || answer == MeterSession::HijackNotHeld) {
        // The stored 7 would make the login stage send a hijacking LOGIN.
        m_lastCodes[StageLogin] = LastCode();
        // A denial switched logging off before it came, which told the wait's end; should
        // that have failed, the denial tells it.
        if (answer == MeterSession::HijackReset)
            m_causes.takeOverDenied();
        else
            m_causes.takeOverNotAsked();
    }
    // Allowed, nothing waits for the user any more: what the meter makes of the take-over is
    // told as any other answer of its.
    if (answer == MeterSession::HijackAllowed)
        m_causes.takeOverAllowed();
    if (!m_acquisitionActive) {
        m_meterSession.dropHijack();
        return;
    }
    if (m_meterSession.isHijackPermissionRequested()) {
        if (m_tellTakeOverAt != kNever && nowMs() >= m_tellTakeOverAt) {
            m_tellTakeOverAt = kNever;
            m_causes.takeOverAsked();
        }
        return;
    }
    switch (m_state) {
    case StateStart:
        setState(StateLogin);
        break;
    case StateLogin:
        runStage(StageLogin);
        break;
    case StateData:
        runStage(StageData);
        break;
    case StateConfig:
        runStage(StageConfig);
        break;
    default:
        KIV_LOG(1, "Device[%s] state unknown\n", qUtf8Printable(getName()));
        break;
    }
}

void Device::setState(int state)
{
    if (state == StateData)
        m_agManager.markConnected();
    KIV_LOG(4, "Device[%s] state: %d -> %d\n", qUtf8Printable(getName()), m_state, state);
    m_lastCodes.fill(LastCode());
    m_state = state;
}

void Device::setLastCode(Stage stage, int code, bool toldElsewhere)
{
    LastCode &last = m_lastCodes[stage];
    // A code the stage answers by asking again at its usual pace, which no other cause tells
    // (the refused password is asked slowly, a change of state is the ordinary path or an
    // ended session): once is the meter's passing trouble, again keeps it from its samples.
    const StageAction action = stageAction(stage, code);
    const bool held =
        !toldElsewhere && code != MeterStatus::Success && (action == Send || action == LogAndSend);
    last = LastCode{code, true, held ? last.heldReplies + 1 : 0};
    const auto request = static_cast<RequestPace::Request>(stage);
    const qint64 pollMs = acquisitionTimeoutMs();
    m_watch.replied(request, code, pollMs);
    // Asked again for a configuration just read: held as a status is, at its round's pace.
    if (m_pace.replied(request, code, pollMs))
        m_causes.statusHeld(RequestPace::name(request), code, m_pace.loopRoundMs(request));
    else if (last.heldReplies >= 2)
        m_causes.statusHeld(RequestPace::name(request), code,
                            m_pace.retryMs(request, false, pollMs));
}

void Device::runStage(Stage stage)
{
    LastCode &last = m_lastCodes[stage];
    switch (stageAction(stage, last.code)) {
    case LogAndSend:
        // Once per reply that brought the code, not at every step it stays.
        if (last.fresh)
            KIV_LOG(1, "Device[%s] unknown error code %d\n", qUtf8Printable(getName()), last.code);
        last.fresh = false;
        sendStageRequest(stage, false);
        break;
    case Send:
        sendStageRequest(stage, false);
        break;
    case SendSlowly:
        sendStageRequest(stage, true);
        break;
    case ToLogin:
        setState(StateLogin);
        if (stage == StageData && m_dataRefusedAgain)
            m_lastCodes[StageLogin].code = MeterStatus::PasswordRefused;
        break;
    case ToData:
        setState(StateData);
        break;
    case ToConfig:
        setState(StateConfig);
        break;
    }
}

void Device::sendStageRequest(Stage stage, bool slowly)
{
    switch (stage) {
    case StageLogin:
        sendPaced(ARequest::LOGIN, slowly);
        break;
    case StageData:
        pollData();
        break;
    case StageConfig:
    case StageCount:
        sendPaced(ARequest::GETCONFIG, slowly);
        break;
    }
}

void Device::sendPaced(int kind, bool slowly)
{
    const RequestPace::Request paced = paceOf(kind);
    if (m_pace.msUntilAllowed(paced, slowly, acquisitionTimeoutMs()) > 0)
        return;
    std::unique_ptr<ARequest> request(createRequest(kind));
    if (!request)
        return;
    const bool sent = m_networkInterface &&
                      m_networkInterface->send(request->getCommandType(), *request,
                                               m_instrumentConfig.getIpAdr(),
                                               m_instrumentConfig.getPort());
    m_pace.sent(paced);
    if (sent)
        m_watch.requestSent(paced);
}

int Device::acquisitionTimeoutMs()
{
    if (m_acquisitionTimeoutWatch.needsRead(nowMs(), kSettingsRefreshMs)) {
        ASystem *system = ASystem::instance();
        m_acquisitionTimeoutMs = system ? system->getSystemConfig().getAcquisitionTimeout()
                                        : SystemConfig().getAcquisitionTimeout();
    }
    return m_acquisitionTimeoutMs;
}

void Device::pollData()
{
    if (!m_acquisitionActive)
        return;
    for (const QString &name : planData().askNow) {
        requestTimestamp(name);
        m_timestampRequestTimes.insert(name, nowMs());
        m_timestampOwed.insert(name);
        m_watch.timestampAsked(name);
    }
    // The configuration is copied only when a request may go out.
    if (m_pace.msUntilAllowed(RequestPace::Data, false, acquisitionTimeoutMs()) > 0)
        return;
    m_agManager.sync();
    if (planData().requestMs != 0)
        return;
    std::unique_ptr<ARequest> request(createRequest(ARequest::GETDATA));
    if (!request || !m_networkInterface ||
        !m_networkInterface->send(ARequest::GETDATA, *request, m_instrumentConfig.getIpAdr(),
                                  m_instrumentConfig.getPort()))
        return;
    m_agManager.invalidateTimestamps();
    m_pace.sent(RequestPace::Data);
    m_dataReplyDue = true;
    m_asked.clear();
    const QMap<QString, QString> asked =
        static_cast<const AcquisitionRequest &>(*request).getLastTimestamps();
    m_watch.requestSent(RequestPace::Data, asked.keys());
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        m_asked.insert(it.key(), it.value().toLongLong());
}

qint64 Device::msWhileDataReplyDue() const
{
    if (!m_dataReplyDue)
        return 0;
    // In flight, or handed over and still on its way to this thread; a reply that never
    // comes holds nothing back after the grace or the request's time-out.
    const qint64 inFlight = m_networkInterface ? m_networkInterface->msUntilReady() : 0;
    return std::max(inFlight, msUntilElapsed(m_pace.lastSentAt(RequestPace::Data),
                                             kReplyRoutingGraceMs));
}

qint64 Device::msUntilTimestampAsk(const QString &name) const
{
    auto it = m_timestampRequestTimes.constFind(name);
    if (it == m_timestampRequestTimes.constEnd())
        return 0;
    // A question is asked again only once answered: a database slow to answer would find
    // its queue filled with the same question ten times a second.
    if (m_timestampOwed.contains(name))
        return std::max<qint64>(0, it.value() + kTimestampOwedMs - nowMs());
    // A store that could not answer opens its file again only at its own pace: asked sooner,
    // its audiogroup fails again, hundreds of times a minute. Its pace runs from when it
    // took the failed request, a moment after it was sent: asked exactly one pace after the
    // send, it would find the pace not yet over and fail once more, a whole pace lost.
    const qint64 paceMs = m_timestampFailed.contains(name)
                              ? AgDataModel::kReopenPacingMs + kReopenAskMarginMs
                              : kTimestampPacingMs;
    return std::max<qint64>(0, it.value() + paceMs - nowMs());
}

ARequest *Device::createRequest(int kind)
{
    return m_meterSession.createRequest(kind, m_instrumentConfig, m_agManager);
}

void Device::onResumed()
{
    m_watch.restart();
    m_pendingBatches.clear();
    m_timestampOwed.clear();
    m_storeResultsOwed.store(0);
    m_storeResultsReadAt.store(0);
}

void Device::resetAcquisitionStatus()
{
    m_agManager.resetStatus();
}

QList<AcquisitionAg> Device::getAcquisitionStatus() const
{
    return m_agManager.getStatusList();
}

Device *createDevice(int networkInterfaceType, bool acquisitionFlag, const InstrumentConfig &config)
{
    if (networkInterfaceType != 1)
        return nullptr;
    auto *device = new Device();
    auto *networkInterface = new HttpDeviceNetworkInterface(config.getName());
    if (device->init(acquisitionFlag, config, 1, networkInterface) != 0) {
        delete networkInterface;
        delete device;
        return nullptr;
    }
    return device;
}
