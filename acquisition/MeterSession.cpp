/*
 * Builds the login, configuration and data requests for one meter, each with the next request id,
 * and reads login replies into the session state. takeLoginReply parses a reply and, by its status
 * code, adopts the meter's session, clears it, or prepares a take-over and asks the system to put
 * the question to the user. The answer arrives from any thread through an atomic and takes effect
 * only when applyHijackAnswer runs on the meter's thread. The permission flag is set when a
 * question is posted and cleared only there. While that flag is set, dropHijack leaves the
 * prepared take-over in place.
 */
#include "MeterSession.h"

#include "AcquisitionAgManager.h"
#include "AcquisitionRequest.h"
#include "GetConfigRequest.h"
#include "LoginRequest.h"
#include "LoginResponse.h"
#include "MeterStatus.h"

#include "config/InstrumentConfig.h"
#include "core/ASystem.h"

#include <ORQLogging.h>

ARequest *MeterSession::createRequest(int kind, const InstrumentConfig &config,
                                      const AcquisitionAgManager &agManager)
{
    // The id is read before the switch, and the counter advances only when a request is made, so
    // an unknown kind uses no id. Example: with the counter at 199999 the request gets "199999"
    // and the counter wraps to 0.
    const QString reqid = QString::number(m_requestCounter);
    ARequest *request = nullptr;
    switch (kind) {
    case ARequest::LOGIN: {
        auto *login = new LoginRequest(reqid, ARequest::LOGIN);
        // Hijack mode and id come from an earlier HijackDemanded reply, or are cleared by
        // takeSession for a plain login.
        login->setLoginData(config.getPass(), m_hijackMode, m_hijackId);
        request = login;
        break;
    }
    case ARequest::GETCONFIG: {
        auto *getConfig = new GetConfigRequest(reqid, ARequest::GETCONFIG);
        getConfig->setCredentials(config.getPass(), m_session);
        request = getConfig;
        break;
    }
    case ARequest::GETDATA: {
        auto *getData = new AcquisitionRequest(reqid, ARequest::GETDATA);
        getData->setRequestData(config.getConfigurationID(), m_session,
                                agManager.getLastTimestamps());
        request = getData;
        break;
    }
    default:
        return nullptr;
    }
    m_requestCounter = (m_requestCounter + 1) % kRequestIdWrap;
    return request;
}

MeterSession::LoginOutcome MeterSession::takeLoginReply(const QString &body,
                                                        const QString &meterName)
{
    LoginResponse response;
    response.parseReply(body);
    const int code = response.getCode();
    const bool valid = response.isValid();
    const QString xmlError = response.getXmlError();
    switch (code) {
    case MeterStatus::Success:
        // An invalid success leaves the switch for the logging below rather than returning here.
        if (!valid)
            break;
        takeSession(response.getSession());
        return {code, false, xmlError};
    case MeterStatus::ConfigurationNeeded:
        // The configuration is read first, in the session this login opened: a meter that
        // checks sessions would refuse it under any other.
        if (valid)
            takeSession(response.getSession());
        return {code, false, xmlError};
    case MeterStatus::HijackDemanded: {
        if (!valid)
            break;
        m_session = QString();
        m_hijackMode = true;
        m_hijackId = response.getSession();
        // A question already open is not asked again: a repeated 7 waits for the pending answer.
        if (m_hijackPermissionRequested.load())
            return {code, false, xmlError};
        ASystem *system = ASystem::instance();
        // A result of 0 counts as the question posted. The flag then keeps dropHijack from
        // clearing the take-over until the answer is applied.
        if (system && system->requestHijackPermission(meterName) == 0) {
            m_hijackPermissionRequested.store(true);
            return {code, false, xmlError};
        }
        // The user could not be asked: no take-over.
        dropHijack();
        return {MeterStatus::NoReply, true, xmlError};
    }
    case MeterStatus::SessionReset:
        // The session becomes empty, not "unknown", and any prepared take-over is dropped.
        takeSession(QString());
        return {code, false, xmlError};
    default:
        return {code, false, xmlError};
    }
    // A reply that is not well-formed is told by the meter's stop causes.
    if (xmlError.isEmpty())
        KIV_LOG(2, "Device[%s]handleLoginResponse: invalid response\n", qUtf8Printable(meterName));
    // An invalid success never counts as one.
    return {code == MeterStatus::Success ? MeterStatus::NoReply : code, false, xmlError};
}

void MeterSession::takeSession(const QString &session)
{
    m_session = session;
    m_hijackMode = false;
    m_hijackId = QString();
}

MeterSession::HijackAnswer MeterSession::applyHijackAnswer()
{
    // The exchange reads and clears in one step, so each stored answer is applied once. An answer
    // stored later waits for the next call.
    const auto answer = static_cast<HijackAnswer>(m_hijackAnswer.exchange(HijackNoAnswer));
    if (answer == HijackNoAnswer)
        return answer;
    // The flag is cleared first, because dropHijack keeps the take-over while it is set.
    m_hijackPermissionRequested.store(false);
    // Without the user's yes the meter is never taken over.
    if (answer != HijackAllowed)
        dropHijack();
    return answer;
}

void MeterSession::dropHijack()
{
    // While a question is open, the hijack id must survive for the login that follows a yes.
    if (m_hijackPermissionRequested.load())
        return;
    m_hijackMode = false;
    m_hijackId = QString();
}
