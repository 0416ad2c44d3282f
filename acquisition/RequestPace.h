#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <limits>

// When each of a meter's requests may go out, and how often one that the meter answers the
// same way goes out again: the one place that paces them, whatever answer holds them back.
// Used on the meter's thread.
class RequestPace
{
public:
    // The requests, numbered as the device's stages.
    enum Request { Login = 0, Data = 1, Config = 2, RequestCount = 3 };
    // A login or configuration request goes out at most this often.
    static constexpr qint64 kLoginPacingMs = 1000;
    // A meter that refuses the password is asked again this often: a password set right on
    // the meter brings logging back by itself, and the meter's account is spared.
    static constexpr qint64 kRefusedPasswordRetryMs = 5 * 60 * 1000;
    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    explicit RequestPace(Clock now);

    static const char *name(Request request);
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    // Until intervalMs have passed since last (strictly more), 0 once they have or when last
    // is kNever.
    static qint64 msUntilPassed(qint64 last, qint64 intervalMs, qint64 now);

    // slowly: at the pace that spares the account of a meter refusing the password; pollMs:
    // the acquisition interval, the pace of data requests. 0: at once.
    qint64 msUntilAllowed(Request request, bool slowly, qint64 pollMs) const;
    // How often the request goes out while the meter answers it the same way, as told.
    qint64 retryMs(Request request, bool slowly, qint64 pollMs) const;
    // The transport took the request (a data request counts only then: one it refused keeps
    // its audiogroups ready for the next try), or was handed it (login and configuration).
    void sent(Request request);
    // The slow pace counts from now: the meter's refusal, not the request, is what it spares.
    void restart(Request request);
    qint64 lastSentAt(Request request) const { return m_lastSent[request]; }

    // A reply with its status. True when the meter asks again for the configuration just
    // read (status 2 with no sample between): each round of that loop (the configuration, a
    // login, the request again) then goes at the pace of the request it answers.
    bool replied(Request request, int code, qint64 pollMs);
    // Samples came: no loop holds the meter.
    void samplesCame();
    // While the meter loops, one of its rounds: how often the request is asked again.
    qint64 loopRoundMs(Request request) const;

private:
    // The request's own pace.
    static qint64 paceMs(Request request, bool slowly, qint64 pollMs);

    Clock m_now;
    std::array<qint64, RequestCount> m_lastSent{kNever, kNever, kNever};
    qint64 m_lastAnySent = kNever;
    // Configuration reads since samples last came.
    int m_configReads = 0;
    // While the meter loops, every request waits this long after the one before; 0 otherwise.
    qint64 m_loopPaceMs = 0;
};
