#include "measure/measurement_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "core/float_to_int.h"

namespace station {

namespace {

// Recorded points past these counts are thinned out.
constexpr std::int32_t kThinFrom1 = 500;
constexpr std::int32_t kThinFrom2 = 1000;
constexpr std::int32_t kThinFrom3 = 1500;
constexpr std::uint8_t kSkipOver500 = 2;
constexpr std::uint8_t kSkipOver1000 = 4;
constexpr std::uint8_t kSkipOver1500 = 20;
constexpr std::uint8_t kSkipWhileStopped = 10;

// Contact with the specimen: displacement beyond the initial position and a force that is
// more than noise.
constexpr std::int32_t kContactDisplacement = 300;
constexpr std::int32_t kContactForce = 64;

constexpr std::int32_t kLinearizedLimit = 32767;

// Unloaded: the press is not at the bottom of its travel and the force is small.
constexpr std::int32_t kUnloadedDisplacement = -30000;
constexpr std::int32_t kUnloadedForce = 1024;

// An index that always addresses a slot of a ring of n.
int validIndex(int index, int n) { return (index >= 0 && index < n) ? index : 0; }

int advance(int index, int n) { return index + 1 < n ? index + 1 : 0; }

template <std::size_t N>
std::int32_t sumOf(const std::array<std::int32_t, N>& ring) {
    return std::accumulate(ring.begin(), ring.end(), std::int32_t{0});
}

}  // namespace

void recordReplyInterval(MeasurementState& m, const DateTime& replyTime) {
    const int now = std::clamp(replyTime.millisecond, 0, 999);
    const int previous = std::min<int>(m.previousMillisecond, 999);
    const int interval = now >= previous ? now - previous : 1000 - previous + now;
    m.previousMillisecond = static_cast<std::uint16_t>(now);

    m.intervalIndex = validIndex(m.intervalIndex, MeasurementState::kWindow20);
    m.intervals[static_cast<std::size_t>(m.intervalIndex)] = static_cast<std::uint16_t>(interval);
    m.intervalIndex = advance(m.intervalIndex, MeasurementState::kWindow20);

    // Test time saturates instead of overflowing (after about 24 days of one run).
    const std::int64_t total = static_cast<std::int64_t>(m.testTimeMs) + interval;
    m.testTimeMs = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

void processMeasurement(StationState& st, Panel& panel, const Settings& settings, LoadChart& chart,
                        const std::function<void()>& testProgramStep) {
    MeasurementState& m = st.measure;
    const std::int32_t rawForce = readI16(m.measurement, meas::kForce);
    const std::int32_t displacementCode = readI16(m.measurement, meas::kDisplacement);

    // Initial position while the press returns.
    if (panel.btBack.down) {
        m.homeDisplacementCode = static_cast<std::int16_t>(displacementCode);
    }

    // Contact point, judged on the raw force.
    if (!m.deformationZeroSet && displacementCode - m.homeDisplacementCode > kContactDisplacement &&
        rawForce > kContactForce) {
        m.deformationZeroCode = displacementCode;
        m.deformationZeroSet = true;
    }

    // Deformation code, kept to 16 bits like the other codes; test time runs from contact.
    std::int32_t deformationCode = 0;
    if (m.deformationZeroSet) {
        deformationCode = static_cast<std::int16_t>(displacementCode - m.deformationZeroCode);
    } else {
        m.testTimeMs = 0;
    }
    m.deformationCode = deformationCode;

    // Force linearization of the active zone.
    std::int32_t forceCode = rawForce;
    const ForceCorrections corrections = activeForceCorrections(settings, st.zone.loadZone);
    if (corrections.enabled) {
        panel.lbLinEN.visible = true;
        forceCode = std::clamp(threePointLinearization(rawForce, corrections.c1, corrections.c2, corrections.c3),
                               -kLinearizedLimit, kLinearizedLimit);
    } else {
        panel.lbLinEN.visible = false;
    }
    m.forceCode = forceCode;

    // Windows of the three channels.
    const std::array<std::int32_t, 3> codes{forceCode, displacementCode, deformationCode};
    const auto i20 = static_cast<std::size_t>(validIndex(m.index20, MeasurementState::kWindow20));
    const auto i5 = static_cast<std::size_t>(validIndex(m.index5, MeasurementState::kWindow5));
    const auto iDiff = static_cast<std::size_t>(validIndex(m.indexDifferences, MeasurementState::kWindow20));
    for (std::size_t ch = 0; ch < codes.size(); ++ch) {
        m.window20[ch][i20] = codes[ch];
        m.window5[ch][i5] = codes[ch];
        m.differences[ch][iDiff] = codes[ch] - m.previousCodes[ch];
        m.previousCodes[ch] = codes[ch];
    }
    m.index20 = advance(static_cast<int>(i20), MeasurementState::kWindow20);
    m.index5 = advance(static_cast<int>(i5), MeasurementState::kWindow5);
    m.indexDifferences = advance(static_cast<int>(iDiff), MeasurementState::kWindow20);

    // Averages: integer means (truncated toward zero), then scaled.
    using C = MeasurementState;
    const double forceScale = st.zone.forceScale;
    const double displacementScale = st.zone.displacementScale;
    const auto slot = static_cast<std::size_t>(std::clamp(m.sampleCount, 0, SampleBuffer::kMaxCount));

    m.forceAvg20 = (sumOf(m.window20[C::kForce]) / C::kWindow20) * forceScale;
    const std::int32_t force5 = sumOf(m.window5[C::kForce]) / C::kWindow5;
    m.force = force5 * forceScale;
    bool forceMaxRose = false;
    if (force5 > m.forceMaxCode) {
        m.forceMaxCode = force5;
        m.forceMax = force5 * forceScale;
        forceMaxRose = true;
    }
    if (force5 > m.forcePeakCode) {
        m.forcePeakCode = force5;
    }
    m.samples.forceN[slot] = truncateToInt32(m.force * 1000.0);

    m.displacement = (sumOf(m.window20[C::kDisplacement]) / C::kWindow20) * displacementScale;
    m.deformationAvg20 = (sumOf(m.window20[C::kDeformation]) / C::kWindow20) * displacementScale;
    const std::int32_t deformation5 = sumOf(m.window5[C::kDeformation]) / C::kWindow5;
    m.deformation = deformation5 * displacementScale;
    if (forceMaxRose && deformation5 > m.deformationAtMaxCode) {
        m.deformationAtMaxCode = deformation5;
        m.deformationAtMax = deformation5 * displacementScale;
    }
    m.samples.deformationUm[slot] = truncateToInt32(m.deformation * 1000.0);
    m.samples.timeMs[slot] = m.testTimeMs;

    // Recording, thinned out as the run grows and while the drive is stopped.
    if (m.sampleSkip > 0) {
        --m.sampleSkip;
    }
    if (st.run.recordingEnabled && m.deformationZeroSet && m.sampleCount < SampleBuffer::kMaxCount &&
        m.sampleSkip == 0) {
        chart.addTestPoint(m.deformation, m.force, m.testTimeMs * 0.001);
        m.sampleCount = std::min(m.sampleCount + 1, SampleBuffer::kMaxCount);
        if (m.sampleCount > kThinFrom3) {
            m.sampleSkip = kSkipOver1500;
        } else if (m.sampleCount > kThinFrom2) {
            m.sampleSkip = kSkipOver1000;
        } else if (m.sampleCount > kThinFrom1) {
            m.sampleSkip = kSkipOver500;
        }
        if (panel.btStop.down) {
            m.sampleSkip = kSkipWhileStopped;
        }
    }

    // Rates: the change over the last 20 measurements over the time of the last 20 replies.
    // Before the intervals add up to a millisecond there is no time base: rates are 0.
    const std::int32_t windowMs = std::accumulate(m.intervals.begin(), m.intervals.end(), std::int32_t{0});
    if (windowMs > 0) {
        const double seconds = 0.001 * windowMs;
        m.forceRate = (sumOf(m.differences[C::kForce]) * forceScale) / seconds;
        m.displacementRate = (sumOf(m.differences[C::kDisplacement]) * displacementScale) / seconds;
        m.deformationRate = (sumOf(m.differences[C::kDeformation]) * displacementScale) / seconds;
    } else {
        m.forceRate = 0;
        m.displacementRate = 0;
        m.deformationRate = 0;
    }

    if (testProgramStep) {
        testProgramStep();
    }

    // The step may have broken the specimen or started the return, so both are read now.
    if (st.run.specimenBroken || panel.btBack.down) {
        st.link.unloadedFlag = displacementCode > kUnloadedDisplacement && forceCode < kUnloadedForce;
    }
}

namespace {

// The largest change per exchange that counts as real: 2 % of the full scale, four times
// what the fastest hand loading (a tenth of the force scale per second) adds in 50 ms.
constexpr std::int64_t kForceStepCodes = 524;          // of 26214 codes at full scale
constexpr std::int64_t kDeformationStepCodes = 1310;  // of 65535 codes at full scale

struct GuardedCode {
    std::int64_t code = 0;
    std::int64_t rise = 0;
};

GuardedCode guardedLatestCode(const MeasurementState& m, int channel, std::int64_t step) {
    // The last five codes of the channel, oldest first.
    const auto& ring = m.window5[static_cast<std::size_t>(channel)];
    const int next = validIndex(m.index5, MeasurementState::kWindow5);
    std::array<std::int64_t, MeasurementState::kWindow5> x{};
    for (int i = 0; i < MeasurementState::kWindow5; ++i) {
        x[static_cast<std::size_t>(i)] = ring[static_cast<std::size_t>((next + i) % MeasurementState::kWindow5)];
    }
    const auto at = [&](int i) { return x[static_cast<std::size_t>(i)]; };
    // A sample counts unless it rises implausibly fast above the sample before it and above
    // the one before that (then only the sample between may have been wild). A fall always
    // counts: a low value stops nothing, and a return or a break is followed at once.
    const auto counts = [&](int i) { return at(i) <= at(i - 1) + step || at(i) <= at(i - 2) + 2 * step; };
    const auto near = [&](int later, int earlier) { return std::abs(at(later) - at(earlier)) <= (later - earlier) * step; };
    constexpr int latest = MeasurementState::kWindow5 - 1;
    if (counts(latest)) {
        // The rise over one exchange, taken past a wild sample between.
        std::int64_t rise = 0;
        if (near(latest, latest - 1)) {
            rise = at(latest) - at(latest - 1);
        } else if (near(latest, latest - 2)) {
            rise = (at(latest) - at(latest - 2)) / 2;
        }
        return {at(latest), rise};
    }
    // The latest sample is wild: the value stays where it last counted, without a rise.
    return {counts(latest - 1) ? at(latest - 1) : at(latest - 2), 0};
}

GuardedValue scaled(const GuardedCode& guarded, double scale) {
    return {static_cast<double>(guarded.code) * scale, static_cast<double>(guarded.rise) * scale};
}

}  // namespace

GuardedValue guardedLatestForce(const StationState& st) {
    return scaled(guardedLatestCode(st.measure, MeasurementState::kForce, kForceStepCodes), st.zone.forceScale);
}

GuardedValue guardedLatestDeformation(const StationState& st) {
    return scaled(guardedLatestCode(st.measure, MeasurementState::kDeformation, kDeformationStepCodes),
                  st.zone.displacementScale);
}

void resetOnStartPressed(StationState& st) {
    MeasurementState& m = st.measure;
    m.sampleCount = 0;
    m.sampleSkip = 0;
    st.run.testSeconds = 0;
    m.forceMaxCode = 0;
    m.forcePeakCode = 0;
    m.deformationAtMaxCode = 0;
    // The maxima shown belong to the new run from its start, not from its contact.
    m.forceMax = 0;
    m.deformationAtMax = 0;
    m.deformationZeroSet = false;
    st.run.specimenBroken = false;
    st.run.testComplete = false;
}

void resetOnControllerRunning(StationState& st) {
    MeasurementState& m = st.measure;
    m.testTimeMs = 0;
    m.samples.clear();
    m.sampleCount = 1;  // entry 0 is the zero point, as the chart's first point
    m.sampleSkip = 0;
    m.forceMaxCode = 0;
    m.deformationAtMaxCode = 0;
    st.run.recordingEnabled = true;
    st.run.testComplete = false;
}

}  // namespace station
