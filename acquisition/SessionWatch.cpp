#include "SessionWatch.h"

#include "MeterStatus.h"
#include "StopCauses.h"

#include "data/AgStoreResult.h"

#include <QDateTime>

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

QString stampText(qint64 stamp)
{
    return QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString secondsText(qint64 ms)
{
    return QString::number(ms / 100 / 10.0, 'f', 1);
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
        // The pause dropped the batches and questions in flight: their answers never come.
        wait.handedAt = kNever;
        wait.timestampOwedAt = kNever;
        if (wait.told == ToldNone)
            beginAgain(wait, now);
    }
    m_pendingSince = kNever;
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

void SessionWatch::replied(Request request, int code)
{
    const qint64 now = m_now();
    if (m_pendingSince != kNever && m_pending == request) {
        if (request == RequestPace::Data)
            m_dataReplyMs = now - m_pendingSince;
        m_pendingSince = kNever;
    }
    m_answers.append(Answer{now, request, code});
    if (m_answers.size() > kAnswersKept)
        m_answers.removeFirst();
}

void SessionWatch::requestFailed(Request request)
{
    // The meter's link cause tells it.
    if (m_pending == request)
        m_pendingSince = kNever;
}

void SessionWatch::leftOut(const QString &name)
{
    auto it = m_waits.find(name);
    if (it != m_waits.end())
        tell(name, *it, ToldLeftOut, QStringLiteral("missing from the meter's replies"), 0);
}

void SessionWatch::replyFound(const QString &name, qint64 asked, bool hasNew, bool clockBehind)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    if (it->told == ToldLeftOut)
        end(name, *it, "samples come again");
    it->finding = hasNew ? FoundNewSamples : clockBehind ? FoundClockBehind : FoundNoNewSample;
    if (asked >= 0)
        it->newestStored = asked;
}

void SessionWatch::handedToStore(const QString &name)
{
    auto it = m_waits.find(name);
    if (it != m_waits.end())
        it->handedAt = m_now();
}

void SessionWatch::stored(const QString &name, int code, int storedSamples, bool nothingNew,
                          const QString &problem)
{
    auto it = m_waits.find(name);
    if (it == m_waits.end())
        return;
    it->handedAt = kNever;
    if (storedSamples <= 0) {
        // Samples newer than the one asked after and none new to the store: an earlier batch
        // brought them meanwhile, which tells nothing of the meter.
        if (nothingNew) {
            if (it->finding == FoundNewSamples)
                it->finding = FoundNothing;
        } else if (code != 0 && code != kStoreGapCode) {
            it->storeCode = code;
            it->storeProblem = problem;
        }
        return;
    }
    end(name, *it, "samples come again");
    *it = Wait(m_now());
    it->storedAt = it->since;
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
            const QString text = meterCause ? QString() : reason(wait, pollMs, true);
            if (!text.isEmpty() && text != wait.texts.last())
                reword(it.key(), wait, text);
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
        const QString text = reason(wait, pollMs, false);
        if (!text.isEmpty())
            tell(it.key(), wait, ToldStalled, text, stallMs);
    }
}

void SessionWatch::beginAgain(Wait &wait, qint64 now)
{
    // What is in flight stays: its answer is still to come.
    Wait fresh(now);
    fresh.storedAt = wait.storedAt;
    fresh.newestStored = wait.newestStored;
    fresh.handedAt = wait.handedAt;
    fresh.timestampOwedAt = wait.timestampOwedAt;
    fresh.timestampAnswerMs = wait.timestampAnswerMs;
    fresh.told = wait.told;
    fresh.toldAt = wait.toldAt;
    fresh.boundMs = wait.boundMs;
    fresh.texts = wait.texts;
    fresh.heldMs = wait.heldMs;
    fresh.shownAt = wait.shownAt;
    wait = fresh;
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
        for (qint64 since : {wait.handedAt, wait.timestampOwedAt, m_pendingSince})
            if (since != kNever)
                at = std::max(at, since + pollMs);
        const qint64 ms = std::max<qint64>(0, at - now);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

QString SessionWatch::reason(const Wait &wait, qint64 pollMs, bool rewording) const
{
    const qint64 now = m_now();
    const auto forAPoll = [now, pollMs](qint64 since) {
        return since != kNever && now - since < pollMs;
    };
    // Its samples on their way for less than a poll are no news yet: its batch with the
    // store, a request in flight, its database asked which sample it holds last.
    if (forAPoll(wait.handedAt) || forAPoll(m_pendingSince) || forAPoll(wait.timestampOwedAt))
        return QString();
    // Where its samples are held now, the store first: the meter may be fine.
    if (wait.handedAt != kNever)
        return QStringLiteral("its database has not answered for %1 s")
            .arg((now - wait.handedAt) / 1000);
    if (wait.storeCode != 0)
        return QStringLiteral("its samples are not stored: %1")
            .arg(wait.storeProblem.isEmpty() ? storeText(wait.storeCode) : wait.storeProblem);
    // A request in flight holds every audiogroup: a meter answers one at a time. A meter
    // that answers as late as it did before is slow; one that takes longer does not answer.
    if (m_pendingSince != kNever) {
        if (m_pending == RequestPace::Data && m_dataReplyMs >= pollMs &&
            now - m_pendingSince <= m_dataReplyMs + pollMs)
            return QStringLiteral("the meter at %1 answers its data request after %2 s")
                .arg(m_address, secondsText(m_dataReplyMs));
        return QStringLiteral("the meter at %1 does not answer its %2 request")
            .arg(m_address, QLatin1String(RequestPace::name(m_pending)));
    }
    switch (wait.finding) {
    case FoundClockBehind:
        return QStringLiteral("the meter at %1 sends no sample of it newer than the newest "
                              "stored one, %2: the meter's clock is likely behind it")
            .arg(m_address, stampText(wait.newestStored));
    case FoundNoNewSample:
        return QStringLiteral("the meter at %1 answers its data request with status 0 but "
                              "sends no new sample of it")
            .arg(m_address);
    case FoundNewSamples:
        // Neither with the store nor refused by it: its controller did not take them.
        return QStringLiteral("the meter at %1 sends samples of it, but none was stored")
            .arg(m_address);
    case FoundNothing:
        break;
    }
    if (wait.timestampOwedAt != kNever)
        return QStringLiteral("it is not asked for samples: its database has not said which "
                              "sample it holds last");
    if (wait.timestampAnswerMs >= pollMs)
        return QStringLiteral("it is not asked for samples: its database took %1 s to say "
                              "which sample it holds last")
            .arg(wait.timestampAnswerMs / 1000);
    const QString answers = describeAnswers(wait.since);
    // What is left names no party that failed: words told stay until one does.
    if (!answers.isEmpty() || rewording)
        return answers;
    if (wait.asked == 0)
        return QStringLiteral("it is not asked for samples");
    // Asked, and no reply came that could be used.
    return QStringLiteral("the meter at %1 does not answer its data request").arg(m_address);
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
        .arg(m_address, answered.isEmpty() ? last
                                           : answered.join(QStringLiteral(", ")) +
                                                 QStringLiteral(" and ") + last);
}

void SessionWatch::tell(const QString &name, Wait &wait, Told told, const QString &text,
                        qint64 boundMs)
{
    // Another cause of its own takes the light's place: its own entry tells it.
    if (wait.told != told) {
        wait.told = told;
        wait.toldAt = wait.shownAt = m_now();
        wait.boundMs = boundMs;
        wait.texts = QStringList{text};
        wait.heldMs = QList<qint64>{0};
        show(name, wait);
    }
    m_causes.logAgCause(name, told == ToldStalled ? stalledText(wait, text) : text);
}

QString SessionWatch::stalledText(const Wait &wait, const QString &text)
{
    return QStringLiteral("no sample stored for more than %1 s; %2")
        .arg(wait.boundMs / 1000)
        .arg(text);
}

void SessionWatch::reword(const QString &name, Wait &wait, const QString &text)
{
    const qint64 now = m_now();
    wait.heldMs.last() += now - wait.shownAt;
    wait.shownAt = now;
    const int known = wait.texts.indexOf(text);
    if (known >= 0) {
        wait.texts.move(known, wait.texts.size() - 1);
        wait.heldMs.move(known, wait.heldMs.size() - 1);
    } else {
        wait.texts.append(text);
        wait.heldMs.append(0);
    }
    show(name, wait);
}

void SessionWatch::end(const QString &name, Wait &wait, const char *again)
{
    if (wait.told == ToldNone)
        return;
    const qint64 now = m_now();
    wait.heldMs.last() += now - wait.shownAt;
    const int longest =
        int(std::max_element(wait.heldMs.cbegin(), wait.heldMs.cend()) - wait.heldMs.cbegin());
    const QString &text = wait.texts.at(longest);
    m_causes.endAgCause(name, again, now - wait.toldAt,
                        wait.told == ToldStalled ? stalledText(wait, text) : text);
    wait.told = ToldNone;
    wait.texts.clear();
    wait.heldMs.clear();
    show(name, wait);
}

void SessionWatch::show(const QString &name, const Wait &wait)
{
    if (wait.told == ToldNone)
        m_causes.showAgCause(name, QString(), 0);
    else
        m_causes.showAgCause(name, wait.texts.last(),
                             wait.told != ToldStalled ? 0
                             : wait.storedAt != kNever ? wait.storedAt
                                                       : wait.since);
}
