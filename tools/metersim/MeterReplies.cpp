// The simulator's replies: the XML body of each answer, with the faults a test asks for.
#include "MeterProtocol.h"
#include "MeterSimulator.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QXmlStreamWriter>

#include <algorithm>

using namespace MeterProtocol;

namespace {

// Maps a status code to the text sent beside it; any code outside the listed ones, such as an
// injected value, reads "Error".
QString statusText(int code)
{
    switch (code) {
    case MeterSimulator::StatusOk: return QStringLiteral("OK");
    case MeterSimulator::StatusConfigChanged: return QStringLiteral("Configuration changed");
    case MeterSimulator::StatusBadRequest: return QStringLiteral("Bad request");
    case MeterSimulator::StatusWrongPassword: return QStringLiteral("Wrong password");
    case MeterSimulator::StatusSessionHeld: return QStringLiteral("Session held by another client");
    case MeterSimulator::StatusSessionUnknown: return QStringLiteral("Unknown session");
    case MeterSimulator::StatusSessionReset: return QStringLiteral("Session reset");
    default: return QStringLiteral("Error");
    }
}

// Latin-1 holds only the first 256 characters: every other one is written as a character
// reference, which a reader decodes whatever the reply's encoding.
QByteArray toLatin1WithReferences(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Walking UCS-4 code points means a character beyond the 16-bit range becomes one reference
    // rather than two for its surrogate halves; for example, the euro sign U+20AC becomes
    // "&#8364;", while é (0xE9) stays a single raw Latin-1 byte.
    for (const uint c : text.toUcs4()) {
        if (c < 0x100)
            out.append(char(c));
        else
            out.append("&#").append(QByteArray::number(c)).append(';');
    }
    return out;
}

} // namespace

// Parses the request, then builds the reply with no injected code (-1), so the status follows from
// the request and the simulator's state alone; the faults still shape the body.
QByteArray MeterSimulator::replyBody(Request &request, const QList<Fault> &faults)
{
    parseRequest(request);
    return buildReply(request, faults, -1);
}

// Sample selection when the meter's clock has jumped: the kept window is cut into stretches, each
// with its own stamp offset, so the stamps the client sees jump while the measured time runs on
// evenly.
QVector<MeterSample> MeterSimulator::steppedSamples(const MeterAudioGroup &g, qint64 lastStamp,
                                                    qint64 windowStart, qint64 nowMs,
                                                    qint64 &available) const
{
    constexpr qint64 kInterval = MeterSignal::kSampleIntervalMs;
    // Stretches of the clock (measured from, to, stamp offset) over the samples kept.
    struct Stretch
    {
        qint64 from, to, offset;
    };
    // Each step closes the stretch before it and sets the offset for what follows; steps at or
    // before windowStart only set the offset. Example: windowStart 0, one step at 1000 with offset
    // 500, now 3000 gives {0, 1000, 0} and {1000, 3000, 500}.
    QVector<Stretch> stretches;
    qint64 from = windowStart;
    qint64 offset = 0;
    for (const ClockStep &step : m_clockSteps) {
        if (step.fromMs > from)
            stretches.append({from, std::min(step.fromMs, nowMs), offset});
        from = std::max(from, step.fromMs);
        offset = step.offsetMs;
    }
    // A step later than nowMs has already cut the previous stretch at nowMs, and leaves from
    // beyond nowMs, so no further stretch is added.
    if (nowMs > from)
        stretches.append({from, nowMs, offset});
    // The client holds the sample stamped lastStamp: what was measured after it is
    // available. Without such a sample, everything kept is.
    qint64 cursor = windowStart;
    // Newest stretch first: lastStamp is turned back into measured time with each stretch's offset
    // and only counts if it lands on the sample grid inside that stretch. With the stretches
    // above, lastStamp 1700 gives measured 1200 in the second stretch, provided 1200 is a multiple
    // of the interval.
    for (int i = stretches.size() - 1; i >= 0; --i) {
        const qint64 measured = lastStamp - stretches[i].offset;
        if (measured % kInterval == 0 && measured > stretches[i].from &&
            measured <= stretches[i].to) {
            cursor = measured;
            break;
        }
    }
    // available counts everything measured after the cursor over all stretches, even when the cap
    // below cuts what is sent.
    available = 0;
    QVector<MeterSample> out;
    for (const Stretch &s : qAsConst(stretches)) {
        const qint64 after = std::max(s.from, cursor);
        if (after >= s.to)
            continue;
        available += MeterSignal::countBetween(after, s.to);
        // Only samples stamped after the client's newest are sent, unless all measured are.
        const qint64 sendAfter = m_sendAllMeasured ? after : std::max(after, lastStamp - s.offset);
        for (MeterSample sample : MeterSignal::samples(g, sendAfter, s.to, m_boosts)) {
            // The break ends only this stretch, but once the cap is reached every later stretch
            // also breaks at once, while available keeps counting.
            if (m_maxSamples > 0 && out.size() >= m_maxSamples)
                break;
            // Stamps are shifted into the stretch's clock, and the timecode is recomputed from the
            // shifted stamp so the two agree.
            sample.timestamp += s.offset;
            sample.timecode = MeterSignal::timecodeOf(sample.timestamp);
            out.append(sample);
        }
    }
    return out;
}

// Under m_lock: the status code of the reply to r; a login that succeeds opens a session.
int MeterSimulator::replyCode(const Request &r, int injectedCode)
{
    // The order of the checks decides the code: a malformed request beats an injected code, and an
    // injected code beats every path's own checks. A path other than the three known ones is
    // answered OK.
    int code = StatusOk;
    if (!r.wellFormed) {
        code = StatusBadRequest;
    } else if (injectedCode >= 0) {
        code = injectedCode;
    } else if (r.path == kLoginPath) {
        if (r.password != m_password) {
            code = StatusWrongPassword;
        } else if (m_session.isEmpty() || m_sessionOwner == r.peer ||
                   (r.hijack && r.hasHijackId && r.hijackId == m_session)) {
            // Each successful login issues a new id, for example the third login gives "3-" and
            // eight hex digits, so an id the client held before becomes unknown to getData.
            m_session = QStringLiteral("%1-%2")
                            .arg(++m_sessionCounter)
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            m_sessionOwner = r.peer;
        } else {
            code = StatusSessionHeld;
        }
    } else if (r.path == kConfigPath) {
        if (r.password != m_password)
            code = StatusWrongPassword;
    } else if (r.path == kDataPath) {
        // A session that exists but has no owner is reported as held rather than unknown; a
        // matching session with a stale confid gets ConfigChanged.
        if (m_session.isEmpty() || r.session != m_session)
            code = (!m_session.isEmpty() && m_sessionOwner.isEmpty()) ? StatusSessionHeld
                                                                      : StatusSessionUnknown;
        else if (r.confid != m_confid)
            code = StatusConfigChanged;
    }
    return code;
}

// Under m_lock.
void MeterSimulator::writeConfiguration(QXmlStreamWriter &xml) const
{
    // One DataSource element per configured group, in m_groups order; all numeric values go
    // through number() with two decimals.
    xml.writeStartElement(QStringLiteral("LoudnessMeasurement"));
    xml.writeTextElement(QStringLiteral("Name"), m_name);
    xml.writeTextElement(QStringLiteral("Manufacturer"), m_manufacturer);
    xml.writeTextElement(QStringLiteral("ModelNumber"), m_model);
    xml.writeTextElement(QStringLiteral("HardwareID"), m_hardwareId);
    xml.writeTextElement(QStringLiteral("SerialNumber"), m_serial);
    xml.writeTextElement(QStringLiteral("SoftwareVersion"), m_softwareVersion);
    xml.writeTextElement(QStringLiteral("PresetName"), m_presetName);
    xml.writeTextElement(QStringLiteral("TimeReference"), m_timeReference);
    for (const MeterAudioGroup &g : qAsConst(m_groups)) {
        xml.writeStartElement(QStringLiteral("DataSource"));
        xml.writeTextElement(QStringLiteral("SourceName"), g.name);
        xml.writeTextElement(QStringLiteral("AudioMode"), g.audioMode);
        xml.writeTextElement(QStringLiteral("Domain"), g.domain);
        xml.writeTextElement(QStringLiteral("LoudnessMode"), g.loudnessMode);
        xml.writeTextElement(QStringLiteral("LoudnessUnit"), g.loudnessUnit);
        xml.writeTextElement(QStringLiteral("LoudnessMinDb"), number(g.loudnessMinDb));
        xml.writeTextElement(QStringLiteral("LoudnessMaxDb"), number(g.loudnessMaxDb));
        xml.writeTextElement(QStringLiteral("TargetLoudness"), number(g.targetLoudness));
        xml.writeTextElement(QStringLiteral("RefTPMax"), number(g.refTPMax));
        xml.writeTextElement(QStringLiteral("ThresholdMinTP"), number(g.thresholdMinTP));
        xml.writeTextElement(QStringLiteral("ThresholdMaxTP"), number(g.thresholdMaxTP));
        xml.writeTextElement(QStringLiteral("ThresholdMinMomentary"),
                             number(g.thresholdMinMomentary));
        xml.writeTextElement(QStringLiteral("ThresholdMaxMomentary"),
                             number(g.thresholdMaxMomentary));
        xml.writeTextElement(QStringLiteral("ThresholdMinShort"), number(g.thresholdMinShort));
        xml.writeTextElement(QStringLiteral("ThresholdMaxShort"), number(g.thresholdMaxShort));
        xml.writeTextElement(QStringLiteral("ThresholdMinIntegrated"),
                             number(g.thresholdMinIntegrated));
        xml.writeTextElement(QStringLiteral("ThresholdMinIntegratedSecondary"),
                             number(g.thresholdMinIntegratedSecondary));
        xml.writeTextElement(QStringLiteral("ThresholdMaxIntegrated"),
                             number(g.thresholdMaxIntegrated));
        xml.writeTextElement(QStringLiteral("ThresholdMaxIntegratedSecondary"),
                             number(g.thresholdMaxIntegratedSecondary));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Under m_lock.
void MeterSimulator::writeDataLists(QXmlStreamWriter &xml, Request &r, const QList<Fault> &faults,
                                    qint64 nowMs) const
{
    // The NaN fault writes "inf" for TP and "nan" for M400ms in every sample; the other values
    // stay real.
    const bool nanValues = faults.contains(FaultNanValues);
    // Nothing measured before now minus m_historyMs is counted or sent.
    const qint64 windowStart = nowMs - m_historyMs;
    auto writeList = [&](const MeterAudioGroup &g, qint64 after) {
        qint64 available = 0;
        QVector<MeterSample> samples;
        // Without clock steps, the request's timestamp is clamped to the window. When more than
        // m_maxSamples are available, until moves to after's grid slot plus m_maxSamples
        // intervals. With interval I, after = 10·I + 30 and a cap of 5, the result is until =
        // 15·I.
        if (m_clockSteps.isEmpty()) {
            after = std::max(after, windowStart);
            available = MeterSignal::countBetween(after, nowMs);
            qint64 until = nowMs;
            if (m_maxSamples > 0 && available > m_maxSamples)
                until = (after / MeterSignal::kSampleIntervalMs + m_maxSamples) *
                        MeterSignal::kSampleIntervalMs;
            samples = MeterSignal::samples(g, after, until, m_boosts);
        } else {
            samples = steppedSamples(g, after, windowStart, nowMs, available);
        }
        xml.writeStartElement(QStringLiteral("AGDataList"));
        xml.writeTextElement(QStringLiteral("Name"), g.name);
        xml.writeTextElement(QStringLiteral("numAvail"), QString::number(available));
        // The future sample is a copy of the last group's newest sample, stamped
        // m_futureAheadSeconds past now with its timecode unchanged; it counts in samplesSent but
        // not in numAvail.
        if (faults.contains(FaultFutureSample) && g.name == m_groups.last().name &&
            !samples.isEmpty()) {
            MeterSample ahead = samples.last();
            ahead.timestamp = nowMs + m_futureAheadSeconds * 1000;
            samples.append(ahead);
        }
        r.samplesSent += samples.size();
        for (const MeterSample &s : qAsConst(samples)) {
            xml.writeStartElement(QStringLiteral("AGData"));
            xml.writeTextElement(QStringLiteral("tmCode"), QString::number(s.timecode));
            xml.writeTextElement(QStringLiteral("tmStamp"), QString::number(s.timestamp));
            xml.writeTextElement(QStringLiteral("pgmid"), QString::number(s.programId));
            xml.writeTextElement(QStringLiteral("TP"),
                                 nanValues ? QStringLiteral("inf") : number(s.TP));
            xml.writeTextElement(QStringLiteral("TPMax"), number(s.TPMax));
            xml.writeTextElement(QStringLiteral("M100ms"), number(s.M100ms));
            xml.writeTextElement(QStringLiteral("M400ms"),
                                 nanValues ? QStringLiteral("nan") : number(s.M400ms));
            xml.writeTextElement(QStringLiteral("MMax"), number(s.MMax));
            xml.writeTextElement(QStringLiteral("S"), number(s.S));
            xml.writeTextElement(QStringLiteral("SMax"), number(s.SMax));
            xml.writeTextElement(QStringLiteral("I"), number(s.I));
            xml.writeTextElement(QStringLiteral("LRA"), number(s.LRA));
            xml.writeTextElement(QStringLiteral("SPL"), number(s.SPL));
            xml.writeTextElement(QStringLiteral("Flags"), QString::number(s.flags));
            xml.writeTextElement(QStringLiteral("EventList"), QString::number(s.events));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };
    // Lists follow the keys the request named, in its iteration order. A named group that is not
    // configured gets no list, and neither does a configured group the request did not name.
    const bool leaveOutLast = faults.contains(FaultMissingAudioGroup);
    for (auto it = r.lastTimestamps.cbegin(); it != r.lastTimestamps.cend(); ++it) {
        for (const MeterAudioGroup &g : qAsConst(m_groups)) {
            if (g.name == it.key() && !(leaveOutLast && g.name == m_groups.last().name))
                writeList(g, it.value().toLongLong());
        }
    }
    // The unknown-group list is added whatever the request named, and starts one second before
    // now.
    if (faults.contains(FaultUnknownAudioGroup))
        writeList(MeterAudioGroup(kUnknownAudioGroupName), nowMs - 1000);
}

QByteArray MeterSimulator::buildReply(Request &r, const QList<Fault> &faults, int injectedCode)
{
    // The lock covers every read of session, configuration and group state while the XML is built.
    QMutexLocker lock(&m_lock);
    // An installed m_clock replaces wall time, so tests can fix nowMs.
    const qint64 nowMs = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    const int code = replyCode(r, injectedCode);
    // The code actually answered is stored in the request for the caller to inspect.
    r.answeredCode = code;

    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartElement(QStringLiteral("response"));
    xml.writeTextElement(QStringLiteral("version"), QStringLiteral("0.1"));
    xml.writeTextElement(QStringLiteral("reqid"), r.reqid);
    xml.writeStartElement(QStringLiteral("status"));
    xml.writeTextElement(QStringLiteral("code"), QString::number(code));
    xml.writeTextElement(QStringLiteral("text"), statusText(code));
    xml.writeEndElement();
    // confid goes into every reply, error replies included.
    xml.writeTextElement(QStringLiteral("confid"), m_confid);

    // A login turned away as held still receives the current session id, which is the value the
    // hijack branch of replyCode compares hijackId against.
    if (r.path == kLoginPath && (code == StatusOk || code == StatusSessionHeld) &&
        !m_session.isEmpty())
        xml.writeTextElement(QStringLiteral("session"), m_session);

    if (r.path == kConfigPath && code == StatusOk)
        writeConfiguration(xml);
    if (r.path == kDataPath && code == StatusOk)
        writeDataLists(xml, r, faults, nowMs);
    xml.writeEndElement();
    // The encoding depends on m_latin1, so it is chosen before the lock is released.
    QByteArray out = m_latin1 ? toLatin1WithReferences(text) : text.toUtf8();
    // From here on, only the local bytes are changed, so the faults below need no lock.
    lock.unlock();

    // The final "</response>" (11 bytes) is swapped for "</status>", leaving the document's tags
    // unbalanced.
    if (faults.contains(FaultMalformedXml)) {
        const int end = out.lastIndexOf("</response>");
        out.replace(end, 11, "</status>");
    }
    // When both faults are asked for, the byte order mark version wins and only one declaration is
    // written.
    if (faults.contains(FaultByteOrderMark))
        out.prepend("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    else if (faults.contains(FaultOwnDeclaration))
        out.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    return out;
}
