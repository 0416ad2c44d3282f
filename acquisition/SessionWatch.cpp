#include "SessionWatch.h"

#include "MeterStatus.h"
#include "StopCauses.h"
#include "WaitWords.h"

#include "data/AgStoreResult.h"

#include <KivUtils.h>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The answers kept: a few polls of a meter that runs through all three requests.
constexpr int kAnswersKept = 32;

QString codeText(int code)
{
    return code == MeterStatus::NoReply ? QStringLiteral("a reply the program cannot use")
                                        : QStringLiteral("status %1").arg(code);
}

QString storeText(int code)
{
    if (code == -1)
        return QStringLiteral("its database is not open");
    if (code == kStoreFailedCode)
        return QStringLiteral("the store took none of them");
    return QString::fromUtf8(sqlite3_errstr(code));
}

} // namespace

SessionWatch::SessionWatch(StopCauses &causes, Clock now) : m_causes(causes), m_now(std::move(now))
{
}

void SessionWatch::setMeter(const QString &address, const QStringList &loggingAudioGroups)
{
    m_address = address;
    for (auto it = m_waits.begin(); it != m_waits.end();) {
        if (loggingAudioGroups.contains(it.key())) {
            ++it;
            continue;
        }
        end(it.key(), *it, "logging switched off");
        it = m_waits.erase(it);
    }
    for (const QString &name : loggingAudioGroups)
        if (!m_waits.contains(name))
            m_waits.insert(name, waitFromNow(name));
}

void SessionWatch::restart()
{
    const qint64 now = m_now();
    for (Wait &wait : m_waits) {
        // The pause dropped the batches, questions and requests in flight: their answers
        // never come.
        wait.withStore.clear();
        wait.timestampOwedAt = kNever;
        if (wait.told == ToldNone)
            beginAgain(wait, now);
    }
    clearPending();
}

SessionWatch::Wait SessionWatch::waitFromNow(const QString &name) const
{
    Wait wait(m_now());
    wait.asked = m_pendingAsked.contains(name) ? 1 : 0;
    return wait;
}

void SessionWatch::beginAgain(Wait &wait, qint64 now)
{
    wait.since = now;
    wait.asked = 0;
    wait.finding = FoundNothing;
    wait.storeCode = 0;
    wait.storeProblem.clear();
}

void SessionWatch::requestSent(Request request, const QStringList &asked)
{
    clearPending();
    m_pending = request;
    m_pendingSince = m_now();
    if (request != RequestPace::Data)
        return;
    m_pendingAsked = asked;
    for (const QString &name : asked) {
        auto it = m_waits.find(name);
        if (it != m_waits.end()) {
            ++it->asked;
            it->timestampAnswerMs = 0;
        }
    }
}

void SessionWatch::replied(Request request, int code, qint64 pollMs)
{
    const qint64 now = m_now();
    if (m_pendingSince != kNever && m_pending == request) {
        const qint64 tookMs = now - m_pendingSince;
        m_causes.replyTook(RequestPace::name(request), tookMs, kStallPolls * pollMs);
        // A prompt reply after it does not undo the wait a late one made.
        if (tookMs >= pollMs) {
            m_replyAt = now;
            m_replied = request;
            m_replyMs = tookMs;
        }
        m_overdueTold = false;
        clearPending();
    }
    m_answers.append(Answer{now, request, code});
    if (m_answers.size() > kAnswersKept)
        m_answers.removeFirst();
}

void SessionWatch::requestFailed(Request request)
{
    if (m_pending == request)
        clearPending();
}

void SessionWatch::clearPending()
{
    if (m_overdueTold)
        m_causes.overdueGivenUp(m_now() - m_pendingSince);
    m_overdueTold = false;
    m_pendingSince = kNever;
    m_pendingAsked.clear();
}

void SessionWatch::leftOut(const QString &name)
{
    auto it = m_waits.find(name);
    if (it != m_waits.end())
        tell(name, *it, ToldLeftOut,
             Reason{NotAsked, QStringLiteral("missing from the meter's replies")}, 0);
}

void SessionWatch::replyFound(const QString &name, qint64 asked,
                              const SampleInspector::Finding &found)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    if (it->told == ToldLeftOut)
        end(name, *it, "the meter lists it again");
    using Inspected = SampleInspector::Finding;
    it->finding = found.hasNew                              ? FoundNewSamples
                  : found.clock == Inspected::ClockBehind   ? FoundClockBehind
                  : found.clock == Inspected::ClockAhead    ? FoundClockAhead
                  : found.clock == Inspected::StoredAhead   ? FoundStoredAhead
                                                            : FoundNoNewSample;
    it->clockMs = found.clockMs;
    it->foundAt = m_now();
    if (asked >= 0)
        it->newestStored = asked;
}

void SessionWatch::handedToStore(const QString &name, bool hasNew)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    it->withStore.append(hasNew ? m_now() : kNever);
}

void SessionWatch::stored(const QString &name, int code, int storedSamples, bool nothingNew,
                          const QString &problem)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    // The store answers its batches in turn: the next new one waits now.
    if (!it->withStore.isEmpty())
        it->withStore.removeFirst();
    if (storedSamples <= 0) {
        if (code != 0 && code != kStoreGapCode && !nothingNew) {
            it->storeCode = code;
            it->storeProblem = problem;
            it->storeFailedAt = m_now();
        } else if (nothingNew && it->finding == FoundNewSamples) {
            // Samples newer than the one asked after and none new to the store: an earlier
            // batch brought them meanwhile, which tells nothing of the meter.
            it->finding = FoundNothing;
        }
        return;
    }
    end(name, *it, "samples come again");
    Wait fresh = waitFromNow(name);
    fresh.withStore = it->withStore;
    fresh.timestampOwedAt = it->timestampOwedAt;
    *it = fresh;
}

void SessionWatch::timestampAsked(const QString &name)
{
    auto it = m_waits.find(name);
    if (it != m_waits.end() && it->timestampOwedAt == kNever)
        it->timestampOwedAt = m_now();
}

void SessionWatch::timestampAnswered(const QString &name, bool ok)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end() || !ok || it->timestampOwedAt == kNever)
        return;
    it->timestampAnswerMs = m_now() - it->timestampOwedAt;
    it->timestampOwedAt = kNever;
}

void SessionWatch::check(qint64 pollMs)
{
    const qint64 now = m_now();
    const qint64 stallMs = kStallPolls * pollMs;
    // A request unanswered that long keeps every audiogroup alike: the meter's, told once.
    if (m_pendingSince != kNever && !m_overdueTold && now - m_pendingSince >= stallMs) {
        m_overdueTold = true;
        m_causes.requestOverdue(RequestPace::name(m_pending), m_pendingSince);
    }
    const bool stopped = m_causes.repliesStopped();
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
        Wait &wait = *it;
        if (wait.told == ToldStalled) {
            // While the meter's cause keeps every reply, it is what keeps the audiogroup.
            countShown(wait, now, !stopped);
            if (stopped)
                continue;
            const Reason current = reason(wait, pollMs, true);
            if (!current.words.isEmpty() &&
                (current.party != wait.shown || current.words != wait.words[wait.shown]))
                reword(it.key(), wait, current);
            continue;
        }
        // While a cause of the meter's or its own tells it, the wait runs from now: a meter
        // that comes back from an outage has its polls to deliver before anything more is told.
        if (stopped || wait.told == ToldLeftOut) {
            beginAgain(wait, now);
            continue;
        }
        if (now - wait.since < stallMs)
            continue;
        const Reason holding = reason(wait, pollMs, false);
        if (!holding.words.isEmpty())
            tell(it.key(), wait, ToldStalled, holding, stallMs);
    }
}

qint64 SessionWatch::msUntilCheck(qint64 pollMs) const
{
    if (m_causes.repliesStopped())
        return -1;
    const qint64 now = m_now();
    const qint64 stallMs = kStallPolls * pollMs;
    qint64 due = -1;
    const auto atLeast = [&due, now](qint64 at) {
        const qint64 ms = std::max<qint64>(0, at - now);
        due = due < 0 ? ms : std::min(due, ms);
    };
    if (m_pendingSince != kNever && !m_overdueTold)
        atLeast(m_pendingSince + stallMs);
    for (const Wait &wait : m_waits) {
        // A told wait is looked at again as facts come and requests are due, which wake the
        // thread anyway.
        if (wait.told != ToldNone)
            continue;
        qint64 at = wait.since + stallMs;
        // Once what is on its way has had its poll.
        for (qint64 since : {wait.handedAt(), wait.timestampOwedAt, m_pendingSince})
            if (since != kNever)
                at = std::max(at, since + pollMs);
        atLeast(at);
    }
    return due;
}

// The parties in the order they are weighed: the first whose words hold is named. Its own
// store and database first: the meter may be fine. Then what the meter's replies since the
// wait began held of it: a reply that came tells more than one awaited. Then a request in
// flight for a poll or more, and a reply that came as late since the wait began, which keep
// every audiogroup alike, whatever was answered before them: the meter's own, its to log.
// Then what the meter answered since the wait began. Last what names no party that failed,
// which does not replace words told.
const SessionWatch::PartyRow SessionWatch::kParties[] = {
    {StoreLate, &SessionWatch::storeLate, true},
    {StoreRefused, &SessionWatch::storeRefused, true},
    {DatabaseSilent, &SessionWatch::databaseSilent, true},
    {DatabaseSlow, &SessionWatch::databaseSlow, true},
    {MeterClock, &SessionWatch::meterClock, true},
    {MeterNoNewSample, &SessionWatch::meterNoNewSample, true},
    {NotTaken, &SessionWatch::notTaken, true},
    {RequestInFlight, &SessionWatch::requestInFlight, true},
    {LateReply, &SessionWatch::lateReply, true},
    {MeterAnswers, &SessionWatch::meterAnswers, true},
    {NotAsked, &SessionWatch::notAsked, false},
    {MeterSilent, &SessionWatch::meterSilent, false},
};

SessionWatch::Reason SessionWatch::reason(const Wait &wait, qint64 pollMs, bool told) const
{
    const qint64 now = m_now();
    const auto forAPoll = [now, pollMs](qint64 since) {
        return since != kNever && now - since < pollMs;
    };
    // Its samples on their way for less than a poll are no news yet: its batch with the
    // store, a request in flight, its database asked which sample it holds last.
    if (forAPoll(wait.handedAt()) || forAPoll(m_pendingSince) || forAPoll(wait.timestampOwedAt))
        return Reason();
    for (const PartyRow &row : kParties) {
        if (told && !row.whileTold)
            continue;
        Reason found = (this->*row.find)(wait, pollMs);
        if (!found.words.isEmpty()) {
            found.party = row.party;
            return found;
        }
    }
    return Reason();
}

SessionWatch::Reason SessionWatch::storeLate(const Wait &wait, qint64) const
{
    if (wait.handedAt() == kNever)
        return Reason();
    return Reason{StoreLate, QStringLiteral("its database does not answer")};
}

SessionWatch::Reason SessionWatch::storeRefused(const Wait &wait, qint64) const
{
    // Unless the meter has said more since.
    const bool foundSince = wait.finding != FoundNothing && wait.finding != FoundNewSamples &&
                            wait.foundAt > wait.storeFailedAt;
    if (wait.storeCode == 0 || foundSince)
        return Reason();
    return Reason{StoreRefused,
                  QStringLiteral("its samples are not stored: %1")
                      .arg(wait.storeProblem.isEmpty() ? storeText(wait.storeCode)
                                                       : wait.storeProblem)};
}

SessionWatch::Reason SessionWatch::databaseSilent(const Wait &wait, qint64) const
{
    if (wait.timestampOwedAt == kNever)
        return Reason();
    return Reason{DatabaseSilent, QStringLiteral("it is not asked for samples: its database has "
                                                 "not said which sample it holds last")};
}

SessionWatch::Reason SessionWatch::databaseSlow(const Wait &wait, qint64 pollMs) const
{
    if (wait.timestampAnswerMs < pollMs)
        return Reason();
    return Reason{DatabaseSlow, QStringLiteral("it is not asked for samples: its database took "
                                               "%1 s to say which sample it holds last")
                                    .arg(wait.timestampAnswerMs / 1000)};
}

SessionWatch::Reason SessionWatch::meterClock(const Wait &wait, qint64) const
{
    // The words follow the direction of the clock's error, and its size where it shows.
    const QString newest = isoUtcText(wait.newestStored);
    const qint64 seconds = (wait.clockMs + 500) / 1000;
    switch (wait.finding) {
    case FoundClockAhead:
        return Reason{MeterClock,
                      QStringLiteral("the meter at %1 sends samples of it stamped %2 s ahead of "
                                     "this computer's clock, too far to be stored: the meter's "
                                     "clock is likely ahead")
                          .arg(m_address)
                          .arg(seconds)};
    case FoundStoredAhead:
        return Reason{MeterClock,
                      QStringLiteral("the meter at %1 sends no sample of it newer than the "
                                     "newest stored one, %2, which %3 this computer's clock: "
                                     "the meter's clock was likely ahead and was set back")
                          .arg(m_address, newest,
                               seconds > 0 ? QStringLiteral("lies %1 s ahead of").arg(seconds)
                                           : QStringLiteral("is not behind"))};
    case FoundClockBehind:
        return Reason{MeterClock,
                      QStringLiteral("the meter at %1 sends no sample of it newer than the "
                                     "newest stored one, %2: the meter's clock is likely behind "
                                     "it%3")
                          .arg(m_address, newest,
                               wait.clockMs > 0 ? QStringLiteral(", by about %1 s").arg(seconds)
                                                : QString())};
    default:
        return Reason();
    }
}

SessionWatch::Reason SessionWatch::meterNoNewSample(const Wait &wait, qint64) const
{
    if (wait.finding != FoundNoNewSample)
        return Reason();
    return Reason{MeterNoNewSample, QStringLiteral("the meter at %1 answers its data request "
                                                   "with status 0 but sends no new sample of it")
                                        .arg(m_address)};
}

SessionWatch::Reason SessionWatch::notTaken(const Wait &wait, qint64) const
{
    // Neither with the store nor refused by it: its controller did not take them.
    if (wait.finding != FoundNewSamples)
        return Reason();
    return Reason{NotTaken,
                  QStringLiteral("the meter at %1 sends samples of it, but none was stored")
                      .arg(m_address)};
}

SessionWatch::Reason SessionWatch::requestInFlight(const Wait &, qint64) const
{
    // A request in flight holds every audiogroup: a meter answers one at a time.
    if (m_pendingSince == kNever)
        return Reason();
    return Reason{RequestInFlight,
                  WaitWords::notAnswered(m_address, RequestPace::name(m_pending)), true};
}

SessionWatch::Reason SessionWatch::meterAnswers(const Wait &wait, qint64) const
{
    return Reason{MeterAnswers, describeAnswers(wait.since)};
}

SessionWatch::Reason SessionWatch::lateReply(const Wait &wait, qint64) const
{
    // A reply since the wait began that took a poll or more, and brought nothing that ended
    // it.
    if (m_replyAt == kNever || m_replyAt < wait.since)
        return Reason();
    return Reason{LateReply,
                  WaitWords::answersAfter(m_address, RequestPace::name(m_replied), m_replyMs),
                  true};
}

SessionWatch::Reason SessionWatch::notAsked(const Wait &wait, qint64) const
{
    if (wait.asked != 0)
        return Reason();
    return Reason{NotAsked, QStringLiteral("it is not asked for samples")};
}

SessionWatch::Reason SessionWatch::meterSilent(const Wait &, qint64) const
{
    // Asked, and no reply came that could be used.
    return Reason{MeterSilent,
                  QStringLiteral("the meter at %1 does not answer its data request")
                      .arg(m_address)};
}

QString SessionWatch::describeAnswers(qint64 since) const
{
    // Per request, the codes answered since that hold the meter back, in order: a success
    // keeps nothing from its samples.
    QList<int> codes[RequestPace::RequestCount];
    for (const Answer &answer : m_answers)
        if (answer.at >= since && answer.code != MeterStatus::Success &&
            !codes[answer.request].contains(answer.code))
            codes[answer.request].append(answer.code);
    QStringList answered;
    for (Request request : {RequestPace::Login, RequestPace::Config, RequestPace::Data}) {
        QStringList texts;
        for (int code : qAsConst(codes[request]))
            texts << codeText(code);
        if (!texts.isEmpty())
            answered << QStringLiteral("its %1 request with %2")
                            .arg(QLatin1String(RequestPace::name(request)),
                                 texts.join(QStringLiteral(" and ")));
    }
    if (answered.isEmpty())
        return QString();
    const QString last = answered.takeLast();
    return QStringLiteral("the meter at %1 answers %2")
        .arg(m_address, answered.isEmpty()
                            ? last
                            : answered.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

void SessionWatch::tell(const QString &name, Wait &wait, Told told, const Reason &reason,
                        qint64 boundMs)
{
    // Another cause of its own takes the light's place: its own entry tells it, and the
    // end of the one before.
    if (wait.told != told) {
        if (wait.told != ToldNone)
            end(name, wait, "the meter leaves it out of its replies");
        const qint64 now = m_now();
        wait.told = told;
        wait.toldAt = wait.shownAt = now;
        wait.boundMs = boundMs;
        wait.heldMs.fill(0);
        wait.shown = reason.party;
        wait.words[reason.party] = reason.words;
        wait.logged = false;
        show(name, wait);
    }
    // The meter's facts are the meter's to log, once.
    if (reason.meters) {
        if (told == ToldStalled)
            m_causes.meterWait(stalledText(wait, reason.words), wait.storedAt);
        return;
    }
    wait.logged = true;
    m_causes.logAgCause(name, told == ToldStalled ? stalledText(wait, reason.words) : reason.words);
}

QString SessionWatch::stalledText(const Wait &wait, const QString &words)
{
    return WaitWords::noSampleStored(wait.boundMs / 1000, words, true);
}

void SessionWatch::countShown(Wait &wait, qint64 now, bool counting)
{
    if (wait.shownAt != kNever)
        wait.heldMs[wait.shown] += now - wait.shownAt;
    wait.shownAt = counting ? now : kNever;
}

void SessionWatch::reword(const QString &name, Wait &wait, const Reason &reason)
{
    countShown(wait, m_now(), true);
    wait.shown = reason.party;
    wait.words[reason.party] = reason.words;
    show(name, wait);
    // Words of its own where the meter's were shown: news of the audiogroup's.
    if (!wait.logged && !reason.meters) {
        wait.logged = true;
        m_causes.logAgCause(name, stalledText(wait, reason.words));
    }
}

void SessionWatch::end(const QString &name, Wait &wait, const char *again)
{
    if (wait.told == ToldNone)
        return;
    const qint64 now = m_now();
    countShown(wait, now, false);
    // The shown party wins a tie: its words are the latest.
    Party longest = wait.shown;
    for (int party = 0; party < PartyCount; ++party)
        if (wait.heldMs[party] > wait.heldMs[longest])
            longest = Party(party);
    const QString &words = wait.words[longest];
    // A stall held since the last sample stored, not since it was told.
    if (wait.logged)
        m_causes.endAgCause(name, again,
                            now - (wait.told == ToldStalled ? wait.storedAt : wait.toldAt),
                            wait.told == ToldStalled ? stalledText(wait, words) : words);
    wait.logged = false;
    wait.told = ToldNone;
    wait.words.fill(QString());
    show(name, wait);
}

void SessionWatch::show(const QString &name, const Wait &wait)
{
    if (wait.told == ToldNone)
        m_causes.showAgCause(name, QString(), 0);
    else
        m_causes.showAgCause(name, wait.words[wait.shown],
                             wait.told == ToldStalled ? std::max<qint64>(wait.storedAt, 1) : 0);
}
