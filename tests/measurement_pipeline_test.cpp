/*
 * Tests processMeasurement, the step run for each controller reply. It turns a reply's force and
 * displacement codes into a linearized force, a deformation measured from first contact, 5- and
 * 20-reply means, rates, maxima, sample entries, chart points and the unloaded flag. The fixture's
 * reply() plays one reply: it advances a millisecond clock modulo 1000, records the interval with
 * recordReplyInterval, writes the two codes into the measurement bytes and then calls
 * processMeasurement. Other tests check which fields resetOnStartPressed and
 * resetOnControllerRunning clear, and a seeded fuzz test drives random bytes through the whole
 * path.
 */
#include "measure/measurement_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace station;

namespace {

class Pipeline : public ::testing::Test {
protected:
    // The state is replaced by restart(); panel, settings and chart persist across a test.
    StationState st;
    Panel panel;  // every control up
    Settings settings;
    LoadChart chart;
    // Test-step callback given to processMeasurement.
    // TestStepRunsOnceAfterRecordingAndBeforeUnloadedFlag shows it is called once per reply, after
    // recording.
    std::function<void()> step;
    // Millisecond-of-second of the last reply, kept in 0..999 like DateTime::millisecond.
    int clockMs = 0;

    // One measurement reply stepMs after the previous one.
    void reply(std::int32_t force, std::int32_t displacement, int stepMs = 50) {
        clockMs = (clockMs + stepMs) % 1000;
        DateTime t;
        t.millisecond = clockMs;
        st.measure.lastReplyTime = t;
        recordReplyInterval(st.measure, t);
        writeI16(st.measure.measurement, meas::kForce, force);
        writeI16(st.measure.measurement, meas::kDisplacement, displacement);
        processMeasurement(st, panel, settings, chart, step);
    }

    // The scales live in st.zone, so tests set forceScale and displacementScale again after a
    // restart.
    void restart() {
        st = StationState{};
        clockMs = 0;
    }

    // The press touches the specimen at displacement 301 (initial position 0).
    void contact() { reply(65, 301); }

    // Recording as after the controller's first running report, in contact: the chart
    // starts from its zero point, as the display tick's run-start reset leaves it.
    void startRecording() {
        // Contact comes first so the deformation zero is at 301. The two resets then leave
        // sampleCount at 1 and the chart with only its zero point, which
        // RecordedPointsThinOutAsTheRunGrows asserts.
        contact();
        chart.runStartReset(st.zone.forceFullScale);
        resetOnControllerRunning(st);
    }

    // The derived codes the pipeline keeps beside the measurement.
    std::int32_t linearizedForce() const { return st.measure.forceCode; }
    // Read back as int16, so a deformation that wrapped past 16 bits compares as a signed value.
    std::int32_t deformationCode() const { return static_cast<std::int16_t>(st.measure.deformationCode); }
};

TEST(ReplyIntervals, GapModuloOneSecond) {
    struct Case {
        int previous, now, interval;
    };
    // Each interval is (now - previous) modulo 1000: 980 to 20 gives 40, and 20 to 19 gives 999
    // rather than -1.
    const Case cases[] = {{980, 20, 40}, {100, 150, 50}, {500, 500, 0}, {999, 0, 1}, {0, 999, 999}, {20, 19, 999}};
    for (const Case& c : cases) {
        MeasurementState m;
        m.previousMillisecond = static_cast<std::uint16_t>(c.previous);
        m.intervalIndex = 19;
        m.testTimeMs = 1000;
        DateTime t;
        t.millisecond = c.now;
        recordReplyInterval(m, t);
        EXPECT_EQ(m.intervals[19], c.interval) << c.previous << " -> " << c.now;
        // Index 19 wraps to 0, so the intervals form a ring of 20 entries.
        EXPECT_EQ(m.intervalIndex, 0);
        EXPECT_EQ(m.previousMillisecond, c.now);
        EXPECT_EQ(m.testTimeMs, 1000 + c.interval);
    }
}

TEST_F(Pipeline, DeformationZeroAtFirstContactJudgedOnRawForce) {
    // Raw 65 is linearized to 62 by these corrections: contact still counts.
    settings.forceLinEnable = true;
    settings.flin10 = 100;
    settings.flin50 = 200;
    settings.flin100 = 300;
    // With Return down, this reply sets the initial position to displacement 1000.
    panel.btBack.down = true;
    reply(0, 1000);  // initial position 1000
    panel.btBack.down = false;
    st.run.recordingEnabled = true;
    st.measure.sampleCount = 1;

    reply(5000, 1300);  // 300 above the initial position: not yet
    reply(64, 1400);    // force not above 64
    EXPECT_FALSE(st.measure.deformationZeroSet);
    // No test time builds up before contact, whatever the force.
    EXPECT_EQ(st.measure.testTimeMs, 0);
    EXPECT_EQ(st.measure.deformation, 0.0);
    EXPECT_EQ(deformationCode(), 0);
    EXPECT_EQ(st.measure.sampleCount, 1) << "no points before contact";

    // The raw force 65 counts as contact even though it is stored as 62. The zero is set at 1301,
    // the first point is recorded and time starts with this reply's 50 ms.
    reply(65, 1301);
    EXPECT_TRUE(st.measure.deformationZeroSet);
    EXPECT_EQ(st.measure.deformationZeroCode, 1301);
    EXPECT_EQ(linearizedForce(), 62);
    EXPECT_EQ(deformationCode(), 0);
    EXPECT_EQ(st.measure.sampleCount, 2);
    EXPECT_EQ(st.measure.testTimeMs, 50) << "the contact reply's own interval counts";

    // Deformation is displacement minus the zero code: 1401 - 1301 = 100.
    reply(5000, 1401);
    EXPECT_EQ(deformationCode(), 100);
    EXPECT_EQ(st.measure.testTimeMs, 100);
    reply(5000, 900);  // below the contact point: the zero stays
    EXPECT_EQ(st.measure.deformationZeroCode, 1301);
    // The zero is kept once set, so going below the contact point gives a negative deformation:
    // 900 - 1301 = -401.
    EXPECT_EQ(deformationCode(), -401);
}

TEST_F(Pipeline, DeformationCodeKeptTo16Bits) {
    panel.btBack.down = true;
    reply(0, -32768);
    panel.btBack.down = false;
    // Contact: force 100 is above 64 and -32000 is 768 above the initial -32768.
    reply(100, -32000);  // contact
    reply(100, 32000);   // 64000 codes of travel wrap around
    EXPECT_EQ(deformationCode(), static_cast<std::int16_t>(64000));
    // 32000 - (-32000) = 64000 does not fit in 16 bits and wraps to 64000 - 65536 = -1536.
    EXPECT_EQ(st.measure.previousCodes[MeasurementState::kDeformation], -1536);
}

TEST_F(Pipeline, LinearizationOfTheActiveZone) {
    settings.flin10 = 100;
    settings.flin50 = 200;
    settings.flin100 = 300;
    settings.z2Flin10 = -10;
    settings.z2Flin50 = -20;
    settings.z2Flin100 = -300;
    struct Case {
        int zone;
        bool zone1On, zone2On;
        std::int32_t raw, stored;
        bool labelShown;
    };
    // Only the correction of the active zone is applied: the zone 1 flag does nothing in zone 2,
    // and the zone 2 flag does nothing in zone 1. Corrected results are limited to ±32767, while
    // an uncorrected -32768 is stored as it came.
    const Case cases[] = {
        {1, true, false, 2722, 2622, true},
        {1, false, true, 2722, 2722, false},
        {2, false, true, 26214 - 300, 26214, true},
        {2, true, false, 2722, 2722, false},
        {2, false, true, 32767, 32767, true},   // 33067 limited
        {1, true, false, -32768, -32767, true},  // passes the correction, then limited
        {1, false, false, -32768, -32768, false},
    };
    for (const Case& c : cases) {
        st.zone.loadZone = c.zone;
        settings.forceLinEnable = c.zone1On;
        settings.z2ForceLinEnable = c.zone2On;
        // The label is set to the opposite of the expected value before each reply, which proves
        // the pipeline sets it. It is shown exactly when the active zone's correction is on.
        panel.lbLinEN.visible = !c.labelShown;
        reply(c.raw, 0);
        EXPECT_EQ(linearizedForce(), c.stored) << "zone " << c.zone << ", raw " << c.raw;
        // The reply's bytes stay as the controller sent them.
        EXPECT_EQ(readI16(st.measure.measurement, meas::kForce), static_cast<std::int16_t>(c.raw));
        EXPECT_EQ(readI16(st.measure.measurement, meas::kDeformation), 0);
        EXPECT_EQ(st.measure.previousCodes[MeasurementState::kForce], c.stored);
        EXPECT_EQ(panel.lbLinEN.visible, c.labelShown);
    }
}

TEST_F(Pipeline, DegenerateCorrectionsLeaveForceUnchanged) {
    settings.forceLinEnable = true;
    settings.flin10 = -2622;
    // The set includes 2622 itself, and every code comes back unchanged with a finite scaled
    // force.
    for (const std::int32_t raw : {100, 2622, 13107, 30000}) {
        reply(raw, 0);
        EXPECT_EQ(linearizedForce(), raw);
        EXPECT_TRUE(std::isfinite(st.measure.force));
    }
}

TEST_F(Pipeline, AveragesAreIntegerMeansThenScaled) {
    st.zone.forceScale = 0.5;
    st.zone.displacementScale = 0.25;
    // Means truncate toward zero: -4 / 5 is 0, not -1.
    for (const std::int32_t f : {-1, -1, -1, -1, 0}) {
        // The first four replies put -1, -1, -1, -1 in the 5-reply window, and the fifth brings
        // the sum to -4.
        reply(f, 0);
    }
    EXPECT_EQ(st.measure.force, 0.0);
    EXPECT_EQ(st.measure.forceAvg20, 0.0);
    reply(-3, 0);  // the 5-window now sums to -6
    EXPECT_EQ(st.measure.force, -0.5);
    // Sample entries hold force × 1000: -0.5 becomes -500.
    EXPECT_EQ(st.measure.samples.forceN[0], -500);

    // Twenty samples of the 20-window against the last five of the 5-window.
    restart();
    st.zone.forceScale = 0.5;
    st.zone.displacementScale = 0.25;
    for (int i = 1; i <= 20; ++i) {
        // Force codes 10..200 and displacement codes 5..81. All twenty replies fill the 20-reply
        // window; the 5-reply window holds only the last five.
        reply(i * 10, i * 4 + 1);
    }
    EXPECT_EQ(st.measure.forceAvg20, (2100 / 20) * 0.5);   // mean 105
    EXPECT_EQ(st.measure.force, (900 / 5) * 0.5);          // 160..200
    // Displacement is shown from the 20-reply mean: the codes sum to 4 × 210 + 20 = 860.
    EXPECT_EQ(st.measure.displacement, (860 / 20) * 0.25);  // 43, truncated from 43.0
    // 90 from the 5-reply mean, times 1000.
    EXPECT_EQ(st.measure.samples.forceN[0], 90000);

    // Deformation from contact at displacement 301: 20 values 0, 3, ..., 57.
    restart();
    st.zone.displacementScale = 0.001;
    // Force 100 and displacement 301 make the first reply the contact, so all twenty replies count
    // toward test time.
    for (int i = 0; i < 20; ++i) {
        reply(100, 301 + 3 * i);
    }
    // 570 / 20 is 28.5, truncated to 28.
    EXPECT_DOUBLE_EQ(st.measure.deformationAvg20, (570 / 20) * 0.001);  // 28
    EXPECT_DOUBLE_EQ(st.measure.deformation, (255 / 5) * 0.001);        // 45..57
    // Nothing is recorded here, so sampleCount stays 0, and entry 0 holds the current deformation
    // in thousandths (51) and the current test time.
    EXPECT_EQ(st.measure.samples.deformationUm[0], 51);
    EXPECT_EQ(st.measure.samples.timeMs[0], st.measure.testTimeMs);
    EXPECT_EQ(st.measure.testTimeMs, 20 * 50);
}

TEST_F(Pipeline, SampleEntriesTruncateTowardZero) {
    // 250 kN over 26214 codes: one code is 9.54 N.
    for (int i = 0; i < 5; ++i) {
        // Five equal replies fill the 5-reply window, so the mean is exactly one code: -9.54 N,
        // truncated to -9.
        reply(-1, 0);
    }
    EXPECT_EQ(st.measure.samples.forceN[0], -9);
    for (int i = 0; i < 5; ++i) {
        reply(1, 0);
    }
    EXPECT_EQ(st.measure.samples.forceN[0], 9);
}

TEST_F(Pipeline, ForceMaxFollowsFiveSampleMeanAndDeformationAtMaxFollowsIt) {
    startRecording();
    const double scale = st.zone.forceScale;
    for (int i = 0; i < 4; ++i) {
        reply(0, 301);
    }
    // The contact reply's 65 has already left the window, which now holds 0, 0, 0, 0, 5000.
    // Deformations are 0 except 311 - 301 = 10, so their mean is 10 / 5 = 2.
    reply(5000, 311);  // one spike: the 5-sample mean is 1000
    EXPECT_EQ(st.measure.forceMaxCode, 1000);
    EXPECT_DOUBLE_EQ(st.measure.forceMax, 1000 * scale);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 2);  // deformations 0,0,0,0,10

    // Deformation grows while force falls: the deformation at maximum stays.
    for (int i = 0; i < 5; ++i) {
        // The force mean falls below 1000, so neither the maximum nor the deformation at maximum
        // changes.
        reply(0, 400 + i * 100);
    }
    EXPECT_EQ(st.measure.forceMaxCode, 1000);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 2);

    // A new force maximum carries the deformation of its measurement.
    for (int i = 0; i < 5; ++i) {
        // As the mean passes 1000 on the third of these replies, the deformation mean has already
        // climbed toward 1000 and reaches 1300 - 300 = 1000 on the fifth.
        reply(2000, 1301);
    }
    EXPECT_EQ(st.measure.forceMaxCode, 2000);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 1000);
    EXPECT_DOUBLE_EQ(st.measure.deformationAtMax, 1000 * st.zone.displacementScale);

    // A new force maximum at a smaller deformation keeps the larger one.
    for (int i = 0; i < 5; ++i) {
        // Here deformationAtMaxCode is updated only with a new force maximum, and even then is not
        // lowered.
        reply(3000, 311);
    }
    EXPECT_EQ(st.measure.forceMaxCode, 3000);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 1000);

    // The peak code is kept apart and may be reset on its own.
    EXPECT_EQ(st.measure.forcePeakCode, 3000);
    st.measure.forcePeakCode = 0;
    // After a reset the peak is recomputed from the current mean, independently of forceMaxCode.
    reply(3000, 311);
    EXPECT_EQ(st.measure.forcePeakCode, 3000);
}

TEST_F(Pipeline, RatesOverTheLastTwentyReplies) {
    st.zone.forceScale = 0.01;
    st.zone.displacementScale = 0.001;
    // Force +10, displacement +20 codes per reply, replies 50 ms apart: after 21 replies
    // the windows hold 20 differences over 1000 ms.
    panel.btBack.down = true;
    reply(0, 0);
    panel.btBack.down = false;
    for (int i = 1; i <= 21; ++i) {
        reply(100 + 10 * i, 301 + 20 * i);
    }
    // 200 codes of force change per second × 0.01 = 2.0.
    EXPECT_DOUBLE_EQ(st.measure.forceRate, 200 * 0.01 / 1.0);
    EXPECT_DOUBLE_EQ(st.measure.displacementRate, 400 * 0.001 / 1.0);
    EXPECT_DOUBLE_EQ(st.measure.deformationRate, 400 * 0.001 / 1.0);

    // Forty replies 25 ms apart: the same change takes half the time.
    for (int i = 22; i <= 61; ++i) {
        // Forty replies replace the whole window with 25 ms gaps, so twenty differences span 500
        // ms.
        reply(100 + 10 * i, 301 + 20 * i, 25);
    }
    EXPECT_DOUBLE_EQ(st.measure.forceRate, 200 * 0.01 / 0.5);
}

TEST_F(Pipeline, RatesAreZeroWithoutATimeBase) {
    for (int i = 0; i < 10; ++i) {
        // A step of 0 keeps the clock where it is, so every interval is 0. With no time base the
        // rates are reported as 0 instead of being divided by zero.
        reply(1000 * i, 500 * i, 0);  // all within one millisecond
        EXPECT_EQ(st.measure.forceRate, 0.0);
        EXPECT_EQ(st.measure.displacementRate, 0.0);
        EXPECT_EQ(st.measure.deformationRate, 0.0);
    }
    // A single 1 ms gap is enough for a positive, finite rate.
    reply(10000, 5000, 1);
    EXPECT_GT(st.measure.forceRate, 0.0);
    EXPECT_TRUE(std::isfinite(st.measure.forceRate));
}

TEST_F(Pipeline, RecordedPointsThinOutAsTheRunGrows) {
    startRecording();
    ASSERT_EQ(st.measure.sampleCount, 1);
    ASSERT_EQ(chart.forceDeformation.points.size(), 1u);  // the zero point

    // Gap in replies before the next point, by the count reached when a point is recorded.
    auto expectedGap = [](std::int32_t count) { return count > 1500 ? 20 : count > 1000 ? 4 : count > 500 ? 2 : 1; };
    std::int32_t count = st.measure.sampleCount;
    int sinceLast = 0;
    int checkedGaps = 0;
    while (st.measure.sampleCount < 1600) {
        // Force and displacement change with every reply, so recording never stalls for lack of a
        // new value.
        reply(1000 + st.measure.sampleCount, 301 + st.measure.sampleCount);
        ++sinceLast;
        if (st.measure.sampleCount != count) {
            ASSERT_EQ(st.measure.sampleCount, count + 1);
            // The gap after the first point (count 1) is not checked.
            if (count > 1) {
                ASSERT_EQ(sinceLast, expectedGap(count)) << "after point " << count;
                ++checkedGaps;
            }
            count = st.measure.sampleCount;
            sinceLast = 0;
        }
    }
    // Points are recorded at counts 1..1599; skipping count 1 leaves 1598 checked gaps.
    EXPECT_EQ(checkedGaps, 1598);
    // The zero point plus 1599 recorded points.
    EXPECT_EQ(chart.forceDeformation.points.size(), 1600u);

    // Each point goes into the three series; time is testTimeMs in seconds.
    const ChartPoint fd = chart.forceDeformation.points.back();
    const ChartPoint ft = chart.forceTime.points.back();
    const ChartPoint dt = chart.deformationTime.points.back();
    EXPECT_EQ(fd.x, st.measure.deformation);
    EXPECT_EQ(fd.y, st.measure.force);
    EXPECT_EQ(ft.x, st.measure.testTimeMs * 0.001);
    EXPECT_EQ(ft.y, st.measure.force);
    EXPECT_EQ(dt.x, ft.x);
    EXPECT_EQ(dt.y, st.measure.deformation);
    // The committed entry holds the measurement it was recorded with.
    EXPECT_EQ(st.measure.samples.timeMs[1599], st.measure.testTimeMs);
    EXPECT_EQ(st.measure.samples.forceN[1599], static_cast<std::int32_t>(st.measure.force * 1000));
}

TEST_F(Pipeline, TenRepliesBetweenPointsWhileStopIsDown) {
    for (const std::int32_t from : {1, 1600}) {
        // startRecording sets sampleCount to 1 and turns recording on each time. The count is then
        // moved to 1 or 1600, where the normal gaps would be 1 and 20.
        startRecording();
        st.measure.sampleCount = from;
        panel.btStop.down = true;
        std::vector<int> recordedAt;
        for (int i = 1; i <= 35; ++i) {
            const std::int32_t before = st.measure.sampleCount;
            reply(1000, 400);
            if (st.measure.sampleCount != before) {
                recordedAt.push_back(i);
            }
        }
        // With Stop down, points come every 10 replies regardless of the count.
        EXPECT_EQ(recordedAt, (std::vector<int>{1, 11, 21, 31})) << "from " << from;
        panel.btStop.down = false;
    }
}

TEST_F(Pipeline, SampleCountStopsAt32767AndTheLastEntryFollows) {
    startRecording();
    // One reply below the limit, so the next reply records the last counted point.
    st.measure.sampleCount = SampleBuffer::kMaxCount - 1;
    reply(3000, 400);
    ASSERT_EQ(st.measure.sampleCount, SampleBuffer::kMaxCount);
    const std::size_t points = chart.forceTime.points.size();
    const std::int32_t committed = st.measure.samples.forceN[SampleBuffer::kMaxCount - 1];

    // Growing force and displacement would normally record more points; at the limit none are
    // added.
    for (int i = 0; i < 100; ++i) {
        reply(3000 + 100 * i, 400 + i);
    }
    EXPECT_EQ(st.measure.sampleCount, SampleBuffer::kMaxCount);
    EXPECT_EQ(chart.forceTime.points.size(), points);
    EXPECT_EQ(st.measure.samples.forceN[SampleBuffer::kMaxCount - 1], committed);
    // Entry kMaxCount, one past the last counted point, keeps following the current measurement
    // and test time.
    EXPECT_EQ(st.measure.samples.forceN[SampleBuffer::kMaxCount],
              static_cast<std::int32_t>(st.measure.force * 1000));
    EXPECT_EQ(st.measure.samples.timeMs[SampleBuffer::kMaxCount], st.measure.testTimeMs);
}

TEST_F(Pipeline, TestStepRunsOnceAfterRecordingAndBeforeUnloadedFlag) {
    startRecording();
    int calls = 0;
    step = [&] {
        ++calls;
        // Already recorded, rated and linearized when the step runs.
        EXPECT_EQ(st.measure.sampleCount, calls + 1);
        EXPECT_EQ(chart.forceTime.points.size(), static_cast<std::size_t>(calls + 1));
        EXPECT_GT(st.measure.forceRate, 0.0);
        if (calls == 3) {
            st.run.specimenBroken = true;  // as a break detected by the step
        }
    };
    // The displacement of 400 stays above the bottom of travel, so the flag's only trigger here is
    // the break the step sets.
    st.link.unloadedFlag = false;
    for (int i = 1; i <= 3; ++i) {
        reply(100 + 200 * i, 400);
        EXPECT_EQ(calls, i);
    }
    EXPECT_TRUE(st.link.unloadedFlag) << "the break set by the step counts in the same measurement";
}

TEST_F(Pipeline, UnloadedFlagRules) {
    settings.forceLinEnable = true;
    settings.flin10 = 100;
    settings.flin50 = 200;
    settings.flin100 = 300;
    struct Case {
        bool broken, back, before;
        std::int32_t force, displacement;
        bool after;
    };
    // When the specimen is broken or Return is down, the flag becomes true only for a low force
    // (1023 here) above displacement -30000, and false otherwise. When neither holds, the flag
    // keeps its value. The last case's raw 1050 is linearized to 1011 before this judgement.
    const Case cases[] = {
        {false, false, false, 0, 0, false},  // neither condition: the flag keeps its value
        {false, false, true, 5000, -32000, true},
        {false, true, false, 1023, -29999, true},
        {true, false, false, 1023, -29999, true},
        {true, false, true, 1023, -30000, false},  // at the bottom of travel
        {false, true, true, 2000, 0, false},       // loaded
        {true, false, false, 1050, 0, true},       // linearized to 1011
    };
    for (const Case& c : cases) {
        st.run.specimenBroken = c.broken;
        panel.btBack.down = c.back;
        st.link.unloadedFlag = c.before;
        reply(c.force, c.displacement);
        EXPECT_EQ(st.link.unloadedFlag, c.after) << "force " << c.force << ", displacement " << c.displacement;
    }
}

TEST_F(Pipeline, RunStartResets) {
    startRecording();
    for (int i = 0; i < 30; ++i) {
        reply(3000, 400 + i);
    }
    st.run.testSeconds = 12;
    st.run.specimenBroken = true;
    st.run.testComplete = true;
    st.measure.sampleSkip = 3;
    ASSERT_GT(st.measure.forceMaxCode, 0);

    // Clears the run counters, the maxima, the deformation zero and the break and complete flags,
    // but leaves the recorded entries in place.
    resetOnStartPressed(st);
    EXPECT_EQ(st.measure.sampleCount, 0);
    EXPECT_EQ(st.measure.sampleSkip, 0);
    EXPECT_EQ(st.run.testSeconds, 0);
    EXPECT_EQ(st.measure.forceMaxCode, 0);
    EXPECT_EQ(st.measure.forcePeakCode, 0);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 0);
    EXPECT_FALSE(st.measure.deformationZeroSet);
    EXPECT_FALSE(st.run.specimenBroken);
    EXPECT_FALSE(st.run.testComplete);
    EXPECT_NE(st.measure.samples.forceN[5], 0) << "the recorded points stay until the controller runs";

    // Recording is switched off and the counters dirtied first, so the checks show
    // resetOnControllerRunning sets each field itself.
    st.run.recordingEnabled = false;
    st.run.testComplete = true;
    st.measure.sampleSkip = 3;
    st.measure.forceMaxCode = 5;
    st.measure.deformationAtMaxCode = 5;
    resetOnControllerRunning(st);
    EXPECT_EQ(st.measure.testTimeMs, 0);
    EXPECT_EQ(st.measure.sampleCount, 1);
    EXPECT_EQ(st.measure.sampleSkip, 0);
    EXPECT_EQ(st.measure.forceMaxCode, 0);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 0);
    EXPECT_TRUE(st.run.recordingEnabled);
    EXPECT_FALSE(st.run.testComplete);
    // All three entry arrays are zeroed across their whole capacity.
    for (const auto* entries : {&st.measure.samples.forceN, &st.measure.samples.deformationUm, &st.measure.samples.timeMs}) {
        EXPECT_EQ(std::count(entries->begin(), entries->end(), 0), SampleBuffer::kCapacity);
    }
}

// Random payloads, zones, corrections (degenerate ones included), buttons and reply times:
// every shown value stays finite and the recording stays within its buffer.
TEST(PipelineFuzz, RandomRepliesKeepEveryValueFinite) {
    StationState st;
    Panel panel;
    Settings settings;
    LoadChart chart;
    // A fixed seed makes every run replay the same 60000 replies.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> millisecond(0, 999);
    std::uniform_int_distribution<int> anyI16(-32768, 32767);
    std::uniform_int_distribution<int> smallCorrection(-500, 500);

    // Fixed correction triples the test treats as degenerate. One in five calls to
    // randomCorrections picks one of them.
    const std::int16_t degenerate[][3] = {
        {-2622, 0, 0}, {0, -10485, 0}, {0, 0, -13107}, {-2621, 0, 0}, {0, -10484, 0}, {32767, 22283, -32768},
    };
    // 20% degenerate triples, 20% any 16-bit values, 60% small corrections in ±500. Each call also
    // switches that zone's correction on 70% of the time.
    auto randomCorrections = [&](std::int16_t& c1, std::int16_t& c2, std::int16_t& c3, bool& enabled) {
        const int kind = percent(rng);
        if (kind < 20) {
            const auto& d = degenerate[static_cast<std::size_t>(percent(rng)) % std::size(degenerate)];
            c1 = d[0];
            c2 = d[1];
            c3 = d[2];
        } else if (kind < 40) {
            c1 = static_cast<std::int16_t>(anyI16(rng));
            c2 = static_cast<std::int16_t>(anyI16(rng));
            c3 = static_cast<std::int16_t>(anyI16(rng));
        } else {
            c1 = static_cast<std::int16_t>(smallCorrection(rng));
            c2 = static_cast<std::int16_t>(smallCorrection(rng));
            c3 = static_cast<std::int16_t>(smallCorrection(rng));
        }
        enabled = percent(rng) < 70;
    };
    // On 1% of calls the step flips the break flag, which exercises both branches of the unloaded
    // rules.
    std::function<void()> step = [&] {
        if (percent(rng) == 0) {
            st.run.specimenBroken = !st.run.specimenBroken;
        }
    };

    int sameMillisecond = 0;
    for (int i = 0; i < 60000; ++i) {
        // Every 500 replies, corrections and scales are redrawn. Full-scale values can be negative
        // or zero, so the scales can be negative or zero too.
        if (i % 500 == 0) {
            randomCorrections(settings.flin10, settings.flin50, settings.flin100, settings.forceLinEnable);
            randomCorrections(settings.z2Flin10, settings.z2Flin50, settings.z2Flin100, settings.z2ForceLinEnable);
            const std::int16_t forceFull = static_cast<std::int16_t>(anyI16(rng));
            const std::int16_t displacementFull = static_cast<std::int16_t>(anyI16(rng));
            st.zone.forceScale = forceFull / 26214.0;
            st.zone.displacementScale = displacementFull / 65535.0;
        }
        // Events 0 to 3, each 1% likely: a Start reset, a controller-running reset (only when not
        // recording), stopping recording with the zero cleared, or a sampleCount pushed to 0..99
        // below kMaxCount. Event 4 starts a burst of equal milliseconds.
        const int event = percent(rng);
        if (event == 4) {
            sameMillisecond = 25;  // a burst of replies within one millisecond
        }
        if (event == 0) {
            resetOnStartPressed(st);
        } else if (event == 1 && !st.run.recordingEnabled) {
            resetOnControllerRunning(st);
        } else if (event == 2) {
            st.run.recordingEnabled = false;
            st.measure.deformationZeroSet = false;
        } else if (event == 3) {
            st.measure.sampleCount = SampleBuffer::kMaxCount - percent(rng);  // near the end of the buffer
        }
        st.zone.loadZone = 1 + percent(rng) % 3;  // 1, 2 and an out-of-range 3
        panel.btBack.down = percent(rng) < 10;
        panel.btStop.down = percent(rng) < 10;

        DateTime t;
        if (sameMillisecond > 0) {
            --sameMillisecond;
            // Repeating the previous millisecond gives zero intervals and so exercises the zero
            // time-base path.
            t.millisecond = st.measure.previousMillisecond;
        } else {
            t.millisecond = millisecond(rng);
        }
        st.measure.lastReplyTime = t;
        recordReplyInterval(st.measure, t);
        // Every measurement byte is random, not only the force and displacement codes.
        for (auto& b : st.measure.measurement) {
            b = static_cast<std::uint8_t>(byte(rng));
        }
        processMeasurement(st, panel, settings, chart, step);

        const MeasurementState& m = st.measure;
        for (const double v : {m.force, m.forceAvg20, m.displacement, m.deformation, m.deformationAvg20, m.forceRate,
                               m.displacementRate, m.deformationRate, m.forceMax, m.deformationAtMax}) {
            ASSERT_TRUE(std::isfinite(v)) << "measurement " << i;
        }
        ASSERT_GE(m.sampleCount, 0);
        ASSERT_LE(m.sampleCount, SampleBuffer::kMaxCount);
        // A shown linearization label means a correction was applied, and corrected codes are
        // limited to -32767 from below.
        if (panel.lbLinEN.visible) {
            ASSERT_GE(m.forceCode, -32767);
        }
    }
}

}  // namespace
