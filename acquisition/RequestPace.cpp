/*
 * Keeps each request's last send time and the last send of any request, on the injected monotonic
 * clock, and derives waits from them. A wait is the request's own pace and, while replied reports
 * the meter looping on the configuration, a shared loop pace as well; samplesCame clears that loop
 * pace.
 */
#include "RequestPace.h"

#include "MeterStatus.h"

#include <algorithm>

RequestPace::RequestPace(Clock now) : m_now(std::move(now)) {}

const char *RequestPace::name(Request request)
{
    static constexpr const char *kNames[RequestCount] = {"login", "data", "configuration"};
    return kNames[request];
}

qint64 RequestPace::msUntilPassed(qint64 last, qint64 intervalMs, qint64 now)
{
    // Strictly more: with last 1000, interval 1000 and now 1500 this gives 501, and it gives 0
    // only from now 2001 on.
    return last == kNever ? 0 : std::max<qint64>(0, last + intervalMs + 1 - now);
}

qint64 RequestPace::paceMs(Request request, bool slowly, qint64 pollMs)
{
    // slowly only slows login and configuration; data always follows pollMs.
    return request == Data ? pollMs : slowly ? kRefusedPasswordRetryMs : kLoginPacingMs;
}

qint64 RequestPace::msUntilAllowed(Request request, bool slowly, qint64 pollMs) const
{
    qint64 ms = msUntilPassed(m_lastSent[request], paceMs(request, slowly, pollMs), m_now());
    if (m_loopPaceMs > 0 && m_lastAnySent != kNever)
        ms = std::max(ms, m_lastAnySent + m_loopPaceMs - m_now());
    return std::max<qint64>(0, ms);
}

qint64 RequestPace::retryMs(Request request, bool slowly, qint64 pollMs) const
{
    return std::max(paceMs(request, slowly, pollMs), m_loopPaceMs);
}

void RequestPace::sent(Request request)
{
    m_lastSent[request] = m_lastAnySent = m_now();
}

void RequestPace::restart(Request request)
{
    // Unlike sent, this leaves the shared last-sent time alone, so the loop pace still counts from
    // the request itself.
    m_lastSent[request] = m_now();
}

bool RequestPace::replied(Request request, int code, qint64 pollMs)
{
    if (request == Config) {
        if (code == MeterStatus::Success)
            ++m_configReads;
        return false;
    }
    // Only status 2, after at least one successful configuration read since samples last came,
    // starts the loop.
    if (code != MeterStatus::ConfigurationNeeded || m_configReads == 0)
        return false;
    m_loopPaceMs = request == Data ? pollMs : kLoginPacingMs;
    return true;
}

void RequestPace::samplesCame()
{
    m_configReads = 0;
    m_loopPaceMs = 0;
}

qint64 RequestPace::loopRoundMs(Request request) const
{
    // A round: the configuration, a login, and a data request when the data request loops.
    return m_loopPaceMs * (request == Data ? 3 : 2);
}
