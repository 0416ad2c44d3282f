#include "SessionWatch.h"

#include "MeterStatus.h"
#include "StopCauses.h"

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
    const qint64 now = m_now();
    for (const QString &name : loggingAudioGroups)
        if (!m_waits.contains(name))
            m_waits.insert(name, Wait(now));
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
    m_pendingSince = kNever;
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
    m_pending = request;
    m_pendingSince = m_now();
    if (request != RequestPace::Data)
        return;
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
        if (request == RequestPace::Data) {
            m_dataReplyMs = now - m_pendingSince;
            m_causes.dataReplyTook(m_dataReplyMs, kStallPolls * pollMs);
        }
        requestFailed(request);
    }
    m_answers.append(Answer{now, request, code});
    if (m_answers.size() > kAnswersKept)
        m_answers.removeFirst();
}

void SessionWatch::requestFailed(Request request)
{
    if (m_pending == request)
        m_pendingSince = kNever;
}

void SessionWatch::leftOut(const QString &name)
{
    auto it = m_waits.find(name);
    if (it != m_waits.end())
        tell(name, *it, ToldLeftOut,
             Reason{NotAsked, QStringLiteral("missing from the meter's replies")}, 0);
}

void SessionWatch::replyFound(const QString &name, qint64 asked, bool hasNew, bool clockBehind)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    if (it->told == ToldLeftOut)
        end(name, *it, "the meter lists it again");
    it->finding = hasNew ? FoundNewSamples : clockBehind ? FoundClockBehind : FoundNoNewSample;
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
    Wait fresh(m_now());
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

bool SessionWatch::meterCauseShown() const
{
    return m_causes.meterCauseShown();
}

void SessionWatch::check(qint64 pollMs)
{
    const qint64 now = m_now();
    const qint64 stallMs = kStallPolls * pollMs;
    const bool meterCause = meterCauseShown();
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
        Wait &wait = *it;
        if (wait.told == ToldStalled) {
            // While the meter's cause is shown, it is what keeps the audiogroup.
            countShown(wait, now, !meterCause);
            if (meterCause)
                continue;
            const Reason current = reason(wait, pollMs, true);
            if (!current.words.isEmpty() &&
                (current.party != wait.shown || current.words != wait.words[wait.shown]))
                reword(it.key(), wait, current);
            continue;
        }
        // While a cause of the meter's or its own tells it, the wait runs from now: a meter
        // that comes back from an outage has its polls to deliver before anything more is told.
        if (meterCause || wait.told == ToldLeftOut) {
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
    if (meterCauseShown())
        return -1;
    const qint64 now = m_now();
    qint64 due = -1;
    for (const Wait &wait : m_waits) {
        // A told wait is looked at again as facts come and requests are due, which wake the
        // thread anyway.
        if (wait.told != ToldNone)
            continue;
        qint64 at = wait.since + kStallPolls * pollMs;
        // Once what is on its way has had its poll.
        for (qint64 since : {wait.handedAt(), wait.timestampOwedAt, m_pendingSince})
            if (since != kNever)
                at = std::max(at, since + pollMs);
        const qint64 ms = std::max<qint64>(0, at - now);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

SessionWatch::Reason SessionWatch::reason(const Wait &wait, qint64 pollMs, bool rewording) const
{
    const qint64 now = m_now();
    const auto forAPoll = [now, pollMs](qint64 since) {
        return since != kNever && now - since < pollMs;
    };
    // Its samples on their way for less than a poll are no news yet: its batch with the
    // store, a request in flight, its database asked which sample it holds last.
    if (forAPoll(wait.handedAt()) || forAPoll(m_pendingSince) || forAPoll(wait.timestampOwedAt))
        return Reason();
    // Where its samples are held now, its own store and database first: the meter may be
    // fine.
    if (wait.handedAt() != kNever)
        return Reason{StoreLate, QStringLiteral("its database does not answer")};
    // The store refused its new samples, unless the meter has said more since.
    const bool foundSince =
        (wait.finding == FoundClockBehind || wait.finding == FoundNoNewSample) &&
        wait.foundAt > wait.storeFailedAt;
    if (wait.storeCode != 0 && !foundSince)
        return Reason{StoreRefused, QStringLiteral("its samples are not stored: %1")
                                        .arg(wait.storeProblem.isEmpty() ? storeText(wait.storeCode)
                                                                         : wait.storeProblem)};
    if (wait.timestampOwedAt != kNever)
        return Reason{DatabaseSilent, QStringLiteral("it is not asked for samples: its database "
                                                     "has not said which sample it holds last")};
    if (wait.timestampAnswerMs >= pollMs)
        return Reason{DatabaseSlow, QStringLiteral("it is not asked for samples: its database "
                                                   "took %1 s to say which sample it holds last")
                                        .arg(wait.timestampAnswerMs / 1000)};
    // A request in flight holds every audiogroup: a meter answers one at a time. One that
    // answers as late as it did before is slow; one that takes longer does not answer.
    if (m_pendingSince != kNever) {
        if (m_pending == RequestPace::Data && m_dataReplyMs >= pollMs &&
            now - m_pendingSince <= m_dataReplyMs + pollMs)
            return Reason{MeterLate, StopCauses::lateReplyText(m_address, m_dataReplyMs)};
        return Reason{MeterSilent,
                      QStringLiteral("the meter at %1 does not answer its %2 request")
                          .arg(m_address, QLatin1String(RequestPace::name(m_pending)))};
    }
    switch (wait.finding) {
    case FoundClockBehind:
        return Reason{MeterClock,
                      QStringLiteral("the meter at %1 sends no sample of it newer than the newest "
                                     "stored one, %2: the meter's clock is likely behind it")
                          .arg(m_address, isoUtcText(wait.newestStored))};
    case FoundNoNewSample:
        return Reason{MeterNoNewSample,
                      QStringLiteral("the meter at %1 answers its data request with status 0 "
                                     "but sends no new sample of it")
                          .arg(m_address)};
    case FoundNewSamples:
        // Neither with the store nor refused by it: its controller did not take them.
        return Reason{NotTaken,
                      QStringLiteral("the meter at %1 sends samples of it, but none was stored")
                          .arg(m_address)};
    case FoundNothing:
        break;
    }
    const QString answers = describeAnswers(wait.since);
    if (!answers.isEmpty())
        return Reason{MeterAnswers, answers};
    // What is left names no party that failed: words told stay until one does.
    if (rewording)
        return Reason();
    if (wait.asked == 0)
        return Reason{NotAsked, QStringLiteral("it is not asked for samples")};
    // Asked, and no reply came that could be used.
    return Reason{
        MeterSilent,
        QStringLiteral("the meter at %1 does not answer its data request").arg(m_address)};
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
    // Another cause of its own takes the light's place: its own entry tells it.
    if (wait.told != told) {
        const qint64 now = m_now();
        wait.told = told;
        wait.toldAt = wait.shownAt = now;
        wait.boundMs = boundMs;
        wait.heldMs.fill(0);
        wait.shown = reason.party;
        wait.words[reason.party] = reason.words;
        show(name, wait);
    }
    m_causes.logAgCause(name, told == ToldStalled ? stalledText(wait, reason.words) : reason.words);
}

QString SessionWatch::stalledText(const Wait &wait, const QString &words)
{
    return QStringLiteral("no sample stored for more than %1 s; %2")
        .arg(wait.boundMs / 1000)
        .arg(words);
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
    m_causes.endAgCause(name, again, now - wait.toldAt,
                        wait.told == ToldStalled ? stalledText(wait, words) : words);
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
