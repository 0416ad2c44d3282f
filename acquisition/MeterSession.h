#pragma once

#include <QString>

#include <atomic>

class ARequest;
class AcquisitionAgManager;
class InstrumentConfig;

// The program's session with one meter: the session text the meter's login gave, the
// take-over (hijack) of a meter another session holds, which only the user may allow, and
// the requests that carry them, each with the next request id. Used on the meter's thread;
// the user's answer to a hijack question comes from any thread.
class MeterSession
{
public:
    // Request ids run from 0 to kRequestIdWrap - 1.
    static constexpr int kRequestIdWrap = 200000;

    // Kind 0 LOGIN, 1 GETCONFIG, 2 GETDATA; null for another kind. The caller owns it.
    ARequest *createRequest(int kind, const InstrumentConfig &config,
                            const AcquisitionAgManager &agManager);
    // What a login reply brought: the code the login stage acts on (MeterStatus::NoReply for
    // an invalid success, and for a hijack the user could not be asked about: no take-over
    // then), whether it was such a hijack, and why the reply is not well-formed XML (empty
    // when it is).
    struct LoginOutcome
    {
        int code;
        bool hijackUnasked;
        QString xmlError;
    };
    // Reads a login reply into the session, asking the user about a hijack the meter demands.
    LoginOutcome takeLoginReply(const QString &body, const QString &meterName);

    // The answer to a hijack question, from any thread; applied by applyHijackAnswer.
    // Allowed: the next login takes the meter over. Reset (denied) and NotHeld (the question
    // was posted, but the system could not hold it, so nobody is asked): the hijack is
    // forgotten and the next login is a plain one.
    enum HijackAnswer { HijackNoAnswer = 0, HijackAllowed = 1, HijackReset = 2, HijackNotHeld = 3 };
    void allowHijackRequest() { m_hijackAnswer.store(HijackAllowed); }
    void resetHijackRequest() { m_hijackAnswer.store(HijackReset); }
    void hijackRequestNotHeld() { m_hijackAnswer.store(HijackNotHeld); }
    bool hasHijackAnswer() const { return m_hijackAnswer.load() != HijackNoAnswer; }
    // The answer applied, HijackNoAnswer when none came. After any other than HijackAllowed
    // the login stage must not act on the 7 it holds.
    HijackAnswer applyHijackAnswer();
    bool isHijackPermissionRequested() const { return m_hijackPermissionRequested.load(); }
    // Not logging: no take-over is prepared, except the one an open question asks about,
    // which waits for its answer; the session stays.
    void dropHijack();

    QString getSession() const { return m_session; }
    bool getHijackMode() const { return m_hijackMode; }
    QString getHijackId() const { return m_hijackId; }
    int getRequestCounter() const { return m_requestCounter; }

private:
    // The session is now this one of this program's own, or none: no take-over is pending.
    void takeSession(const QString &session);

    int m_requestCounter = 0;
    std::atomic<bool> m_hijackPermissionRequested{false};
    std::atomic<int> m_hijackAnswer{HijackNoAnswer};
    QString m_session = QStringLiteral("unknown");
    bool m_hijackMode = false;
    QString m_hijackId = QStringLiteral("unknown");
};
