#include "Device.h"

#include "ARequest.h"
#include "AcquisitionResponse.h"
#include "AcquisitionTimecodeCommandParameter.h"
#include "DeviceNetworkInterfaceReply.h"
#include "GetConfigResponse.h"
#include "MeterStatus.h"
#include "RequestFailure.h"
#include "StageTable.h"

#include "core/ASystem.h"
#include "core/Command.h"
#include "data/AgDataVector.h"
#include "data/AgStoreResult.h"

#include <ORQLogging.h>

using namespace StageTable;

int Device::onRawDataReceived(Command *command)
{
    auto *reply = command ? command->parameterAs<DeviceNetworkInterfaceReply>() : nullptr;
    if (!reply)
        return -1;
    if (reply->getRequestId() == ARequest::GETDATA)
        m_dataReplyDue = false;
    const int httpStatus = reply->getHttpStatus();
    if (RequestFailure::isFailure(reply->getNetworkError(), httpStatus)) {
        m_causes.requestFailed(reply->getNetworkError(), httpStatus);
        const int kind = reply->getRequestId();
        if (kind >= ARequest::LOGIN && kind <= ARequest::GETDATA)
            m_watch.requestFailed(paceOf(kind));
        return 0;
    }
    m_causes.meterAnswered();
    auto text = [reply] { return reply->getReplyData() ? *reply->getReplyData() : QString(); };
    switch (reply->getRequestId()) {
    case ARequest::LOGIN:
        handleLoginResponse(text());
        break;
    case ARequest::GETCONFIG:
        handleGetConfigResponse(text());
        break;
    case ARequest::GETDATA:
        handleAcquisitionResponse(*reply);
        break;
    default:
        KIV_LOG(1, "Device[%s]onRawDataReceived: Unknown command %d\n", qUtf8Printable(getName()),
                reply->getRequestId());
        break;
    }
    return 0;
}

namespace {

// The reply's code; an invalid reply never counts as a success.
int effectiveCode(const AResponse &response)
{
    const int code = response.getCode();
    return (code == MeterStatus::Success && !response.isValid()) ? MeterStatus::NoReply : code;
}

// The meter no longer honours this program's session: taken by another login, forgotten or
// reset.
bool endsSession(int code)
{
    return code == MeterStatus::HijackDemanded || code == MeterStatus::SessionUnknown ||
           code == MeterStatus::SessionReset;
}

} // namespace

void Device::handleLoginResponse(const QString &body)
{
    const MeterSession::LoginOutcome outcome = m_meterSession.takeLoginReply(body, getName());
    noteWellFormed(outcome.xmlError);
    const bool takeOverAsked =
        outcome.code == MeterStatus::HijackDemanded && m_meterSession.isHijackPermissionRequested();
    setLastCode(StageLogin, outcome.code,
                !outcome.xmlError.isEmpty() || outcome.hijackUnasked || takeOverAsked);
    notePasswordAnswer(StageLogin, outcome.code);
    // Another session holds the meter, and nobody is asked whether to take it over.
    if (outcome.hijackUnasked)
        m_causes.sessionEnded();
    // Nothing is fetched until the user answers, maybe hours later on an unattended screen:
    // told once the system had time to say that it cannot hold the question, which would
    // otherwise be told to wait and to end at every login. A question asked while logging
    // is off keeps nothing waiting: told if logging comes back before the answer.
    if (takeOverAsked && m_acquisitionActive && m_tellTakeOverAt == kNever)
        m_tellTakeOverAt = nowMs() + kQuestionHeldGraceMs;
}

void Device::noteWellFormed(const QString &xmlError)
{
    if (xmlError.isEmpty())
        m_causes.wellFormedReply();
    else
        m_causes.malformedReply(xmlError);
}

void Device::notePasswordAnswer(Stage stage, int code)
{
    if (code == MeterStatus::PasswordRefused) {
        // The slow pace counts from the refusal.
        m_pace.restart(stage == StageLogin ? RequestPace::Login : RequestPace::Config);
        m_causes.passwordRefused(kRefusedPasswordRetryMs);
    } else if (code == MeterStatus::Success) {
        m_causes.passwordAccepted();
    }
}

void Device::handleGetConfigResponse(const QString &body)
{
    GetConfigResponse response;
    response.parseReply(body);
    noteWellFormed(response.getXmlError());
    const int code = effectiveCode(response);
    setLastCode(StageConfig, code, !response.getXmlError().isEmpty());
    notePasswordAnswer(StageConfig, code);
    if (endsSession(code))
        m_causes.sessionEnded();
    if (response.getCode() != MeterStatus::Success)
        return;
    if (!response.isValid()) {
        if (response.getXmlError().isEmpty())
            KIV_LOG(2, "Device[%s]handleGetConfigResponse: invalid response\n",
                    qUtf8Printable(getName()));
        return;
    }
    // The configuration is keyed by the meter's name: a meter renamed on the device matches
    // no configured instrument, and its change would be dropped without a word.
    const QString reported = response.getInstrumentConfig().getName();
    if (reported != getName()) {
        if (m_renameLogged != reported) {
            m_renameLogged = reported;
            KIV_LOG(2,
                    "Device[%s] the meter now calls itself \"%s\"; its configuration is not "
                    "taken and no data is fetched until it is added again under that name\n",
                    qUtf8Printable(getName()), qUtf8Printable(reported));
        }
        return;
    }
    if (ASystem *system = ASystem::instance())
        system->changeInstrumentConfig(response.getInstrumentConfig());
}

void Device::handleAcquisitionResponse(const DeviceNetworkInterfaceReply &reply)
{
    AcquisitionResponse response;
    // The bytes as received are read without being decoded.
    if (const QByteArray *bytes = reply.getReplyBytes())
        response.parseReplyBytes(*bytes);
    else
        response.parseReply(reply.getReplyData() ? *reply.getReplyData() : QString());
    noteWellFormed(response.getXmlError());
    const int code = effectiveCode(response);
    setLastCode(StageData, code, !response.getXmlError().isEmpty());
    if (response.getCode() != MeterStatus::Success) {
        m_agManager.onDataReplyFailed(code);
        if (endsSession(code))
            m_causes.sessionEnded();
        // A meter that accepts the password at login and refuses the data of every session
        // it opens would be logged in again at the data pace for ever: once it keeps doing so,
        // the login that follows waits as after a refused password.
        m_dataRefusedAgain =
            code == MeterStatus::PasswordRefused && m_causes.dataRefused(kRefusedPasswordRetryMs);
        if (m_dataRefusedAgain)
            m_pace.restart(RequestPace::Login);
        return;
    }
    if (!response.isValid()) {
        if (response.getXmlError().isEmpty())
            KIV_LOG(2, "Device[%s]handleAcquisitionResponse: invalid response\n",
                    qUtf8Printable(getName()));
        return;
    }
    m_causes.samplesCame();
    m_pace.samplesCame();
    dispatchData(response);
}

void Device::dispatchData(AcquisitionResponse &response)
{
    const QStringList names = response.getAgDataLists().keys();
    QStringList targets;
    for (const QString &name : names)
        if (isAudioGroupLogging(name))
            targets.append(name);
    // Asked for and left out of the reply: the audiogroup gets nothing.
    for (auto it = m_asked.cbegin(); it != m_asked.cend(); ++it)
        if (!response.getAgDataLists().contains(it.key()) && isAudioGroupLogging(it.key()))
            m_watch.leftOut(it.key());
    const QMap<QString, int> available = response.getAvailableCounts();
    // Counted before the first post: a quick audiogroup answers before the loop ends. The
    // thread sleeps until the next request is due (planData) while results are owed.
    const qint64 lastRequest = m_pace.lastSentAt(RequestPace::Data);
    m_storeResultsReadAt.store(lastRequest == kNever ? 0
                                                     : lastRequest + m_acquisitionTimeoutMs + 1);
    m_storeResultsOwed.store(targets.size());
    for (const QString &name : qAsConst(targets)) {
        AgDataVector *batch = response.takeAgDataList(name);
        const qint64 asked = m_asked.value(name, -1);
        const SampleInspector::Finding found =
            m_inspector.inspect(name, asked, available.value(name), *batch,
                                lastRequest == kNever ? 0 : nowMs() - lastRequest);
        // What a reply holds of an audiogroup it was not asked for tells nothing of it.
        if (m_asked.contains(name))
            m_watch.replyFound(name, asked, found);
        if (postSamples(name, batch) == 0) {
            m_pendingBatches.insert(name, PendingBatch{found.newest, nowMs()});
            m_watch.handedToStore(name, found.hasNew);
        } else {
            m_storeResultsOwed.fetch_sub(1);
        }
        m_agManager.onDataReplied(name, 0);
    }
    m_asked.clear();
    // Each audiogroup answers its next time stamp only after storing this batch.
    m_agManager.invalidateTimestamps();
}

int Device::onTimestampReply(AgCommandReply *reply)
{
    if (!reply)
        return -1;
    if (reply->getValue() != 0)
        m_timestampFailed.insert(reply->getAgName());
    else
        m_timestampFailed.remove(reply->getAgName());
    m_timestampOwed.remove(reply->getAgName());
    AgTimestamp timestamp;
    if (auto *parameter = reply->parameterAs<AcquisitionTimecodeCommandParameter>())
        timestamp = parameter->getTimestamp();
    m_watch.timestampAnswered(reply->getAgName(), reply->getValue() == 0 && timestamp.isValid());
    // An answer read before the batch just posted was stored; the fresh one follows.
    auto pending = m_pendingBatches.constFind(reply->getAgName());
    if (pending != m_pendingBatches.constEnd() && reply->getValue() == 0 && timestamp.isValid() &&
        timestamp.getTimestamp() < pending->newest &&
        nowMs() - pending->postedAt < kPendingBatchExpiryMs)
        return 0;
    m_agManager.setTimestamp(reply->getAgName(), reply->getValue(), timestamp);
    return 0;
}

int Device::onStoreResult(AgCommandReply *reply)
{
    if (!reply)
        return -1;
    m_pendingBatches.remove(reply->getAgName());
    const auto *parameter = reply->parameterAs<AcquisitionTimecodeCommandParameter>();
    const int code = reply->getValue();
    int stored = parameter ? parameter->getStoredSamples() : -1;
    if (stored < 0)
        stored = (code == 0 || code == kStoreGapCode) ? 1 : 0;
    m_agManager.onStoreResult(reply->getAgName(), code, stored);
    m_watch.stored(reply->getAgName(), code, stored, parameter && parameter->isNothingNew(),
                   parameter ? parameter->getStoreProblem() : QString());
    // The newest stored sample after the batch: what a time stamp request would answer
    // now, so the audiogroup is ready without one. Without it, it is asked as before.
    if (parameter && parameter->getTimestamp().isValid())
        m_agManager.setTimestamp(reply->getAgName(), 0, parameter->getTimestamp());
    return 0;
}
