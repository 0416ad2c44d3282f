/*
 * Builds a live audiogroup window from generated data and saves it as one picture. A fixed table
 * of three programme segments drives everything. loudness() turns the table into per-second
 * samples with seeded noise, and programmeFigures() runs those samples through
 * MarkersProgramCalculator for the running segment. draw() turns the same table into programme
 * bars and start/stop events. All times hang off kNewest, so the stored range, the loud passage
 * and the view's right edge stay in step.
 */
#include "AgViewPicture.h"

#include "PictureFolder.h"

#include <AgData.h>
#include <AgDataVector.h>
#include <AgEvent.h>
#include <KivUtils.h>
#include <MarkersProgramCalculator.h>
#include <PlotUIData.h>
#include <Program.h>
#include <QTAgView.h>

#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace AgViewPicture {

namespace {

// 2024-03-14 19:00:00 UTC: the newest stored sample.
constexpr qint64 kNewest = 1710442800000;
constexpr qint64 kMinute = 60000;
// Two hours of storage, starting 30 minutes before the first segment; segmentAt maps those earlier
// samples to the first segment.
constexpr qint64 kStoredFrom = kNewest - 120 * kMinute;
// One sample per second, so the full stored range from kStoredFrom to kNewest, both ends included,
// holds 7201 samples.
constexpr qint64 kSampleMs = 1000;
// Event words of the meter.
enum EventWord : qint64 { EventStart = 1, EventStop = 2 };

struct Segment
{
    qint64 programId;
    qint64 start;
    qint64 end;
    double shortTerm; // LU about the target
    double swing;     // how far the mix drifts
};

const std::vector<Segment> &segments()
{
    // Segments run back to back for 55, 3 and 42 minutes; the last ends 10 minutes after kNewest,
    // so it is still running at the newest sample and draw() gives it no stop event.
    static const std::vector<Segment> all = {
        {4711, kNewest - 90 * kMinute, kNewest - 35 * kMinute, -1.0, 2.0},
        {4712, kNewest - 35 * kMinute, kNewest - 32 * kMinute, 1.5, 0.5},
        {4713, kNewest - 32 * kMinute, kNewest + 10 * kMinute, 0.0, 1.5},
    };
    return all;
}

// Returns the first segment whose end lies after t, so a boundary instant belongs to the next
// segment (t = kNewest - 35 min gives 4712), earlier times go to the first segment and later ones
// to the last.
const Segment &segmentAt(qint64 t)
{
    for (const Segment &segment : segments()) {
        if (t < segment.end)
            return segment;
    }
    return segments().back();
}

// Noise that is the same at every build.
class Noise
{
public:
    double next()
    {
        // A 64-bit linear congruential step; the unsigned product wraps, which gives the modulo
        // 2^64 the step needs.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 53 bits, a double's full mantissa, and scales them into [0, 1), so the
        // result lies in [-0.5, 0.5).
        return double(m_state >> 11) / double(1ULL << 53) - 0.5;
    }

private:
    // Fixed seed: every new Noise replays the same sequence.
    std::uint64_t m_state = 0x4b49562d6775696dULL;
};

// Packs the UTC time of day as BCD into the high 32 bits: hours from bit 26, minutes from bit 19,
// seconds from bit 12, lower bits zero; 19:00:05 gives 0x19 << 26 | 0x05 << 12 there.
qint64 bcdTimecode(qint64 t)
{
    const QTime time = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).time();
    const auto bcd = [](int v) { return quint32(v / 10) << 4 | quint32(v % 10); };
    const quint32 high =
        bcd(time.hour()) << 26 | bcd(time.minute()) << 19 | bcd(time.second()) << 12;
    return qint64(quint64(high) << 32);
}

// Speech and music about the target, with a loud passage in the running programme: the
// stored samples from `from` to `to`, the same whichever part is asked for.
AgDataVector *loudness(qint64 from, qint64 to)
{
    auto *block = new AgDataVector(QStringLiteral("Program 1"), 0);
    Noise noise;
    double shortTerm = 0.0;
    double integrated = 0.0;
    double drift = 0.0;
    double quick = 0.0;
    qint64 programId = -1;
    int inProgramme = 0;
    const qint64 loudFrom = kNewest - 16 * kMinute;
    const qint64 loudTo = loudFrom + 40000;
    // Always starts at kStoredFrom, so the filters and programme averages carry the full history
    // however late `from` is; samples before `from` only advance the state.
    for (qint64 t = kStoredFrom; t <= to; t += kSampleMs) {
        const Segment &segment = segmentAt(t);
        // On a new programme the integrated value restarts at the segment's offset and its sample
        // count at zero.
        if (segment.programId != programId) {
            programId = segment.programId;
            integrated = segment.shortTerm;
            inProgramme = 0;
        }
        // A slow drift of the mix and the quick rise and fall of speech and music.
        drift = 0.98 * drift + 0.3 * noise.next();
        // drift is a slow leaky sum (kept at 0.98 per step) and quick a fast one (0.55), both fed
        // by the noise.
        quick = 0.55 * quick + 2.2 * noise.next();
        double momentary = segment.shortTerm + segment.swing * drift + quick;
        if (t >= loudFrom && t < loudTo)
            momentary += 6.5;
        // Short-term follows momentary with a smoothing factor of 0.25 per second.
        shortTerm += (momentary - shortTerm) * 0.25;
        ++inProgramme;
        // A running mean over the programme's first 600 samples (ten minutes), then an exponential
        // average with weight 1/600; the first sample sets integrated exactly to shortTerm.
        integrated += (shortTerm - integrated) / std::min(inProgramme, 600);
        if (t < from)
            continue;
        AgData sample(QStringLiteral("Program 1"));
        sample.setEmpty(false);
        sample.setTimestamp(t);
        sample.setTimecode(bcdTimecode(t));
        sample.setProgramId(programId);
        sample.setM400ms(momentary);
        sample.setMMax(momentary);
        sample.setS(shortTerm);
        sample.setSMax(shortTerm);
        sample.setI(integrated);
        // True peak sits about 7 below momentary, give or take 0.75 of noise.
        const double peak = momentary - 7.0 + 1.5 * noise.next();
        sample.setTP(peak);
        sample.setTPMax(peak);
        block->append(sample);
    }
    // The caller owns the returned block.
    return block;
}

AgConfig audiogroup()
{
    AgConfig config(QStringLiteral("Program 1"));
    config.setLoudnessUnit(QStringLiteral("LU"));
    config.setTargetLoudness(-23.0);
    config.setMainThresholdActiveState(true);
    return config;
}

// The running programme's figures, worked out as the window's own calculation does.
ProgramCalculationData programmeFigures(const AgConfig &config, const Segment &segment)
{
    // Samples from the running segment's start to kNewest, freed when this returns.
    std::unique_ptr<AgDataVector> samples(loudness(segment.start, kNewest));
    MarkersProgramCalculator calculator;
    calculator.setAgConfig(config);
    calculator.setInterval(segment.programId, segment.start, kNewest);
    calculator.addSamples(samples.get(), true);
    calculator.updateMomentaryMax(samples.get());
    calculator.updateShortTermMax(samples.get());
    calculator.updateTruePeakMax(samples.get());
    const ProgramCalculationData d = calculator.getCalculationData();
    // Rebuilds the calculator's figures with the programme's interval and BCD timecodes attached.
    return ProgramCalculationData(d.getMomentaryMax(), d.getShortTermMax(), d.getTruePeakMax(),
                                  d.getIntegrated(), d.getHistogramCounts(),
                                  d.getHistogramEnergies(), d.getHistogramMin(),
                                  d.getHistogramMax(), d.getHistogramStep(), segment.start, kNewest,
                                  bcdTimecode(segment.start), bcdTimecode(kNewest), kNewest + 1);
}

} // namespace

void draw(PictureFolder &folder)
{
    QTAgView window(kViewTypeAg, nullptr);
    window.initView();
    window.resize(1024, 722);
    window.show();

    InstrumentConfig meter(QStringLiteral("Studio A"));
    meter.setIpAdr(QStringLiteral("http://192.168.10.21"));
    const AgConfig config = audiogroup();
    std::vector<Program> programs;
    std::vector<AgEvent> events;
    for (const Segment &segment : segments()) {
        // The running segment is cut at kNewest so no bar reaches past the newest sample.
        const qint64 end = std::min(segment.end, kNewest);
        programs.emplace_back(0, segment.programId, segment.start, end);
        programs.back().setStartWord(EventStart);
        AgEvent start(bcdTimecode(segment.start), segment.start, segment.start, segment.programId,
                      EventStart, 0);
        start.setEmpty(false);
        events.push_back(start);
        // Only finished segments get a stop event; the running one has just its start.
        if (segment.end <= kNewest) {
            AgEvent stop(bcdTimecode(end), end, segment.start, segment.programId, EventStop, 0);
            stop.setEmpty(false);
            events.push_back(stop);
        }
    }
    const Segment &running = segments().back();
    Program current(0, running.programId, running.start, kNewest);
    current.setStartWord(EventStart);

    // Live: the right edge follows the newest sample two seconds behind.
    const ZoomLevel level = ZoomLevel50min;
    const qint64 span = zoomLevelToMs(level);
    const qint64 right = kNewest - 2000;
    // The view spans one zoom width ending two seconds before kNewest. Its samples start a minute
    // before the left edge, and the offset passed is the view's centre counted from the first
    // stored sample.
    const PlotUIData snapshot(true, false, false, false, -1, -1, level, PlotValueTP, PlotValueM,
                              PlotValueS, PlotValueI, right - span, span, kStoredFrom, kNewest,
                              right - span / 2 - kStoredFrom,
                              loudness(right - span - 60000, kNewest), true, meter, config, current,
                              programmeFigures(config, running), events, programs, false);
    window.onUpdateUi(snapshot);
    folder.save(&window, QStringLiteral("audiogroup-window"));
}

} // namespace AgViewPicture
