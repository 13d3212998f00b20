// GOST 12801: the kind lists, "Принять" and "Сброс", the specimen end rules and rows, the
// series calculation of each kind, and whole series in training mode saved to the journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "core/link_types.h"
#include "measure/display_tick.h"
#include "measure/drive_commands.h"
#include "measure/mode_tabs.h"
#include "procedures/gost12801_run.h"
#include "procedures/gost12801_setup.h"
#include "station/exchange_step.h"
#include "support/training_station.h"

using namespace station;
using station::test_support::TrainingStation;
using station::test_support::trainingPress;
namespace msg = station::gost12801_messages;

namespace {

// Finds the list index of a kind by its letter with a linear search over gost12801Kinds(). An
// unknown letter gives -1, which leaves the kind combo with no selection, the same state the
// no-kind test checks.
int kindIndex(char letter) {
    const auto& kinds = gost12801Kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].letter == letter) return static_cast<int>(i);
    }
    return -1;
}

// Chooses a kind in the list as the operator does.
void chooseKind(Station& s, char letter) {
    // The index alone changes nothing on the panel. Running the "cbType12801" action is what
    // refills the size, speed and temperature lists and resets the span field for the new kind.
    s.panel.cbType12801.itemIndex = kindIndex(letter);
    // An ASSERT in a void helper ends only the helper, so a caller that must stop after a failure
    // has to check HasFatalFailure itself.
    ASSERT_TRUE(performAction(s, "cbType12801"));
}

// Selects an item by its exact text, so "+50" and "50" are different items.
void chooseItem(Control& combo, const std::string& text) {
    for (std::size_t i = 0; i < combo.items.size(); ++i) {
        if (combo.items[i] == text) {
            combo.itemIndex = static_cast<int>(i);
            return;
        }
    }
    // A fatal failure that leaves itemIndex as it was.
    FAIL() << text << " is not offered";
}

// The platform is declared first, so it is built before the station that is constructed on it. The
// constructor shows the GOST 12801 tab so that every test starts on that tab.
struct Desk {
    SimulatedPlatform platform;
    std::unique_ptr<Station> station = std::make_unique<Station>(platform);
    Desk() { tabG12801Show(*station); }
    Station& s() { return *station; }
    Panel& p() { return station->panel; }
};

// Accepts kind `letter` with the size item `size` (index) and the first speed and temperature.
void acceptKind(Station& s, char letter, int size = 0) {
    chooseKind(s, letter);
    s.panel.cb12801SampleSize.itemIndex = size;
    ASSERT_TRUE(performAction(s, "btG12801new"));
    // The letter is streamed so that a failure inside a loop over kinds names its kind.
    ASSERT_TRUE(s.state.run.testRunning) << letter;
}

// ---- Kind change ----

struct KindLists {
    char letter;
    const char* form;
    std::vector<std::string> sizes;
    std::vector<std::string> speeds;
    std::vector<std::string> temperatures;
    // These two fields hold the span field's state after the kind change: editable with "100" for
    // bending, locked with "-" for every other kind.
    bool spanEnabled;
    const char* span;
};

TEST(Gost12801SetUp, EachKindOffersItsFormSizesSpeedsAndTemperatures) {
    const std::vector<std::string> cylinders = {"50,5 х 50,5 мм", "71,4 х 71,4 мм", "101 х 101 мм"};
    const std::vector<std::string> prisms = {"160х40х40 мм", "400х100х100 мм"};
    const KindLists cases[] = {
        {'s', "цилиндр", cylinders, {"3"}, {"0", "+20", "+50"}, false, "-"},
        {'r', "цилиндр", cylinders, {"3", "50"}, {"0"}, false, "-"},
        {'i', "призма", prisms, {"3"}, {"+20"}, true, "100"},
        {'c', "цилиндр", cylinders, {"50"}, {"+50"}, false, "-"},
        {'m', "цилиндр", cylinders, {"50"}, {"+50"}, false, "-"},
    };
    Desk d;
    for (const KindLists& c : cases) {
        // A span of "250" is written before each choice, so the expected "-" or "100" proves that
        // the kind change overwrites the text instead of keeping what was there.
        d.p().edPointLen.text = "250";
        chooseKind(d.s(), c.letter);
        const Panel& p = d.p();
        EXPECT_EQ(p.stSampleForm.text, c.form) << c.letter;
        EXPECT_EQ(p.cb12801SampleSize.items, c.sizes) << c.letter;
        EXPECT_EQ(p.cbSpeed12801.items, c.speeds) << c.letter;
        EXPECT_EQ(p.cbSampleT.items, c.temperatures) << c.letter;
        for (const Control* combo : {&p.cb12801SampleSize, &p.cbSpeed12801, &p.cbSampleT}) {
            EXPECT_EQ(combo->itemIndex, 0) << c.letter;
        }
        EXPECT_EQ(p.edPointLen.enabled, c.spanEnabled) << c.letter;
        EXPECT_EQ(p.edPointLen.text, c.span) << c.letter;
    }
}

TEST(Gost12801SetUp, WithNoKindChosenAcceptDoesNothing) {
    Desk d;
    ASSERT_EQ(d.p().cbType12801.itemIndex, -1);
    // All five kinds are offered, and none of them is selected.
    ASSERT_EQ(d.p().cbType12801.items.size(), 5u);
    // The action itself is handled and returns true. It arms nothing and gives no warning or beep,
    // and the Accept button stays usable.
    ASSERT_TRUE(performAction(d.s(), "btG12801new"));
    EXPECT_FALSE(d.s().state.run.testRunning);
    EXPECT_TRUE(d.platform.warnings().empty());
    EXPECT_EQ(d.platform.errorBeeps(), 0);
    EXPECT_TRUE(d.p().btG12801new.enabled);
}

// ---- Accept ----

TEST(Gost12801SetUp, AcceptTakesTheDimensionsSpeedAndTemperatureAndArmsTheSeries) {
    Desk d;
    chooseKind(d.s(), 's');
    chooseItem(d.p().cb12801SampleSize, "71,4 х 71,4 мм");
    chooseItem(d.p().cbSampleT, "+50");
    ASSERT_TRUE(performAction(d.s(), "btG12801new"));
    const StationState& st = d.s().state;
    const Panel& p = d.p();
    EXPECT_EQ(st.gost12801.testType12801, 's');
    // 40 is the 71.4 mm cylinder's cross-section in cm² (π·35.7² ≈ 4004 mm²). specimenArea holds
    // the same area in mm², hence 4000. The diameter and the height are both 71.4, and the width
    // is 0 for a cylinder.
    EXPECT_EQ(st.gost12801.sampleS, 40);
    EXPECT_EQ(st.gost12801.sampleD, 71.4);
    EXPECT_EQ(st.gost12801.sampleH, 71.4);
    EXPECT_EQ(st.gost12801.sampleB, 0);
    EXPECT_EQ(st.gost12801.sampleTemperature, 50);
    EXPECT_EQ(st.procedure.specimenArea, 4000);
    EXPECT_EQ(st.procedure.specimenIndex, 0);
    // The chosen 3 mm/min is shown per second: 3 / 60 = 0.05 mm/s.
    EXPECT_EQ(p.stHandSpeed.text, "0.05");
    EXPECT_EQ(p.lbRez.text, "R,МПа");
    EXPECT_EQ(p.stSQR12801.text, "40");
    EXPECT_EQ(p.stD12801.text, "71.4");
    EXPECT_EQ(p.stH12801.text, "71.4");
    EXPECT_EQ(p.stB12801.text, "0");
    // Accept arms the series and its recording, and queues a drive command. It also locks the
    // set-up group and Accept, and enables Reset.
    EXPECT_TRUE(st.run.testRunning);
    EXPECT_TRUE(st.run.recordingEnabled);
    EXPECT_TRUE(st.link.pendingDriveCommand);
    EXPECT_FALSE(p.gbG12801set.enabled);
    EXPECT_FALSE(p.btG12801new.enabled);
    EXPECT_TRUE(p.btG12801clear.enabled);
    EXPECT_FALSE(p.st12801Rez.visible);
}

// Size item 2 is the 101 mm cylinder, 80 cm². The 50 mm/min speed is shown as 50 / 60 = 0.833,
// which is "0.83" mm/s. Shear reports work in J rather than a strength.
TEST(Gost12801SetUp, ShearAtFiftyMillimetresPerMinuteSetsPointEightThreeMillimetresPerSecond) {
    Desk d;
    acceptKind(d.s(), 'c', 2);
    EXPECT_EQ(d.p().stHandSpeed.text, "0.83");
    EXPECT_EQ(d.p().lbRez.text, "А,Дж");
    EXPECT_EQ(d.s().state.gost12801.sampleS, 80);
    EXPECT_EQ(d.p().edPointLen.text, "-");
}

TEST(Gost12801SetUp, BendingTakesThePrismAndTheSupportSpan) {
    Desk d;
    chooseKind(d.s(), 'i');
    d.p().cb12801SampleSize.itemIndex = 1;
    d.p().edPointLen.text = "400";
    ASSERT_TRUE(performAction(d.s(), "btG12801new"));
    const Gost12801State& g = d.s().state.gost12801;
    // A 100 × 100 mm prism section is 100 cm². A prism has no diameter, and the span is taken from
    // the edit field.
    EXPECT_EQ(g.sampleS, 100);
    EXPECT_EQ(g.sampleD, 0);
    EXPECT_EQ(g.sampleH, 100);
    EXPECT_EQ(g.sampleB, 100);
    EXPECT_EQ(g.supportSpan, 400);
    EXPECT_EQ(d.p().edPointLen.text, "400");
}

struct Refusal {
    const char* what;
    char letter;
    // Written into the span field only for kind 'i'. For every other kind the field keeps the "-"
    // that the kind change puts there.
    const char* span;               // bending only
    // Putting a speed list in place of the offered one is the only way to reach speeds that no
    // kind offers, such as 1 or 61 mm/min.
    std::vector<std::string> speeds;  // replaces the offered speeds when not empty
    // -1 means that no size is selected.
    int size;
    const char* message;            // nullptr: accepted
};

// Each refusal is the first failing check in the order span, speed, size, and a refused
// Accept changes nothing that a previous Accept set.
TEST(Gost12801SetUp, AcceptRefusalsInTheirOrderChangeNothing) {
    // The cases give an accepted span of 100 to 400 inclusive and an accepted speed of 60 but not
    // 61 or 1. The cases with two faults show which check comes first: a bad span is reported
    // before a bad speed, and a bad speed before a missing size.
    const Refusal cases[] = {
        {"span 99", 'i', "99", {}, 0, msg::kSupportSpan.data()},
        {"span 100", 'i', "100", {}, 0, nullptr},
        {"span 400", 'i', "400", {}, 0, nullptr},
        {"span 401", 'i', "401", {}, 0, msg::kSupportSpan.data()},
        {"span before speed", 'i', "401", {"100"}, 0, msg::kSupportSpan.data()},
        {"1 mm/min", 's', "", {"1"}, 0, msg::kSpeed.data()},
        {"61 mm/min", 's', "", {"61"}, 0, msg::kSpeed.data()},
        {"60 mm/min", 's', "", {"60"}, 0, nullptr},
        {"speed before size", 's', "", {"61"}, -1, msg::kSpeed.data()},
        {"no size", 'r', "", {}, -1, msg::kSize.data()},
        {"no bending size", 'i', "100", {}, -1, msg::kSize.data()},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        // A series accepted and reset before: its set-up is what must survive a refusal.
        acceptKind(d.s(), 'c', 1);
        ASSERT_TRUE(performAction(d.s(), "btG12801clear"));
        const Gost12801State before = d.s().state.gost12801;
        const Panel shownBefore = d.p();

        chooseKind(d.s(), c.letter);
        // Only kind 'i' gets a span written. The others keep the "-" set by the kind change.
        if (c.letter == 'i') d.p().edPointLen.text = c.span;
        if (!c.speeds.empty()) {
            d.p().cbSpeed12801.items = c.speeds;
            // Selects the one speed that was just put into the list.
            d.p().cbSpeed12801.itemIndex = 0;
        }
        d.p().cb12801SampleSize.itemIndex = c.size;
        ASSERT_TRUE(performAction(d.s(), "btG12801new"));
        const StationState& st = d.s().state;
        // An accepted case only has to arm the series without any warning. The refusal checks
        // below do not apply to it.
        if (c.message == nullptr) {
            EXPECT_TRUE(st.run.testRunning);
            EXPECT_TRUE(d.platform.warnings().empty());
            continue;
        }
        // Exactly one warning, with the message of the first failing check.
        ASSERT_EQ(d.platform.warnings(), std::vector<std::string>{c.message});
        EXPECT_EQ(d.platform.errorBeeps(), 1);
        EXPECT_FALSE(st.run.testRunning);
        // An accepted series is both recording and waiting to send a drive command. A refused
        // Accept must not leave that pair set.
        EXPECT_FALSE(st.link.pendingDriveCommand && st.run.recordingEnabled);
        EXPECT_EQ(st.gost12801.testType12801, before.testType12801);
        EXPECT_EQ(st.gost12801.sampleS, before.sampleS);
        EXPECT_EQ(st.gost12801.sampleD, before.sampleD);
        EXPECT_EQ(st.gost12801.supportSpan, before.supportSpan);
        EXPECT_EQ(d.p().lbRez.text, shownBefore.lbRez.text);
        EXPECT_EQ(d.p().stSQR12801.text, shownBefore.stSQR12801.text);
        EXPECT_EQ(d.p().stHandSpeed.text, shownBefore.stHandSpeed.text);
        EXPECT_TRUE(d.p().gbG12801set.enabled);
        EXPECT_TRUE(d.p().btG12801new.enabled);
    }
}

TEST(Gost12801SetUp, ASupportSpanThatIsNotANumberStopsAcceptWithTheConversionMessage) {
    Desk d;
    chooseKind(d.s(), 'i');
    // An empty span is not a number. It gives a single warning, and testType12801 keeps the 0 of a
    // desk on which no series was ever accepted.
    d.p().edPointLen.text = "";
    ASSERT_TRUE(performAction(d.s(), "btG12801new"));
    EXPECT_EQ(d.platform.warnings().size(), 1u);
    EXPECT_FALSE(d.s().state.run.testRunning);
    EXPECT_EQ(d.s().state.gost12801.testType12801, 0);
}

// ---- Reset ----

TEST(Gost12801SetUp, ResetClearsTheRowsAndUnlocksTheSetUp) {
    Desk d;
    acceptKind(d.s(), 'i');
    Panel& p = d.p();
    // Row, result and button states are planted by hand, so each expectation below shows something
    // Reset itself cleared.
    p.stFmax2.text = " 3.210";
    p.st12801Rez.visible = true;
    p.btCalc12801.enabled = true;
    d.s().state.measure.forceMaxCode = 900;
    ASSERT_TRUE(performAction(d.s(), "btG12801clear"));
    EXPECT_FALSE(d.s().state.run.testRunning);
    EXPECT_FALSE(d.s().state.run.recordingEnabled);
    EXPECT_EQ(p.stFmax2.text, "0");
    EXPECT_FALSE(p.st12801Rez.visible);
    EXPECT_FALSE(p.btCalc12801.enabled);
    EXPECT_FALSE(p.btSave12801.enabled);
    EXPECT_FALSE(p.btG12801clear.enabled);
    EXPECT_FALSE(p.edPointLen.enabled);
    EXPECT_TRUE(p.gbG12801set.enabled);
    EXPECT_TRUE(p.btG12801new.enabled);
    EXPECT_EQ(d.s().state.measure.forceMaxCode, 0);
    // Reset leaves a 10-character text in the series date field.
    EXPECT_EQ(p.ed12801SeriaDate.text.size(), 10u);
}

// Reset during a loading returns the press first: no loading goes on unwatched.
TEST(Gost12801SetUp, ResetDuringALoadingReturnsThePress) {
    Desk d;
    acceptKind(d.s(), 's');
    Panel& p = d.p();
    // The Start button is down and Back is up, which is how a loading in progress looks to the
    // Reset handler.
    p.btPlay.down = true;
    p.btBack.down = false;
    d.s().state.display.playLatch = true;
    p.mnParam.enabled = false;
    // Cleared first, so a pending command afterwards can only have come from Reset sending the
    // press back.
    d.s().state.link.pendingDriveCommand = false;
    ASSERT_TRUE(performAction(d.s(), "btG12801clear"));
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_TRUE(d.s().state.link.pendingDriveCommand);
    EXPECT_FALSE(d.s().state.run.testRunning);
    EXPECT_TRUE(p.mnParam.enabled);
}

// ---- The specimen end ----

// A station with an accepted series, loading a specimen with hand-set measurements.
struct Loading {
    Desk desk;
    // The result of Accept is not asserted here. Cases that must be armed are checked by the end
    // tests through their outcomes.
    explicit Loading(char letter, int size = 0, const char* temperature = nullptr, const char* span = nullptr) {
        Station& s = desk.s();
        chooseKind(s, letter);
        s.panel.cb12801SampleSize.itemIndex = size;
        if (temperature != nullptr) chooseItem(s.panel.cbSampleT, temperature);
        if (span != nullptr) s.panel.edPointLen.text = span;
        performAction(s, "btG12801new");
        // Marks a loading as in progress without running the drive.
        s.panel.btPlay.down = true;
        s.panel.btBack.down = false;
        // Five seconds are past the first second, during which no end rule applies (see the test
        // on the first second).
        s.state.run.testSeconds = 5;
        // Cleared so that a pending command after a step can only come from the end of a specimen,
        // which sends the press back.
        s.state.link.pendingDriveCommand = false;
    }
    Station& s() { return desk.s(); }
    // The maximum so far, the force now (codes) and the force rate (kN/s).
    void measure(std::int32_t maxCode, std::int32_t nowCode, double rate, bool broke = false) {
        StationState& st = s().state;
        st.measure.forceMaxCode = maxCode;
        st.measure.forceCode = nowCode;
        st.measure.forceRate = rate;
        st.run.breakReported = broke;
        gost12801Step(s());
    }
    // specimenIndex counts the specimens recorded so far, 0 before the first ends. It goes through
    // desk.station so that it can be called on a const Loading.
    int recorded() const { return desk.station->state.procedure.specimenIndex; }
};

struct EndCase {
    const char* what;
    const char* temperature;
    std::int32_t maxCode;
    std::int32_t nowCode;
    double rate;
    bool broke;
    // The loop below repeats the same measurement every 50 ms of test time, starting after 5000 ms
    // and going up to heldMs beyond it.
    std::int32_t heldMs;  // how long the same measurement goes on (test time)
    bool ends;
};

// On the 250 kN scale 31 codes are 0.296 kN and 32 codes 0.305 kN.
TEST(Gost12801End, TheEndRulesAtTheirBoundaries) {
    // At 0 °C and +20 °C, a drop of 32 codes below the maximum ends the specimen when the force is
    // not rising faster than 0.5 kN/s. At +50 °C a drop alone ends nothing: the rate must stay at
    // 0.1 kN/s or lower for 2 s. At every temperature a reported break ends the specimen at once,
    // even below the 512-code maximum under which nothing else ends it.
    const EndCase cases[] = {
        {"drop of 31 codes", "0", 5000, 4969, 0.0, false, 0, false},
        {"drop of 32 codes", "0", 5000, 4968, 0.0, false, 0, true},
        {"drop of 32 codes at +20", "+20", 5000, 4968, -1.0, false, 0, true},
        {"hot: the force still grows at 0.11 kN/s", "+50", 5000, 5000, 0.11, false, 3000, false},
        {"hot: flat at 0.1 kN/s for 2 s", "+50", 5000, 5000, 0.1, false, 2000, true},
        {"hot: flat for 1.95 s only", "+50", 5000, 5000, 0.1, false, 1950, false},
        {"hot: falling for 2 s", "+50", 5000, 4000, -0.5, false, 2000, true},
        {"hot: a break ends at once", "+50", 5000, 5000, 0.3, true, 0, true},
        {"hot: a drop alone is not the rule", "+50", 5000, 4000, 0.2, false, 3000, false},
        {"rising faster than 0.5 kN/s", "0", 5000, 4000, 0.51, false, 0, false},
        {"rising at 0.5 kN/s", "0", 5000, 4000, 0.5, false, 0, true},
        {"below 512 codes", "0", 511, 0, 0.0, false, 0, false},
        {"a break below 512 codes while rising", "0", 100, 100, 3.0, true, 0, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loading l('s', 0, c.temperature);
        // The boundary codes in the cases are only right on the 250 kN scale.
        ASSERT_EQ(l.s().state.zone.forceFullScale, 250);
        StationState& st = l.s().state;
        st.measure.testTimeMs = 5000;
        l.measure(c.maxCode, c.nowCode, c.rate, c.broke);
        // The loop stops at the first recorded specimen, so no step runs on a specimen that has
        // already ended.
        for (std::int32_t t = 50; t <= c.heldMs && l.recorded() == 0; t += 50) {
            st.measure.testTimeMs = 5000 + t;
            l.measure(c.maxCode, c.nowCode, c.rate, c.broke);
        }
        EXPECT_EQ(l.recorded(), c.ends ? 1 : 0);
        // An ending puts Back down and queues the drive command that returns the press.
        EXPECT_EQ(l.s().panel.btBack.down, c.ends);
        EXPECT_EQ(l.s().state.link.pendingDriveCommand, c.ends);
    }
}

// A hot specimen's force that stalls for a moment while the platen beds in, then rises
// again, is not its maximum: the flat time starts again once the force grows.
TEST(Gost12801End, AHotStallThatRisesAgainStartsTheFlatTimeAnew) {
    Loading l('s', 0, "+50");
    StationState& st = l.s().state;
    // Force flat at 600 codes for 1.5 s, from 3000 ms to 4500 ms, which is short of the 2 s flat
    // rule.
    for (std::int32_t t = 0; t <= 1500; t += 50) {
        st.measure.testTimeMs = 3000 + t;
        l.measure(600, 600, 0.0);
    }
    st.measure.testTimeMs = 4550;
    // If the flat time were still counted from 3000 ms, the step at 5000 ms below would end the
    // specimen. With the restart it is counted from 4550 ms instead.
    l.measure(700, 700, 2.0);  // rising again
    for (std::int32_t t = 4600; t <= 6000; t += 50) {
        st.measure.testTimeMs = t;
        l.measure(700, 700, 0.0);
    }
    EXPECT_EQ(l.recorded(), 0) << "1.45 s flat after the rise is not yet the end";
    // 6600 ms is 2.05 s after the rise at 4550 ms, past the 2 s rule.
    st.measure.testTimeMs = 6600;
    l.measure(700, 700, 0.0);
    EXPECT_EQ(l.recorded(), 1);
}

// The case of a shear specimen at +50 °C, 101 × 101, 50 mm/min that a press ended at
// 5.5 kN, 1 s into its loading: the measurements of a real start, one every 50 ms through
// the exchange, with the display tick beside them: the approach, the contact, a stall of
// the force for 1.2 s while the platen beds in, then the rise to the maximum and the fall.
TEST(Gost12801End, AStallAtTheStartOfAHotLoadingEndsNothing) {
    Desk d;
    Station& s = d.s();
    // Sets the 250 kN / 100 mm zone, whose thresholds the measurements below are scaled to.
    ASSERT_TRUE(performAction(s, "mnZ1"));  // the thresholds of the 250 kN, 100 mm zone
    chooseKind(s, 'c');
    // Item 2 is the 101 mm cylinder. Shear offers only 50 mm/min at +50 °C, so this is the hot
    // rule.
    s.panel.cb12801SampleSize.itemIndex = 2;
    ASSERT_TRUE(performAction(s, "btG12801new"));
    ASSERT_EQ(s.state.gost12801.sampleTemperature, 50);
    ASSERT_TRUE(performAction(s, "btPlay"));

    // Force codes (250 kN = 26214) and displacement codes (100 mm = 65535) over time.
    const auto forceAt = [](std::int32_t ms) -> std::int32_t {
        // One code is 250 / 26214 ≈ 0.0095 kN. The contact ends at 574 codes, about 5.47 kN, which
        // is above the 512 codes from which the end rules look. The stall then lasts 1.2 s, less
        // than the 2 s flat rule.
        if (ms < 2000) return 3;                                  // approach
        if (ms < 3000) return 64 + (ms - 2000) * 510 / 1000;      // contact: up to 574 (5.47 kN)
        if (ms < 4200) return 574;                                // the stall
        if (ms < 8200) return 574 + (ms - 4200) * 6426 / 4000;    // the rise to 7000 (66.8 kN)
        return 7000 - (ms - 8200) * 700 / 1000;                   // the fall after the maximum
    };
    bool recordedEarly = false;
    // The loop ends at the first recorded specimen or at 14000 ms. The fall of 700 codes per
    // second after 8200 ms reaches the drop rule well before that.
    for (std::int32_t ms = 50; ms <= 14000 && s.state.procedure.specimenIndex == 0; ms += 50) {
        // The simulated clock is moved to the measurement's time before the reply is processed.
        d.platform.advanceTo(static_cast<std::uint64_t>(ms));
        Measurement m{};
        writeI16(m, meas::kForce, forceAt(ms));
        // 100 mm over 65535 codes is 655.35 codes/mm. 50 mm/min is 0.833 mm/s, which makes about
        // 546 codes per second.
        writeI16(m, meas::kDisplacement, ms * 546 / 1000);  // 50 mm/min
        m[meas::kStatus1] = kStatusRunning;
        Reply reply;
        reply.code = kPoll;
        reply.payload = m;
        // The reply goes through the same handling as a poll reply from the press, so the end is
        // judged on its way from the exchange.
        processReply(s, reply);
        // The display tick runs every 100 ms, once for every two measurements.
        if (ms % 100 == 0) displayTick(s);
        // Any end before the top of the rise at 8200 ms would have come from the stall or the
        // contact.
        if (ms < 8200 && s.state.procedure.specimenIndex != 0) recordedEarly = true;
    }
    EXPECT_FALSE(recordedEarly) << "ended at " << s.panel.stFmax1.text << " kN";
    ASSERT_EQ(s.state.procedure.specimenIndex, 1);
    const auto fmax = readShownNumber(s.panel.stFmax1.text);
    ASSERT_TRUE(fmax);
    // The top of the rise is 7000 × 250 / 26214 ≈ 66.8 kN.
    EXPECT_NEAR(*fmax, 7000 * 250.0 / 26214, 1.0);  // the mean of five measurements at the top
}

TEST(Gost12801End, NothingEndsInTheFirstSecondOrWithoutAnArmedSeries) {
    Loading l('s');
    // With no whole second of loading, even a break with a full drop ends nothing.
    l.s().state.run.testSeconds = 0;
    l.measure(5000, 0, 0.0, true);
    EXPECT_EQ(l.recorded(), 0);
    l.s().state.run.testSeconds = 1;
    // The step also needs an armed series, which is given by testRunning.
    l.s().state.run.testRunning = false;
    l.measure(5000, 0, 0.0, true);
    EXPECT_EQ(l.recorded(), 0);
}

// specimenBroken stays set after a specimen ends; the next specimen is judged on its own.
TEST(Gost12801End, ABrokenFlagLeftByTheLastSpecimenEndsNothing) {
    Loading l('s');
    // Only the stale specimenBroken is set. breakReported is false, the force is flat at rate 0
    // and there is no drop, so no rule applies at the default 0 °C.
    l.s().state.run.specimenBroken = true;
    l.measure(5000, 5000, 0.0);
    EXPECT_EQ(l.recorded(), 0);
    EXPECT_TRUE(l.s().panel.btPlay.down);
}

TEST(Gost12801End, StartClearsABreakLeftFromTheLastSpecimen) {
    Desk d;
    acceptKind(d.s(), 's');
    // A break left over from before Start must not end the new specimen at its first step.
    d.s().state.run.breakReported = true;
    ASSERT_TRUE(performAction(d.s(), "btPlay"));
    ASSERT_TRUE(d.p().btPlay.down);
    EXPECT_FALSE(d.s().state.run.breakReported);
}

struct RowCase {
    const char* what;
    char letter;
    int size;
    const char* span;
    std::int16_t fullScale;
    double forceKn;        // at the maximum
    double deformationMm;  // at the maximum
    const char* fmax;
    const char* dmax;
    const char* result;
};

// Hand-computed rows: forces of whole codes of 0.001 kN, deformations of 0.001 mm.
TEST(Gost12801End, TheRowOfEachKind) {
    const RowCase cases[] = {
        {"compression, 25 kN on 20 cm²", 's', 0, nullptr, 250, 25, 1.2, " 25.000", " 1.20", "12.50"},
        {"compression on a 1000 kN press", 's', 0, nullptr, 1000, 25, 1.2, "  25.00", " 1.20", "12.50"},
        {"compression, 25.0004 kN shown 25.000", 's', 0, nullptr, 250, 25.0004, 1.2, " 25.000", " 1.20", "12.50"},
        {"splitting, 30 kN on the 101 mm cylinder", 'r', 2, nullptr, 250, 30, 2.5, " 30.000", " 2.50", " 2.94"},
        {"bending, 2 kN on 160x40x40, 100 mm span", 'i', 0, "100", 250, 2, 1.5, "  2.000", " 1.50", " 4.69"},
        {"bending, 400 mm span", 'i', 0, "400", 250, 2, 1.5, "  2.000", " 1.50", "18.75"},
        {"shear, 20 kN at 4 mm", 'c', 0, nullptr, 250, 20, 4, " 20.000", " 4.00", "40.00"},
        {"Marshall, 20 kN at 4 mm", 'm', 2, nullptr, 250, 20, 4, " 20.000", " 4.00", "40.00"},
        // 25.0044 kN is shown as 25.004; the work follows the shown force (1250.22 J unrounded).
        {"shear from the force as shown", 'c', 0, nullptr, 250, 25.0044, 100, " 25.004", "100.00", "1250.20"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loading l(c.letter, c.size, nullptr, c.span);
        StationState& st = l.s().state;
        st.zone.forceFullScale = c.fullScale;
        // With this scale the maximum code 10000 comes out at exactly forceKn, and each
        // deformation code is 0.001 mm.
        st.zone.forceScale = c.forceKn / 10000.0;
        st.zone.displacementScale = 0.001;
        st.measure.deformationAtMaxCode = static_cast<std::int32_t>(std::lround(c.deformationMm * 1000));
        st.run.testSeconds = 7;
        // A reported break ends the specimen at once, whatever the force.
        l.measure(10000, 0, 0.0, true);
        ASSERT_EQ(l.recorded(), 1);
        const Panel& p = l.s().panel;
        EXPECT_EQ(p.stFmax1.text, c.fmax);
        EXPECT_EQ(p.stDmax1.text, c.dmax);
        EXPECT_EQ(p.stTime1.text, "7");
        EXPECT_EQ(p.stA1.text, c.result);
        // Recording a specimen clears the maximum and the seconds for the next one, and sets
        // specimenBroken.
        EXPECT_EQ(st.measure.forceMaxCode, 0);
        EXPECT_EQ(st.run.testSeconds, 0);
        EXPECT_TRUE(st.run.specimenBroken);
    }
}

TEST(Gost12801End, TheThirdSpecimenCompletesTheSeries) {
    Loading l('s');
    for (int i = 1; i <= 3; ++i) {
        // Each specimen is started by hand: Start down and its own duration 3, 4 and 5 s.
        l.s().panel.btPlay.down = true;
        l.s().state.run.testSeconds = 2 + i;
        // A maximum of 3000 codes or more with the force now at 0 is a drop that ends each
        // specimen at once.
        l.measure(3000 + i, 0, 0.0);
        ASSERT_EQ(l.recorded(), i);
        EXPECT_EQ(l.s().state.run.testRunning, i < 3);
        EXPECT_EQ(l.s().panel.btCalc12801.enabled, i == 3);
    }
    const Panel& p = l.s().panel;
    // The third specimen's duration, 2 + 3.
    EXPECT_EQ(p.stTime3.text, "5");
    EXPECT_TRUE(l.s().state.run.testComplete);
    // Start is refused now.
    l.s().state.display.playLatch = false;
    l.s().state.run.testRunning = true;  // even were the series still armed
    ASSERT_TRUE(performAction(l.s(), "btPlay"));
    EXPECT_FALSE(l.s().panel.btPlay.down);
    EXPECT_TRUE(l.s().panel.btBack.down);
}

// ---- Calculate ----

struct Rows {
    // Force, deformation and work texts of the three rows, as they are shown.
    const char* f[3];
    const char* d[3];
    const char* a[3];
};

// Writes the texts straight into the row fields, so Calculate reads exactly these strings.
void showRows(Panel& p, const Rows& r) {
    Control* f[] = {&p.stFmax1, &p.stFmax2, &p.stFmax3};
    Control* d[] = {&p.stDmax1, &p.stDmax2, &p.stDmax3};
    Control* a[] = {&p.stA1, &p.stA2, &p.stA3};
    for (int j = 0; j < 3; ++j) {
        f[j]->text = r.f[j];
        d[j]->text = r.d[j];
        a[j]->text = r.a[j];
    }
}

struct CalcCase {
    const char* what;
    char letter;
    int size;
    Rows rows;
    const char* strength;
    const char* strain;
    const char* modulus;
    const char* work;
    const char* line;
};

TEST(Gost12801Calculate, TheSeriesResultOfEachKind) {
    // Compression averages 12.5, 10 and 15. Bending's e of 0.0360 and its modulus of about 4.69 /
    // 0.036 ≈ 130 come from the rows. Shear is the mean of 40, 30 and 20. Marshall's mean of
    // 12.3433 is shown as 12.34. Kinds without a value show "-".
    const CalcCase cases[] = {
        {"compression", 's', 0, {{" 25.000", " 20.000", " 30.000"}, {"1", "1", "1"}, {"0", "0", "0"}},
         "12.50", "-", "-", "-", "Результат         Rc,Мпа = 12.50 "},
        {"compression, two decimals", 's', 0, {{"  25.00", "  25.00", "  25.00"}, {"1", "1", "1"}, {"0", "0", "0"}},
         "12.50", "-", "-", "-", "Результат         Rc,Мпа = 12.50 "},
        {"splitting", 'r', 2, {{" 30.000", " 30.000", " 30.000"}, {"1", "1", "1"}, {"0", "0", "0"}},
         " 2.94", "-", "-", "-", "Результат         Rp, МПа =  2.94 "},
        {"bending", 'i', 0, {{"  2.000", "  2.000", "  2.000"}, {" 1.50", " 1.50", " 1.50"}, {"0", "0", "0"}},
         "  4.69", "0.0360", "  130", "-", "Результат  Rи,Мпа=  4.69  e= 0.0360   E,МПа=   130 "},
        {"shear", 'c', 0, {{"1", "1", "1"}, {"1", "1", "1"}, {"40.00", "30.00", "20.00"}},
         "-", "-", "-", " 30.00", "Результат         А, Дж =  30.00 "},
        {"Marshall", 'm', 0, {{"1", "1", "1"}, {"1", "1", "1"}, {"12.34", "12.34", "12.35"}},
         "-", "-", "-", " 12.34", "Результат         А, Дж =  12.34 "},
    };
    for (const CalcCase& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        acceptKind(d.s(), c.letter, c.size);
        showRows(d.p(), c.rows);
        d.p().btCalc12801.enabled = true;
        ASSERT_TRUE(performAction(d.s(), "btCalc12801"));
        const Panel& p = d.p();
        EXPECT_EQ(p.str_R12801.text, c.strength);
        EXPECT_EQ(p.str_edef12801.text, c.strain);
        EXPECT_EQ(p.str_emod12801.text, c.modulus);
        EXPECT_EQ(p.str_A12801.text, c.work);
        EXPECT_EQ(p.st12801Rez.text, c.line);
        EXPECT_TRUE(p.st12801Rez.visible);
        // Calculate can be run only once per series. It hands over to Save.
        EXPECT_FALSE(p.btCalc12801.enabled);
        EXPECT_TRUE(p.btSave12801.enabled);
        EXPECT_TRUE(d.platform.warnings().empty());
    }
}

TEST(Gost12801Calculate, TheSeriesValuesAreKeptPerSpecimenAndMean) {
    Desk d;
    acceptKind(d.s(), 's');
    showRows(d.p(), {{" 25.000", " 20.000", " 30.000"}, {"1", "1", "1"}, {"0", "0", "0"}});
    ASSERT_TRUE(performAction(d.s(), "btCalc12801"));
    const auto& r = d.s().state.gost12801.strength12801;
    EXPECT_DOUBLE_EQ(r[0], 12.5);
    EXPECT_DOUBLE_EQ(r[1], 10.0);
    EXPECT_DOUBLE_EQ(r[2], 15.0);
    // Index 3 holds the mean of the three specimens. It is compared with a tolerance because it is
    // a sum divided by 3.
    EXPECT_NEAR(r[3], 12.5, 1e-12);
}

// A bending specimen whose deformation shows 0.00 has no modulus: "-", never inf or NaN.
TEST(Gost12801Calculate, ABendingSpecimenWithoutDeformationShowsNoModulus) {
    Desk d;
    acceptKind(d.s(), 'i');
    showRows(d.p(), {{"  2.000", "  2.000", "  2.000"}, {" 1.50", " 0.00", " 1.50"}, {"0", "0", "0"}});
    ASSERT_TRUE(performAction(d.s(), "btCalc12801"));
    const Panel& p = d.p();
    EXPECT_EQ(p.str_R12801.text, "  4.69");
    // 0.0240 is the mean of 0.0360, 0 and 0.0360, so the row with zero deformation still counts in
    // the strain.
    EXPECT_EQ(p.str_edef12801.text, "0.0240");
    EXPECT_EQ(p.str_emod12801.text, "-");
    EXPECT_EQ(p.st12801Rez.text, "Результат  Rи,Мпа=  4.69  e= 0.0240   E,МПа=     - ");
    // The modulus shown "-" must not be stored as inf or NaN.
    for (double v : d.s().state.gost12801.modulus12801) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(p.btSave12801.enabled);
}

// Row texts are read with "." as the decimal point; a text that is not a number stops the
// calculation with a message instead of counting as 0.
TEST(Gost12801Calculate, ARowTextThatIsNotANumberStopsIt) {
    // A comma decimal, text that is not a number, and an empty text are all refused.
    for (const char* bad : {"abc", "25,000", ""}) {
        SCOPED_TRACE(bad);
        Desk d;
        acceptKind(d.s(), 's');
        showRows(d.p(), {{" 25.000", bad, " 30.000"}, {"1", "1", "1"}, {"0", "0", "0"}});
        d.p().btCalc12801.enabled = true;
        // A previous result planted here must survive a refused calculation.
        d.p().str_R12801.text = "7.00";
        ASSERT_TRUE(performAction(d.s(), "btCalc12801"));
        EXPECT_EQ(d.platform.warnings().size(), 1u);
        EXPECT_EQ(d.platform.errorBeeps(), 1);
        EXPECT_EQ(d.p().str_R12801.text, "7.00");
        EXPECT_TRUE(d.p().btCalc12801.enabled);
        EXPECT_FALSE(d.p().btSave12801.enabled);
    }
}

TEST(Gost12801Calculate, ShownNumbersReadWithAPointOnly) {
    // Leading and trailing spaces are allowed, as the row formats pad their numbers with them.
    EXPECT_EQ(readShownNumber(" 25.000"), 25.0);
    EXPECT_EQ(readShownNumber("-1.5 "), -1.5);
    EXPECT_EQ(readShownNumber("7"), 7.0);
    EXPECT_FALSE(readShownNumber("25,000"));
    EXPECT_FALSE(readShownNumber("-"));
    EXPECT_FALSE(readShownNumber("1.5x"));
    // "inf" is refused even though it parses as a floating-point value, so no infinite result can
    // come from a row.
    EXPECT_FALSE(readShownNumber("inf"));
}

// ---- Whole series in training mode ----

struct SeriesRun {
    std::int16_t forceScale;  // kN
    char letter;
    int size;
    const char* speed;        // mm/min
    const char* temperature;  // °C
    const char* span;         // bending only
    // The tolerance around this value is 20 %.
    double expected;          // the typical per-specimen result the model's specimen gives
};

// Runs one specimen: Start, the end of the specimen, and the press back at its start.
void runSpecimen(TrainingStation& ts, int index) {
    Station& s = ts.station;
    // An ASSERT here leaves only this helper. The caller checks HasFatalFailure before going on.
    ASSERT_TRUE(performAction(s, "btPlay"));
    ASSERT_TRUE(s.panel.btPlay.down) << "Start refused before specimen " << index;
    // Runs the training model until the specimen is recorded, with a bound of 120000.
    ASSERT_TRUE(ts.runUntil([&] { return s.state.procedure.specimenIndex == index; }, 120000))
        << "specimen " << index << " never ended";
    // Lime on the zero-state field is taken as the press being back at its start.
    ASSERT_TRUE(ts.runUntil([&] { return s.panel.stZeroState.colour == Colour::Lime; }, 120000))
        << "the press did not return after specimen " << index;
    // A short run after the return, before the next Start.
    ts.runFor(300);
}

// Every kind at every speed and temperature it offers, on the default press (250 kN,
// 100 mm): the model's specimen reaches its maximum and the end rule of the kind ends it,
// three times, and the set is calculated and written.
TEST(Gost12801Training, EveryKindSpeedAndTemperatureRunsToTheJournal) {
    const SeriesRun cases[] = {
        // 9 MPa and 3.5 MPa on 40 cm², 1.2 MPa on 80 cm² (9.6 kN: a smaller specimen would
        // stay below the 2 % of the 250 kN scale from which the end rules look).
        {250, 's', 1, "3", "0", nullptr, 9.0},
        {250, 's', 1, "3", "+20", nullptr, 3.5},
        {250, 's', 2, "3", "+50", nullptr, 1.2},
        {250, 'r', 2, "3", "0", nullptr, 3.5},
        {250, 'r', 2, "50", "0", nullptr, 3.5},
        // 6 MPa in bending: 13.3 kN on the large prism; 2.6 kN on the small one, on a 25 kN
        // scale.
        {250, 'i', 1, "3", "+20", "300", 6.0},
        {25, 'i', 0, "3", "+20", "100", 6.0},
        // Work in J: 2.5 MPa on 80 cm² at 3.5 mm, and 1.3 MPa on 80 cm² at 3 mm.
        {250, 'c', 2, "50", "+50", nullptr, 0.5 * 20.0 * 3.5},
        {250, 'm', 2, "50", "+50", nullptr, 0.5 * 10.4 * 3.0},
    };
    for (const SeriesRun& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " at " + c.speed + " mm/min, " + c.temperature + " °C");
        // A training press with the given force scale. The small prism uses 25 kN so that its 2.6
        // kN force stays above the 2 % from which the end rules look.
        auto ts = trainingPress(c.forceScale);
        Station& s = ts->station;
        ASSERT_TRUE(performAction(s, "mnZ1"));
        // The journal is made present and opened before the series, so that Save has somewhere to
        // write.
        ts->platform.setJournalPresent(Journal::Gost12801, true);
        ts->platform.openJournal(Journal::Gost12801);
        ASSERT_TRUE(selectModeTab(s, ModeTab::Gost12801));
        chooseKind(s, c.letter);
        s.panel.cb12801SampleSize.itemIndex = c.size;
        chooseItem(s.panel.cbSpeed12801, c.speed);
        chooseItem(s.panel.cbSampleT, c.temperature);
        if (c.span != nullptr) s.panel.edPointLen.text = c.span;
        ASSERT_TRUE(performAction(s, "btG12801new"));
        ASSERT_TRUE(s.state.run.testRunning);
        std::int32_t highestForce = 0;
        for (int i = 1; i <= 3; ++i) {
            runSpecimen(*ts, i);
            // Stops the whole test after a fatal failure in runSpecimen, since the ASSERT there
            // only left the helper.
            if (HasFatalFailure()) return;
            // 26214 codes is the full scale, which the model's peak must stay under.
            highestForce = std::max<std::int32_t>(highestForce, s.model.state().specimenPeak);
        }
        EXPECT_LT(highestForce, 26214) << "the model stays within the full scale";
        const Panel& p = s.panel;
        for (const Control* a : {&p.stA1, &p.stA2, &p.stA3}) {
            const auto value = readShownNumber(a->text);
            ASSERT_TRUE(value) << a->text;
            EXPECT_NEAR(*value, c.expected, 0.2 * c.expected);
        }
        // A duration of "0" would mean that a row was never filled by a specimen.
        for (const Control* t : {&p.stTime1, &p.stTime2, &p.stTime3}) EXPECT_NE(t->text, "0");
        EXPECT_FALSE(s.state.run.testRunning);
        EXPECT_TRUE(p.lbDriveHint.visible);
        EXPECT_EQ(p.lbDriveHint.text, kGost12801Complete);
        ASSERT_TRUE(p.btCalc12801.enabled);
        ASSERT_TRUE(performAction(s, "btCalc12801"));
        ASSERT_TRUE(p.btSave12801.enabled);
        ASSERT_TRUE(performAction(s, "btSave12801"));
        // The second click must not add a record, since the first Save disables the button.
        ASSERT_TRUE(performAction(s, "btSave12801"));  // a double click writes one record
        const auto& records = ts->platform.journal(Journal::Gost12801).all();
        ASSERT_EQ(records.size(), 1u);
        // The record holds the texts exactly as shown, with the training-mode test type.
        EXPECT_EQ(records[0]["F2"], FieldValue(p.stFmax2.text));
        EXPECT_EQ(records[0]["Rcalc"], FieldValue(p.str_R12801.text));
        EXPECT_EQ(records[0]["As"], FieldValue(p.str_A12801.text));
        EXPECT_EQ(records[0]["Emod"], FieldValue(p.str_emod12801.text));
        EXPECT_EQ(records[0]["TestType"], FieldValue(std::string("УЧЕБНЫЙ")));
        // Each specimen's curve is kept with the record: its highest force is the row's.
        ASSERT_EQ(records[0].curves.size(), 3u);
        const Control* rows[] = {&p.stFmax1, &p.stFmax2, &p.stFmax3};
        for (std::size_t i = 0; i < 3; ++i) {
            const SpecimenCurve& curve = records[0].curves[i];
            EXPECT_EQ(curve.specimen, static_cast<int>(i) + 1);
            EXPECT_FALSE(curve.rejected);
            ASSERT_GT(curve.points.size(), 20u);
            std::int32_t peak = 0;
            for (const CurvePoint& point : curve.points) peak = std::max(peak, point.forceN);
            const double shown = readShownNumber(rows[i]->text).value_or(-1);
            // The curve's force is in N and the row's in kN. The tolerance is 3 % plus 0.01 kN.
            EXPECT_NEAR(peak / 1000.0, shown, 0.03 * shown + 0.01);
        }
        // After saving, the series can be printed but not saved again.
        EXPECT_FALSE(p.btSave12801.enabled);
        EXPECT_TRUE(p.btPrint12801.enabled);
    }
}

}  // namespace
