// A GOST 10180 series through the operator's commands: "Принять", the specimens run to
// destruction by the training model on simulated time, "Расчитать", "Записать" and the
// protocol; the end of a specimen and the 20-second rule at their boundaries; the refusals
// of "Принять"; and the series state that must never contradict what is written.
#include "procedures/gost10180_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "station/actions.h"
#include "core/number_text.h"
#include "support/simulated_clock.h"
#include "measure/display_tick.h"
#include "measure/drive_commands.h"
#include "measure/mode_tabs.h"
#include "procedures/gost10180_rules.h"
#include "records/journal_writes.h"
#include "support/training_station.h"

using namespace station;
using station::test_support::TrainingStation;
using station::test_support::trainingPress;
namespace msg = station::gost10180_messages;

namespace {

// The set-up as list indices (see the lists in gost10180_rules.h) and the mass typed.
struct Choice {
    int kind = 0;      // 0 compression, 1 splitting
    int shape = 0;     // 0 cube, 1 cylinder
    int size = 1;      // 0 → 70 … 4 → 300 mm
    int moisture = 0;  // 0 → 0 % … 5 → 25 %
    int concrete = 1;  // 0 light, 1 heavy, 2 cellular
    int count = 1;     // 0 → 2, 1 → 3, 2 → 4, 3 → 6 specimens
    const char* mass = "500";
};

void fill(Panel& p, const Choice& c) {
    p.cbGOSTtest.itemIndex = c.kind;
    p.cbGOSTshape.itemIndex = c.shape;
    p.cbGOSTsize.itemIndex = c.size;
    p.cbGOSTvlaga.itemIndex = c.moisture;
    p.cbGOSTbeton.itemIndex = c.concrete;
    p.cbGOSTnum.itemIndex = c.count;
    p.edGOSTmassa.text = c.mass;
}

constexpr Control Panel::*kForceFields[] = {&Panel::stRezF1, &Panel::stRezF2, &Panel::stRezF3,
                                            &Panel::stRezF4, &Panel::stRezF5, &Panel::stRezF6};
constexpr Control Panel::*kStrengthFields[] = {&Panel::stRezR1, &Panel::stRezR2, &Panel::stRezR3,
                                               &Panel::stRezR4, &Panel::stRezR5, &Panel::stRezR6};
constexpr Control Panel::*kRejectBoxes[] = {&Panel::brak1, &Panel::brak2, &Panel::brak3,
                                            &Panel::brak4, &Panel::brak5, &Panel::brak6};

std::int32_t forceNowCode(const Station& s) { return s.state.measure.forceCode; }

// ---------------------------------------------------------------------------------------
// Whole series in training mode.

// A training press of the given full scale, its GOST 10180 tab shown and its series
// cleared, as after start-up.
std::unique_ptr<TrainingStation> gostPress(std::int16_t forceScale) {
    auto ts = trainingPress(forceScale);
    Station& s = ts->station;
    performAction(s, "btGOSTclear");
    EXPECT_TRUE(selectModeTab(s, ModeTab::Gost10180));
    return ts;
}

// What one loading did.
struct Loading {
    bool ended = false;
    std::int32_t secondsUnderLoad = 0;  // testSeconds when the step ended the loading
    std::uint8_t modelLoop = 0;          // the feedback loop the model loaded in
    std::int16_t modelSpeed = 0;         // and its speed set-point
};

// Start, then the ticks until the step has sent the press home and the model is back at
// its initial position with no force on it.
Loading runSpecimen(TrainingStation& ts) {
    Station& s = ts.station;
    const TrainingModelState& model = s.model.state();
    Loading loading;
    std::int32_t seconds = 0;
    EXPECT_TRUE(performAction(s, "btPlay"));
    EXPECT_TRUE(s.panel.btPlay.down);
    loading.ended = ts.runUntil(
        [&] {
            if (model.cwMode == kModeStart) {
                loading.modelLoop = model.cwLoop;
                loading.modelSpeed = model.cwSpeed;
            }
            if (s.state.run.testSeconds > 0) seconds = s.state.run.testSeconds;
            return s.panel.btBack.down;
        },
        120000);
    loading.secondsUnderLoad = seconds;
    EXPECT_TRUE(ts.runUntil([&] { return model.cwMode == kModeReturn && forceNowCode(s) < 32; }, 60000));
    ts.runFor(3000);
    return loading;
}

struct SeriesCase {
    const char* what;
    std::int16_t forceScale;
    Choice choice;
    int specimens;
    const char* speedShown;
    std::int16_t speedCodes;  // the drive set-point: speed × 26214 / full scale
};

// Each kind of test on a press whose full scale a laboratory would use for it. The model's
// specimen breaks about 45 s after contact at the series' speed, or below 83 % of the full
// scale when that comes first (the 100 mm cube at 6 kN/s on the 250 kN press, about 34 s).
const SeriesCase kSeries[] = {
    {"the tab's default: heavy cube 100 compression, 3 specimens", 250, {0, 0, 1, 0, 1, 1, "2400"}, 3, "6.00", 629},
    {"heavy cube 70 compression, 6 specimens", 250, {0, 0, 0, 0, 1, 3, "820"}, 6, "2.94", 308},
    {"heavy cylinder 100 compression, 2 specimens", 250, {0, 1, 1, 0, 1, 0, "1800"}, 2, "4.71", 493},
    {"heavy cube 150 compression, 4 specimens", 1000, {0, 0, 2, 0, 1, 2, "8000"}, 4, "13.50", 353},
    {"heavy cube 150 splitting, 2 specimens", 250, {1, 0, 2, 0, 1, 0, "8000"}, 2, "1.12", 117},
    {"light cylinder 150 splitting, 3 specimens", 250, {1, 1, 2, 0, 0, 1, "6000"}, 3, "0.88", 92},
    {"cellular cube 100 compression, 10 %, 2 specimens", 250, {0, 0, 1, 2, 2, 0, "500"}, 2, "6.00", 629},
};

TEST(Gost10180Series, WholeSeriesInTrainingMode) {
    for (const SeriesCase& c : kSeries) {
        SCOPED_TRACE(c.what);
        auto ts = gostPress(c.forceScale);
        Station& s = ts->station;
        Panel& p = s.panel;
        const Gost10180State& g = s.state.gost10180;
        s.platform.openJournal(Journal::Gost10180);
        auto& platform = ts->platform;

        fill(p, c.choice);
        ASSERT_TRUE(performAction(s, "btGOSTnew"));
        ASSERT_TRUE(platform.warnings().empty()) << platform.warnings().front();
        EXPECT_TRUE(s.state.run.testRunning);
        EXPECT_EQ(p.stSetSpeed.text, c.speedShown);
        EXPECT_EQ(p.stHandSpeed.text, c.speedShown);
        EXPECT_FALSE(p.gbGOSTset.enabled);
        EXPECT_FALSE(p.btGOSTnew.enabled);
        EXPECT_FALSE(p.mnDB.enabled);
        EXPECT_FALSE(selectModeTab(s, ModeTab::Free)) << "the tab is locked while the series is armed";

        for (int k = 0; k < c.specimens; ++k) {
            SCOPED_TRACE("specimen " + std::to_string(k + 1));
            const Loading loading = runSpecimen(*ts);
            ASSERT_TRUE(loading.ended);
            EXPECT_EQ(loading.modelLoop, kLoopForce);
            EXPECT_EQ(loading.modelSpeed, c.speedCodes);
            // A realistic loading time, and never beyond the press's full scale.
            EXPECT_GE(loading.secondsUnderLoad, 28);
            EXPECT_LE(loading.secondsUnderLoad, 60);
            ASSERT_EQ(g.specimenIndex, k + 1);
            EXPECT_LT(g.specimenFmax[k], 0.9 * c.forceScale);
            EXPECT_GT(g.specimenStrength[k], 0.0);
            EXPECT_EQ((p.*kForceFields[k]).text, formatNumber("%8.2f", g.specimenFmax[k]));
            EXPECT_EQ((p.*kStrengthFields[k]).text, formatNumber("%8.1f", g.specimenStrength[k]));
            // The specimen's curve is what the chart recorded for it, point for point (the
            // chart's kN, mm and s truncated to N, µm and ms), up to its end.
            const std::vector<CurvePoint>& curve = g.specimenCurves[k];
            const auto& drawn = s.chart.forceTime.points;
            ASSERT_GT(curve.size(), 100u);
            ASSERT_LE(curve.size(), drawn.size());
            for (std::size_t i = 0; i < curve.size(); ++i) {
                ASSERT_NEAR(curve[i].forceN / 1000.0, drawn[i].y, 0.0011) << i;
                ASSERT_NEAR(curve[i].timeMs / 1000.0, drawn[i].x, 0.0011) << i;
                ASSERT_NEAR(curve[i].deformationUm / 1000.0, s.chart.forceDeformation.points[i].x, 0.0011) << i;
            }
            EXPECT_NEAR(curve.back().timeMs / 1000.0, loading.secondsUnderLoad, 3.0);
            const auto peak = std::max_element(curve.begin(), curve.end(),
                                               [](const CurvePoint& a, const CurvePoint& b) { return a.forceN < b.forceN; });
            EXPECT_NEAR(peak->forceN / 1000.0, g.specimenFmax[k], 0.02 * g.specimenFmax[k]);
            const bool last = k + 1 == c.specimens;
            EXPECT_EQ(s.state.run.testRunning, !last);
            EXPECT_EQ(s.state.run.testComplete, last);
            EXPECT_EQ(p.btGOSTcalculate.enabled, last);
            // Start's locks stay between specimens and open with the end of the series.
            EXPECT_EQ(p.mnParam.enabled, last);
            EXPECT_EQ(p.edAUTOSTOP.enabled, last);
        }
        // The specimens of a series differ, as real ones do.
        EXPECT_NE(g.specimenFmax[0], g.specimenFmax[1]);
        // A compression specimen that breaks after about 45 s at 0.6 MPa/s holds about
        // 27 MPa (less where the full scale comes first).
        if (c.choice.kind == 0 && c.forceScale == 1000) {
            EXPECT_NEAR(g.specimenFmax[0] * 1000 / g.specimenArea, 27.0, 4.0);
        }
        // A further Start is refused: the press stays home.
        performAction(s, "btPlay");
        EXPECT_TRUE(p.btBack.down);
        EXPECT_FALSE(p.btPlay.down);

        ASSERT_TRUE(performAction(s, "btGOSTcalculate"));
        std::vector<double> strengths(g.specimenStrength.begin(), g.specimenStrength.begin() + c.specimens);
        const auto expected = gost10180::seriesStrength(strengths, std::vector<bool>(strengths.size(), false),
                                                        c.choice.concrete == 2);
        ASSERT_TRUE(expected.has_value());
        EXPECT_DOUBLE_EQ(g.seriesStrength, *expected);
        EXPECT_EQ(p.stRezRaver.text, formatNumber("%8.3f", *expected));
        ASSERT_TRUE(p.btGOSTWrite.enabled);

        ASSERT_TRUE(performAction(s, "btGOSTWrite"));
        const auto& records = platform.journal(Journal::Gost10180).all();
        ASSERT_EQ(records.size(), 1u);
        const JournalRecord& r = records.front();
        EXPECT_EQ(textOf(r["TypeIsp"]), kTrainingTestKind);
        EXPECT_EQ(numberOf(r["NumSample"]).value_or(-1), c.specimens);
        EXPECT_DOUBLE_EQ(numberOf(r["SampleSquare"]).value_or(-1), g.specimenArea);
        EXPECT_DOUBLE_EQ(numberOf(r["F1"]).value_or(-1), g.specimenFmax[0]);
        EXPECT_DOUBLE_EQ(numberOf(r["R2"]).value_or(-1), g.specimenStrength[1]);
        EXPECT_DOUBLE_EQ(numberOf(r["RS"]).value_or(-1), *expected);
        ASSERT_EQ(r.curves.size(), static_cast<std::size_t>(c.specimens));
        for (int k = 0; k < c.specimens; ++k) {
            EXPECT_EQ(r.curves[k].specimen, k + 1);
            EXPECT_FALSE(r.curves[k].rejected);
            EXPECT_EQ(r.curves[k].points, g.specimenCurves[k]);
        }
        EXPECT_FALSE(p.btGOSTWrite.enabled);
        EXPECT_FALSE(p.btGOSTcalculate.enabled);
        EXPECT_TRUE(p.btGOSTprotocol.enabled);

        ASSERT_TRUE(performAction(s, "btGOSTprotocol"));
        EXPECT_EQ(platform.protocols().size(), 1u);
    }
}

TEST(Gost10180Series, LoadingShorterThan20SecondsIsNotRecorded) {
    // A 150 mm cube at 13.5 kN/s on a 250 kN press: the model's specimen, kept below the
    // full scale, breaks after about 15 s.
    auto ts = gostPress(250);
    Station& s = ts->station;
    fill(s.panel, {0, 0, 2, 0, 1, 1, "8000"});
    ASSERT_TRUE(performAction(s, "btGOSTnew"));
    const Loading loading = runSpecimen(*ts);
    ASSERT_TRUE(loading.ended);
    EXPECT_LT(loading.secondsUnderLoad, 20);
    EXPECT_EQ(s.state.gost10180.specimenIndex, 0);
    EXPECT_EQ(s.panel.stRezF1.text, "0");
    EXPECT_TRUE(s.state.run.testRunning) << "the same specimen number is tested again";
    EXPECT_TRUE(s.state.run.specimenBroken);
    EXPECT_TRUE(s.panel.lbDriveHint.visible);
    EXPECT_EQ(s.panel.lbDriveHint.text, "нагружение " + std::to_string(loading.secondsUnderLoad) +
                                            " с — короче 20 с, образец не засчитан; повторите образец №1");
    performAction(s, "btPlay");
    EXPECT_TRUE(s.panel.btPlay.down) << "Start is taken for the next try";
}

TEST(Gost10180Series, ResetDuringLoadingReturnsThePressFirst) {
    auto ts = gostPress(2500);
    Station& s = ts->station;
    const TrainingModelState& model = s.model.state();
    fill(s.panel, {0, 0, 1, 0, 1, 1, "2400"});
    ASSERT_TRUE(performAction(s, "btGOSTnew"));
    ASSERT_TRUE(performAction(s, "btPlay"));
    ASSERT_TRUE(ts->runUntil([&] { return s.state.run.testSeconds >= 5; }, 60000));
    ASSERT_TRUE(performAction(s, "btGOSTclear"));
    EXPECT_TRUE(s.panel.btBack.down);
    EXPECT_FALSE(s.panel.btPlay.down);
    EXPECT_FALSE(s.state.run.testRunning);
    EXPECT_TRUE(s.panel.mnParam.enabled);
    EXPECT_TRUE(s.panel.edAUTOSTOP.enabled);
    EXPECT_TRUE(ts->runUntil([&] { return model.cwMode == kModeReturn; }, 1000)) << "the return reaches the press";
}

// ---------------------------------------------------------------------------------------
// The commands on a station without ticks: measurements are put in place by hand.

struct SeriesFixture : ::testing::Test {
    SimulatedPlatform platform;
    std::unique_ptr<Station> owned = std::make_unique<Station>(platform);
    Station& s = *owned;
    Panel& p = s.panel;
    StationState& st = s.state;
    const Gost10180State& g = s.state.gost10180;

    void SetUp() override {
        performAction(s, "mnZ1");
        performAction(s, "btGOSTclear");
        ASSERT_TRUE(selectModeTab(s, ModeTab::Gost10180));
    }

    bool accept(const Choice& c) {
        fill(p, c);
        performAction(s, "btGOSTnew");
        return st.run.testRunning;
    }

    // One measurement after a loading: the maximum reached, the force now, the seconds
    // under load and the controller's break bit.
    void measure(std::int32_t maxCode, std::int16_t nowCode, std::int32_t seconds, bool breakBit = false) {
        p.btPlay.down = true;
        p.btBack.down = false;
        st.measure.forceMaxCode = maxCode;
        st.measure.forceCode = nowCode;
        st.run.testSeconds = seconds;
        st.run.breakReported = breakBit;
        gost10180Step(s);
    }

    // A specimen recorded with this maximal force code.
    void record(std::int32_t maxCode) { measure(maxCode, 0, 25); }
};

TEST_F(SeriesFixture, EndOfSpecimenAndThe20SecondRule) {
    struct Case {
        const char* what;
        std::int32_t maxCode;
        std::int16_t nowCode;
        std::int32_t seconds;
        bool breakBit;
        bool ends;
        bool recorded;
    };
    const Case cases[] = {
        {"fallen 512 codes: still loading", 10000, 9488, 30, false, false, false},
        {"fallen 513 codes: ended", 10000, 9487, 30, false, true, true},
        {"break bit without a fall", 10000, 10000, 30, true, true, true},
        {"1 s under load: not yet watched", 10000, 0, 1, true, false, false},
        {"2 s under load: ended, too short", 10000, 0, 2, false, true, false},
        {"19 s under load: too short", 10000, 0, 19, false, true, false},
        {"20 s under load: recorded", 10000, 0, 20, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        performAction(s, "btGOSTclear");
        ASSERT_TRUE(accept({0, 0, 1, 0, 1, 1, "2400"}));
        st.link.pendingDriveCommand = false;
        measure(c.maxCode, c.nowCode, c.seconds, c.breakBit);
        EXPECT_EQ(p.btBack.down, c.ends);
        EXPECT_EQ(st.link.pendingDriveCommand, c.ends);
        EXPECT_EQ(st.run.specimenBroken, c.ends);
        EXPECT_TRUE(st.run.testRunning) << "a return by the step does not disarm the series";
        EXPECT_EQ(g.specimenIndex, c.recorded ? 1 : 0);
        if (c.ends) {
            EXPECT_EQ(st.measure.forceMaxCode, 0);
            EXPECT_EQ(st.run.testSeconds, 0);
        }
        if (c.recorded) {
            const double fmax = c.maxCode * st.zone.forceScale;
            EXPECT_DOUBLE_EQ(g.specimenFmax[0], fmax);
            EXPECT_EQ(p.stRezF1.text, formatNumber("%8.2f", fmax));
        } else {
            EXPECT_EQ(p.stRezF1.text, "0");
        }
    }
}

TEST_F(SeriesFixture, AcceptShowsTheSetUpAndEnablesOnlyTheRowsInUse) {
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 2, "2400"}));  // heavy cube 100, 4 specimens
    EXPECT_EQ(p.stGOSTalfa.text, "0.95");
    EXPECT_EQ(p.stGOSTgamma.text, "1.00");
    EXPECT_EQ(p.stGOSTkw.text, "1.00");
    EXPECT_EQ(p.stSetSpeed.text, "6.00");
    EXPECT_EQ(g.loadingSpeed, 6000);
    EXPECT_DOUBLE_EQ(g.specimenArea, 10000.0);
    EXPECT_DOUBLE_EQ(st.procedure.specimenArea, 10000.0);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row + 1);
        EXPECT_EQ((p.*kForceFields[row]).enabled, row < 4);
        EXPECT_EQ((p.*kRejectBoxes[row]).enabled, row < 4);
        EXPECT_EQ((p.*kStrengthFields[row]).text, "0");
    }
    EXPECT_TRUE(p.btGOSTclear.enabled);
}

TEST_F(SeriesFixture, RefusedSetUpsArmNothing) {
    struct Case {
        const char* what;
        Choice choice;
        const char* message;  // the start of the warning
    };
    const Case cases[] = {
        {"mass 99", {0, 0, 1, 0, 1, 1, "99"}, " Масса образца"},
        {"negative mass", {0, 0, 1, 0, 1, 1, "-500"}, " Масса образца"},
        {"empty mass", {0, 0, 1, 0, 1, 1, ""}, "\"\" не является целым числом"},
        {"pasted text", {0, 0, 1, 0, 1, 1, "5OO"}, "\"5OO\" не является целым числом"},
        {"huge mass", {0, 0, 1, 0, 1, 1, "99999999999999999999999"}, "\"99999999999999999999999\" не является"},
        {"no count chosen", {0, 0, 1, 0, 1, -1, "500"}, " Выберите значение из списка:"},
        {"count past the list", {0, 0, 1, 0, 1, 4, "500"}, " Выберите значение из списка:"},
        {"size past the list", {0, 0, 5, 0, 1, 1, "500"}, " Выберите значение из списка:"},
        {"moisture past the list", {0, 0, 1, 6, 1, 1, "500"}, " Выберите значение из списка:"},
        {"concrete past the list", {0, 0, 1, 0, 3, 1, "500"}, " Выберите значение из списка:"},
        {"shape past the list", {0, 2, 1, 0, 1, 1, "500"}, " Выберите значение из списка:"},
        {"kind past the list", {2, 0, 1, 0, 1, 1, "500"}, " Выберите значение из списка:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto warnings = platform.warnings().size();
        const double areaBefore = st.procedure.specimenArea;
        EXPECT_FALSE(accept(c.choice));
        ASSERT_EQ(platform.warnings().size(), warnings + 1);
        EXPECT_EQ(platform.warnings().back().rfind(c.message, 0), 0u) << platform.warnings().back();
        EXPECT_TRUE(p.btGOSTnew.enabled);
        EXPECT_TRUE(p.gbGOSTset.enabled);
        EXPECT_EQ(g.specimenCount, 0);
        EXPECT_EQ(st.procedure.specimenArea, areaBefore);
        EXPECT_EQ(p.stSetSpeed.text, "0.0");
    }
    EXPECT_TRUE(accept({0, 0, 1, 0, 1, 1, "100"})) << "100 g is accepted";
}

TEST_F(SeriesFixture, LoadingSpeedTheDriveCannotTakeIsRefused) {
    // A 300 mm cube in compression loads at 54 kN/s: 141 555 codes per second on a 10 kN
    // scale would wrap in the controller's 16 bits.
    s.settings.forceScale = 10;
    performAction(s, "mnZ1");
    EXPECT_FALSE(accept({0, 0, 4, 0, 1, 1, "20000"}));
    ASSERT_FALSE(platform.warnings().empty());
    EXPECT_EQ(platform.warnings().back(), msg::kSpeed);
    s.settings.forceScale = 50;
    performAction(s, "mnZ1");
    EXPECT_TRUE(accept({0, 0, 4, 0, 1, 1, "20000"}));

    performAction(s, "btGOSTclear");
    st.zone.forceFullScale = 0;
    EXPECT_FALSE(accept({0, 0, 1, 0, 1, 1, "500"}));
    EXPECT_EQ(platform.warnings().back(), msg::kFullScale);
}

TEST_F(SeriesFixture, RejectMarksAndTheMeanWritten) {
    platform.openJournal(Journal::Gost10180);
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 1, "2400"}));  // heavy cube 100: R = 0.95 × F × 1000 / 10000
    for (std::int32_t code : {10000, 12000, 11000}) record(code);
    ASSERT_TRUE(st.run.testComplete);
    performAction(s, "btGOSTcalculate");
    const double r2 = g.specimenStrength[1], r3 = g.specimenStrength[2];
    EXPECT_DOUBLE_EQ(g.seriesStrength, (r2 + r3) / 2);
    ASSERT_TRUE(p.btGOSTWrite.enabled);

    // A mark changed after Calculate: the mean shown no longer matches, so it is withdrawn
    // and nothing can be written until the series is calculated again.
    performAction(s, "brak2");
    EXPECT_TRUE(p.brak2.down);
    EXPECT_FALSE(p.btGOSTWrite.enabled);
    EXPECT_EQ(p.stRezRaver.text, "0");
    EXPECT_EQ(g.seriesStrength, 0.0);
    EXPECT_TRUE(p.btGOSTcalculate.enabled);
    performAction(s, "btGOSTWrite");
    EXPECT_TRUE(platform.journal(Journal::Gost10180).all().empty());

    performAction(s, "btGOSTcalculate");
    EXPECT_DOUBLE_EQ(g.seriesStrength, (g.specimenStrength[0] + r3) / 2);
    EXPECT_TRUE(p.btGOSTWrite.enabled);

    // Two of three rejected: the series is rejected, its mean cleared, nothing to write.
    performAction(s, "brak3");
    const auto warnings = platform.warnings().size();
    performAction(s, "btGOSTcalculate");
    ASSERT_EQ(platform.warnings().size(), warnings + 1);
    EXPECT_EQ(platform.warnings().back(), msg::kRejected);
    EXPECT_EQ(g.seriesStrength, 0.0);
    EXPECT_EQ(p.stRezRaver.text, "0");
    EXPECT_FALSE(p.btGOSTWrite.enabled);

    performAction(s, "brak3");
    performAction(s, "btGOSTcalculate");
    ASSERT_TRUE(p.btGOSTWrite.enabled);
    performAction(s, "btGOSTWrite");
    const auto& records = platform.journal(Journal::Gost10180).all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(numberOf(records[0]["BRAK2"]).value_or(-1), 1);
    EXPECT_EQ(numberOf(records[0]["BRAK3"]).value_or(-1), 0);
    EXPECT_DOUBLE_EQ(numberOf(records[0]["RS"]).value_or(-1), (g.specimenStrength[0] + r3) / 2);
}

TEST_F(SeriesFixture, EachSpecimenKeepsItsCurveARejectedOneMarkedADiscardedLoadingNone) {
    platform.openJournal(Journal::Gost10180);
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 1, "2400"}));
    // Each loading leaves its own points in the sample buffer, n of them, ending at `code` N.
    const auto loading = [&](std::int32_t n, std::int32_t code) {
        for (std::int32_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            st.measure.samples.deformationUm[k] = i * 3;
            st.measure.samples.forceN[k] = code * i / n;
            st.measure.samples.timeMs[k] = i * 100;
        }
        st.measure.sampleCount = n;
    };
    loading(250, 10000);
    record(10000);
    loading(40, 99);
    measure(9000, 0, 12);  // too short: not a specimen, and its points are not kept
    ASSERT_EQ(g.specimenIndex, 1);
    loading(300, 12000);
    record(12000);
    loading(1, 11000);  // a loading of the zero point alone
    record(11000);
    performAction(s, "brak2");
    performAction(s, "btGOSTcalculate");
    ASSERT_TRUE(p.btGOSTWrite.enabled);
    performAction(s, "btGOSTWrite");
    const auto& records = platform.journal(Journal::Gost10180).all();
    ASSERT_EQ(records.size(), 1u);
    const std::vector<SpecimenCurve>& curves = records[0].curves;
    ASSERT_EQ(curves.size(), 3u);
    const struct {
        int specimen;
        bool rejected;
        std::size_t points;
        std::int32_t lastForce;
    } expected[] = {{1, false, 250, 10000 * 249 / 250}, {2, true, 300, 12000 * 299 / 300}, {3, false, 1, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(curves[i].specimen, expected[i].specimen);
        EXPECT_EQ(curves[i].rejected, expected[i].rejected);
        ASSERT_EQ(curves[i].points.size(), expected[i].points);
        EXPECT_EQ(curves[i].points.back().forceN, expected[i].lastForce);
    }
    // "Сброс" and a new series start without the last series' curves.
    performAction(s, "btGOSTclear");
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 1, "2400"}));
    for (const auto& curve : g.specimenCurves) EXPECT_TRUE(curve.empty());
}

TEST_F(SeriesFixture, CellularSeriesKeepsOneSpecimen) {
    ASSERT_TRUE(accept({0, 0, 1, 2, 2, 0, "500"}));
    record(10000);
    record(12000);
    performAction(s, "brak1");
    performAction(s, "btGOSTcalculate");
    EXPECT_TRUE(platform.warnings().empty());
    EXPECT_DOUBLE_EQ(g.seriesStrength, g.specimenStrength[1]);

    performAction(s, "btGOSTclear");
    ASSERT_TRUE(accept({0, 0, 1, 2, 1, 0, "500"}));  // the same with heavy concrete
    record(10000);
    record(12000);
    performAction(s, "brak1");
    performAction(s, "btGOSTcalculate");
    ASSERT_EQ(platform.warnings().size(), 1u);
    EXPECT_EQ(platform.warnings().back(), msg::kRejected);
}

TEST_F(SeriesFixture, JournalAreaIsTheSeriesOwn) {
    platform.openJournal(Journal::Gost10180);
    ASSERT_TRUE(accept({0, 1, 1, 0, 1, 0, "1800"}));  // cylinder 100: 7853.975 mm²
    record(10000);
    record(11000);
    ASSERT_FALSE(st.run.testRunning);
    // Another tab's Accept takes the shared area for its own display.
    ASSERT_TRUE(selectModeTab(s, ModeTab::Free));
    p.btFREEhand.down = true;
    p.btFREEsimple.down = false;
    p.edFREEsize.text = "2500";
    performAction(s, "btFREEnew");
    ASSERT_EQ(st.procedure.specimenArea, 2500.0);
    performAction(s, "btFREEclear");
    ASSERT_TRUE(selectModeTab(s, ModeTab::Gost10180));
    performAction(s, "btGOSTcalculate");
    performAction(s, "btGOSTWrite");
    const auto& records = platform.journal(Journal::Gost10180).all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(numberOf(records[0]["SampleSquare"]).value_or(-1), 7853.975);
}

TEST_F(SeriesFixture, ZoneStaysWhileTheSeriesIsArmed) {
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 1, "2400"}));
    performAction(s, "mnZ2");
    EXPECT_EQ(st.zone.loadZone, 1);
    EXPECT_TRUE(p.mnZ1.down);
    EXPECT_FALSE(p.mnZ2.down);
    EXPECT_TRUE(p.tabGost.visible);
    performAction(s, "btGOSTclear");
    performAction(s, "mnZ2");
    EXPECT_EQ(st.zone.loadZone, 2);
}

TEST_F(SeriesFixture, AnInterruptedSeriesGoesOnFromTheInterruptedSpecimen) {
    for (const char* abort : {"btBack", "btEM", "link lost"}) {
        SCOPED_TRACE(abort);
        performAction(s, "btGOSTclear");
        ASSERT_TRUE(accept({0, 0, 1, 0, 1, 1, "2400"}));
        record(10000);
        // The second specimen is loading when the series is interrupted.
        p.btPlay.down = true;
        p.btBack.down = false;
        st.display.backLatch = false;
        st.measure.measurement[meas::kStatus1] = kStatusRunning;
        st.measure.displacement = 5;
        st.measure.forceAvg20 = 40;
        if (std::string(abort) == "link lost") {
            st.link.linkWatchdog = 0;
            displayTick(s);
        } else {
            performAction(s, abort);
        }
        EXPECT_TRUE(p.btBack.down);
        EXPECT_TRUE(st.link.pendingDriveCommand);
        EXPECT_FALSE(st.run.testRunning) << "nothing is recorded while the press returns";
        EXPECT_TRUE(st.run.seriesInterrupted);
        EXPECT_NE(p.stRezF1.text, "0") << "the specimen recorded stays";
        EXPECT_FALSE(selectModeTab(s, ModeTab::Free)) << "the series keeps its tab";
        if (std::string(abort) == "btEM") {
            EXPECT_EQ(p.lbDriveHint.text,
                      "АВАРИЯ: пресс возвращается. Серия сохранена: когда пресс в исходном, «Старт» — образец №2; "
                      "«Сброс» — новая серия");
        }

        // Start while the press still returns: refused, and the line says what it waits for.
        st.display.playLatch = false;
        st.display.backLatch = false;
        st.measure.measurement[meas::kStatus1] = kStatusReturning;
        performAction(s, "btPlay");
        EXPECT_TRUE(p.btBack.down);
        EXPECT_FALSE(p.btPlay.down);
        EXPECT_TRUE(p.lbDriveHint.visible);
        EXPECT_EQ(p.lbDriveHint.text,
                  "Старт: дождитесь, пока пресс вернётся в исходное; затем «Старт» — образец №2");

        // Home: Start loads specimen 2 of the same series.
        st.measure.displacement = 0;
        st.measure.forceAvg20 = 0;
        performAction(s, "btPlay");
        EXPECT_TRUE(p.btPlay.down);
        EXPECT_TRUE(st.run.testRunning);
        EXPECT_FALSE(st.run.seriesInterrupted);
        EXPECT_FALSE(p.lbDriveHint.visible);
        record(11000);
        EXPECT_EQ(g.specimenIndex, 2);
        EXPECT_DOUBLE_EQ(g.specimenFmax[0], 10000 * st.zone.forceScale);
        EXPECT_DOUBLE_EQ(g.specimenFmax[1], 11000 * st.zone.forceScale);
    }
}

TEST_F(SeriesFixture, TheLineSaysWhatComesNext) {
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 0, "2400"}));  // 2 specimens
    // A loading shorter than 20 s is discarded, and the line says so and why.
    measure(10000, 0, 11);
    EXPECT_EQ(g.specimenIndex, 0);
    EXPECT_TRUE(p.lbDriveHint.visible);
    EXPECT_EQ(p.lbDriveHint.text, "нагружение 11 с — короче 20 с, образец не засчитан; повторите образец №1");
    st.display.playLatch = false;
    performAction(s, "btPlay");
    EXPECT_FALSE(p.lbDriveHint.visible) << "the next Start takes the message away";

    record(10000);
    // An emergency on an interrupted series keeps naming the specimen that comes next.
    performAction(s, "btEM");
    st.display.backLatch = false;
    performAction(s, "btEM");
    EXPECT_EQ(p.lbDriveHint.text,
              "АВАРИЯ: пресс возвращается. Серия сохранена: когда пресс в исходном, «Старт» — образец №2; "
              "«Сброс» — новая серия");
    st.measure.measurement[meas::kStatus1] = kStatusReturning;
    st.measure.displacement = 0;
    st.measure.forceAvg20 = 0;
    st.display.playLatch = false;
    performAction(s, "btPlay");
    ASSERT_TRUE(st.run.testRunning);
    record(12000);
    ASSERT_TRUE(st.run.testComplete);
    EXPECT_TRUE(p.lbDriveHint.visible);
    EXPECT_EQ(p.lbDriveHint.text, kGost10180Complete);
    // An emergency on a complete series says what still comes next.
    performAction(s, "btEM");
    EXPECT_EQ(p.lbDriveHint.text, kGost10180Complete);
    // Start on a complete series names the buttons that lead on, not a disabled "Принять".
    st.display.playLatch = false;
    performAction(s, "btPlay");
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_EQ(p.lbDriveHint.text, kGost10180Complete);
    performAction(s, "btGOSTclear");
    EXPECT_FALSE(p.lbDriveHint.visible);
}

TEST_F(SeriesFixture, ResetClearsTheRowsAndUnlocksTheSetUp) {
    ASSERT_TRUE(accept({0, 0, 1, 0, 1, 3, "2400"}));  // 6 specimens
    performAction(s, "btPlay");
    ASSERT_FALSE(p.mnParam.enabled);
    record(10000);
    // Between specimens Start's locks stay: the press is home, the series goes on.
    EXPECT_FALSE(p.mnParam.enabled);
    EXPECT_FALSE(p.edAUTOSTOP.enabled);
    EXPECT_FALSE(p.edAUTOSTOPLen.enabled);
    performAction(s, "brak1");
    performAction(s, "btGOSTclear");
    // Reset with the press at rest opens them.
    EXPECT_TRUE(p.mnParam.enabled);
    EXPECT_TRUE(p.edAUTOSTOP.enabled);
    EXPECT_TRUE(p.edAUTOSTOPLen.enabled);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ((p.*kForceFields[row]).text, "0");
        EXPECT_FALSE((p.*kForceFields[row]).enabled);
        EXPECT_FALSE((p.*kRejectBoxes[row]).down);
        EXPECT_FALSE((p.*kRejectBoxes[row]).enabled);
    }
    EXPECT_EQ(p.stGOSTalfa.text, "1.0");
    EXPECT_EQ(p.stHandSpeed.text, "0.0");
    EXPECT_EQ(g.specimenCount, 0);
    EXPECT_TRUE(p.gbGOSTset.enabled);
    EXPECT_TRUE(p.btGOSTnew.enabled);
    EXPECT_FALSE(p.btGOSTclear.enabled);
    EXPECT_TRUE(p.mnDB.enabled);
}

}  // namespace
