// Force verification in training mode, end to end on simulated time: the press model's
// sensor reads high by a known error, the assistant loads the press step by step, the
// simulated reference reads the model's true force, and the figures, the class and the
// linearizer's corrections follow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/settings_file.h"
#include "core/number_text.h"
#include "support/settings_folder.h"
#include "support/training_station.h"
#include "verification/corrections.h"
#include "verification/procedure.h"
#include "verification/verification_window.h"

using namespace station;
using station::test_support::SettingsFolder;
using station::test_support::TrainingStation;
using verification::AccuracyClass;
using verification::Method;

namespace {

VerificationInput goodInput() {
    VerificationInput in;
    in.dynamometerName = "ДОСМ-3-300";
    in.dynamometerNumber = "1234";
    in.certificateUntil = "31.12.2099";
    return in;
}

// The sensor of the issue: 1.5 % high at full scale, 0.5 % high at 20 % of it.
constexpr ForceSensorError kSensor{0.015, 0.0125};

std::unique_ptr<TrainingStation> pressWithSensorError(const SettingsFolder& folder) {
    auto ts = test_support::trainingPress(250);
    ts->platform.setProgramFolder(folder.path());
    ts->station.model.setForceSensorError(kSensor);
    return ts;
}

bool waiting(const Station& s) {
    const VerificationPhase phase = s.verification.phase;
    return phase == VerificationPhase::Reading || phase == VerificationPhase::AwaitReturn ||
           phase == VerificationPhase::Complete || phase == VerificationPhase::Interrupted;
}

// Runs the procedure, answering every step with the simulated reference (or the key, for the
// constant true force method, once the operator's hand has brought the true force to the
// step), until it completes, is interrupted or `limitMs` pass.
VerificationPhase runThrough(TrainingStation& ts, std::uint64_t limitMs = 900000) {
    Station& s = ts.station;
    const std::uint64_t end = ts.nowMs() + limitMs;
    while (ts.nowMs() < end) {
        if (!ts.runUntil([&] { return waiting(s); }, end - ts.nowMs())) break;
        const VerificationPhase phase = s.verification.phase;
        if (phase == VerificationPhase::Complete || phase == VerificationPhase::Interrupted) return phase;
        if (phase == VerificationPhase::Reading) {
            const bool taken = verificationReading(s, formatNumber("%.3f", simulatedReference(s)));
            EXPECT_TRUE(taken) << ts.platform.warnings().back();
            if (!taken) break;
        }
    }
    return s.verification.phase;
}

}  // namespace

TEST(VerificationProcedure, TrainingRunClassTwoThenCorrectedToClassOneAndTheFileHoldsTheCorrections) {
    SettingsFolder folder;
    auto ts = pressWithSensorError(folder);
    Station& s = ts->station;
    auto setup = readVerificationSetup(s, goodInput(), 1, Method::ConstantIndicated, true);
    ASSERT_TRUE(setup);
    ASSERT_TRUE(verificationStart(s, *setup));
    EXPECT_TRUE(s.model.dynamometerLoaded());
    ASSERT_EQ(runThrough(*ts), VerificationPhase::Complete) << s.verification.message;
    EXPECT_FALSE(s.model.dynamometerLoaded());

    const verification::Figures before = verificationFigures(s);
    ASSERT_EQ(before.steps.size(), 5U);
    for (const auto& step : s.verification.data.steps) {
        EXPECT_EQ(step.increasing.size(), 3U);
        EXPECT_TRUE(step.decreasing);
    }
    EXPECT_EQ(s.verification.data.zeros.size(), 4U);
    // The errors of the sensor: 0.5 % at 20 %, rising to 1.5 % at full scale.
    EXPECT_NEAR(before.steps.front().q, 0.5, 0.1);
    EXPECT_NEAR(before.steps.back().q, 1.5, 0.1);
    EXPECT_EQ(before.overall, AccuracyClass::Class2) << verification::className(before.overall);

    auto proposal = proposeCorrections(s, s.verification.data, 1);
    ASSERT_TRUE(proposal);
    EXPECT_TRUE(proposal->withinLimits);
    // The sensor's error is 0.375 % at 10 % of 250 kN (carried down from the steps at 20 and
    // 40 %), 0.875 % at 50 % and 1.5 % at 100 %: 94, 1094 and 3750 N, in whole codes of
    // 9.54 N.
    EXPECT_NEAR(proposal->newtons[0], 94, 20);
    EXPECT_NEAR(proposal->newtons[1], 1094, 40);
    EXPECT_NEAR(proposal->newtons[2], 3750, 60);
    EXPECT_NE(proposal->after.overall, AccuracyClass::None);
    EXPECT_LT(static_cast<int>(proposal->after.overall), static_cast<int>(AccuracyClass::Class2));

    ASSERT_TRUE(storeCorrections(s, *proposal));
    EXPECT_TRUE(s.settings.forceLinEnable);
    EXPECT_EQ(s.settings.flin100, proposal->codes[2]);
    Settings fromFile;
    SettingsFile(folder.path()).load(fromFile);
    EXPECT_TRUE(fromFile.forceLinEnable);
    EXPECT_EQ(fromFile.flin10, proposal->codes[0]);
    EXPECT_EQ(fromFile.flin50, proposal->codes[1]);
    EXPECT_EQ(fromFile.flin100, proposal->codes[2]);

    // A second run through the corrections: class 1 or better.
    ASSERT_TRUE(verificationStart(s, *setup));
    ASSERT_EQ(runThrough(*ts), VerificationPhase::Complete) << s.verification.message;
    const verification::Figures after = verificationFigures(s);
    EXPECT_NE(after.overall, AccuracyClass::None);
    EXPECT_LE(static_cast<int>(after.overall), static_cast<int>(AccuracyClass::Class1))
        << verification::className(after.overall);
    for (const auto& step : after.steps) EXPECT_LT(std::fabs(step.q), 0.5) << step.nominal;
}

TEST(VerificationProcedure, EveryTypedFieldIsCheckedWithAMessageNamingIt) {
    SettingsFolder folder;
    auto ts = pressWithSensorError(folder);
    Station& s = ts->station;
    struct Case {
        const char* what;
        VerificationInput input;
        const char* field;
    };
    const auto with = [](auto change) {
        VerificationInput in = goodInput();
        change(in);
        return in;
    };
    const Case cases[] = {
        {"four steps", with([](auto& in) { in.steps = "20 40 60 100"; }), "Ступени, % шкалы"},
        {"a step below 20 %", with([](auto& in) { in.steps = "10 30 50 70 100"; }), "Ступени, % шкалы"},
        {"a step above 100 %", with([](auto& in) { in.steps = "20 40 60 80 120"; }), "Ступени, % шкалы"},
        {"not a number", with([](auto& in) { in.steps = "20 40 6o 80 100"; }), "Ступени, % шкалы"},
        {"not rising", with([](auto& in) { in.steps = "20 60 40 80 100"; }), "Ступени, % шкалы"},
        {"thirteen steps", with([](auto& in) { in.steps = "20 25 30 35 40 45 50 55 60 70 80 90 100"; }),
         "Ступени, % шкалы"},
        {"no reference name", with([](auto& in) { in.dynamometerName = "  "; }), "Эталонный динамометр"},
        {"no reference number", with([](auto& in) { in.dynamometerNumber = ""; }), "Заводской номер"},
        {"no such date", with([](auto& in) { in.certificateUntil = "30.02.2030"; }), "Свидетельство действительно до"},
        {"not a date", with([](auto& in) { in.certificateUntil = "2030-01-01"; }), "Свидетельство действительно до"},
        {"expired", with([](auto& in) { in.certificateUntil = "01.01.2001"; }), "Свидетельство действительно до"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = ts->platform.warnings().size();
        EXPECT_FALSE(readVerificationSetup(s, c.input, 1, Method::ConstantIndicated, false));
        ASSERT_EQ(ts->platform.warnings().size(), before + 1);
        EXPECT_NE(ts->platform.warnings().back().find(c.field), std::string::npos) << ts->platform.warnings().back();
    }
    // Six steps with decimals, separated by blanks and semicolons, are taken.
    const auto setup = readVerificationSetup(s, with([](auto& in) { in.steps = "20; 30.5 45 60 80 100"; }), 2,
                                             Method::ConstantTrue, true);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->stepPercents, (std::vector<double>{20, 30.5, 45, 60, 80, 100}));
    EXPECT_EQ(setup->zone, 2);

    // The reference reading: a number within 10 % of the indication.
    ASSERT_TRUE(verificationStart(s, *readVerificationSetup(s, goodInput(), 1, Method::ConstantIndicated, false)));
    ASSERT_TRUE(ts->runUntil([&] { return s.verification.phase == VerificationPhase::Reading; }, 120000));
    for (const char* bad : {"", "abc", "50,0,0", "-50", "10"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(verificationReading(s, bad));
        EXPECT_NE(ts->platform.warnings().back().find("Показание эталона, кН"), std::string::npos)
            << ts->platform.warnings().back();
        EXPECT_EQ(s.verification.phase, VerificationPhase::Reading);
    }
    EXPECT_TRUE(s.verification.data.steps[0].increasing.empty());
    EXPECT_TRUE(verificationReading(s, formatNumber("%.3f", simulatedReference(s))));
    EXPECT_EQ(s.verification.data.steps[0].increasing.size(), 1U);
}

TEST(VerificationProcedure, ReturnAndEmergencyInterruptAndTheRunResumesAtItsStep) {
    SettingsFolder folder;
    auto ts = pressWithSensorError(folder);
    Station& s = ts->station;
    const auto setup = readVerificationSetup(s, goodInput(), 1, Method::ConstantIndicated, false);
    ASSERT_TRUE(verificationStart(s, *setup));
    VerificationRun& r = s.verification;

    // Two steps of the first series taken, the press loading toward the third: the
    // operator's Return.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ts->runUntil([&] { return r.phase == VerificationPhase::Reading; }, 120000));
        ASSERT_TRUE(verificationReading(s, formatNumber("%.3f", simulatedReference(s))));
    }
    ASSERT_TRUE(ts->runUntil([&] { return s.state.measure.forceAvg20 > 110; }, 60000));
    EXPECT_EQ(r.phase, VerificationPhase::Loading);
    performAction(s, "btBack");
    ts->runFor(200);
    EXPECT_EQ(r.phase, VerificationPhase::Interrupted);
    EXPECT_NE(r.message.find("ступень 3"), std::string::npos) << r.message;
    EXPECT_EQ(s.state.link.controlWord[cw::kMode], kModeReturn);
    ASSERT_TRUE(ts->runUntil([&] { return s.state.measure.forceAvg20 < 2; }, 60000));

    // Resumed: the third step is loaded again; the readings taken stay.
    ASSERT_TRUE(verificationResume(s));
    EXPECT_EQ(r.step, 2);
    ASSERT_TRUE(ts->runUntil([&] { return r.phase == VerificationPhase::Reading; }, 120000));
    EXPECT_NEAR(s.state.measure.forceAvg20, 150, 3);
    ASSERT_TRUE(verificationReading(s, formatNumber("%.3f", simulatedReference(s))));

    // АВАРИЯ while the press holds the fourth step: the press returns and hand control is
    // disarmed; resuming accepts hand control again and goes on from the fourth step.
    ASSERT_TRUE(ts->runUntil([&] { return r.phase == VerificationPhase::Settling; }, 120000));
    performAction(s, "btEM");
    ts->runFor(200);
    EXPECT_EQ(r.phase, VerificationPhase::Interrupted);
    EXPECT_EQ(s.state.link.controlWord[cw::kMode], kModeReturn);
    EXPECT_FALSE(s.state.run.testRunning);
    ASSERT_TRUE(ts->runUntil([&] { return s.state.measure.forceAvg20 < 2; }, 60000));
    ASSERT_TRUE(verificationResume(s));
    EXPECT_TRUE(s.state.run.testRunning);
    EXPECT_EQ(r.step, 3);

    ASSERT_EQ(runThrough(*ts), VerificationPhase::Complete) << r.message;
    for (const auto& step : r.data.steps) EXPECT_EQ(step.increasing.size(), 3U) << step.nominal;
    EXPECT_EQ(r.data.zeros.size(), 3U);
    EXPECT_EQ(verificationFigures(s).overall, AccuracyClass::Class2);
}

TEST(VerificationProcedure, ConstantTrueForceTheOperatorLoadsByHandAndRecordsTheIndication) {
    SettingsFolder folder;
    auto ts = pressWithSensorError(folder);
    Station& s = ts->station;
    const auto setup = readVerificationSetup(s, goodInput(), 1, Method::ConstantTrue, false);
    ASSERT_TRUE(verificationStart(s, *setup));
    VerificationRun& r = s.verification;
    EXPECT_EQ(r.phase, VerificationPhase::Reading);  // the operator drives: nothing moves by itself
    EXPECT_FALSE(verificationReading(s, "50"));      // no reference to type in this method

    for (int series = 0; series < 3; ++series) {
        for (std::size_t step = 0; step < r.data.steps.size(); ++step) {
            // The operator: up at 5 kN/s, stopped as the reference reaches the step's force.
            const double target = r.data.steps[step].nominal;
            performAction(s, "btUp");
            for (int i = 0; i < 10 && s.state.drive.handSpeed < 5; ++i) performAction(s, "btPLUS");
            performAction(s, "btPlay");
            ASSERT_TRUE(ts->runUntil([&] { return simulatedReference(s) >= target - 0.2; }, 120000));
            performAction(s, "btStop");
            ts->runFor(2000);
            ASSERT_TRUE(verificationRecordIndicated(s));
        }
        EXPECT_EQ(r.phase, VerificationPhase::AwaitReturn);
        ts->runFor(1000);
        EXPECT_EQ(r.phase, VerificationPhase::AwaitReturn);  // the zero waits for the operator's return
        performAction(s, "btBack");
        ASSERT_TRUE(ts->runUntil([&] { return r.phase != VerificationPhase::Returning && r.phase != VerificationPhase::AwaitReturn; }, 60000));
    }
    EXPECT_EQ(r.phase, VerificationPhase::Complete);
    EXPECT_EQ(r.data.zeros.size(), 3U);
    const verification::Figures f = verificationFigures(s);
    ASSERT_EQ(f.steps.size(), 5U);
    // The reference stood at the step's force (within the operator's stop), the indication
    // reads the sensor's error above it.
    EXPECT_NEAR(f.steps.front().q, 0.5, 0.6);
    EXPECT_NEAR(f.steps.back().q, 1.5, 0.6);
}

TEST(VerificationProcedure, TheWindowRunsItAndStoresTheCorrectionsOnlyOnTheOperatorsWord) {
    SettingsFolder folder;
    auto ts = pressWithSensorError(folder);
    Station& s = ts->station;
    VerificationWindow w(s);
    EXPECT_TRUE(w.panel.gbVerModel.visible);  // training mode: the model's sensor can be set
    w.panel.edVerModelScale.text = "1.5";
    w.panel.edVerModelNonLin.text = "1.25";
    w.perform("btVerModelApply");
    EXPECT_EQ(s.model.forceSensorError(), kSensor);
    w.panel.edVerModelScale.text = "7";
    w.perform("btVerModelApply");
    EXPECT_NE(ts->platform.warnings().back().find("Ошибка шкалы модели, %"), std::string::npos);
    EXPECT_EQ(s.model.forceSensorError(), kSensor);

    w.panel.edVerDynName.text = "ДОСМ-3-300";
    w.panel.edVerDynNumber.text = "1234";
    w.panel.edVerCertificate.text = "31.12.2099";
    w.perform("btVerStart");
    EXPECT_FALSE(w.panel.btVerStart.enabled);
    EXPECT_FALSE(w.panel.btVerPropose.enabled);
    while (s.verification.phase != VerificationPhase::Complete) {
        ASSERT_TRUE(ts->runUntil([&] { return waiting(s); }, 300000));
        ASSERT_EQ(s.verification.phase == VerificationPhase::Reading || s.verification.phase == VerificationPhase::Complete,
                  true);
        if (s.verification.phase != VerificationPhase::Reading) break;
        w.refresh();
        ASSERT_TRUE(w.panel.btVerReading.enabled);
        w.perform("btVerSimulate");
        w.perform("btVerReading");
    }
    w.refresh();
    EXPECT_NE(w.panel.lbVerClass.text.find("Класс: 2"), std::string::npos) << w.panel.lbVerClass.text;
    ASSERT_TRUE(w.panel.btVerPropose.enabled);
    w.perform("btVerPropose");
    EXPECT_NE(w.panel.memoVerCorrections.text.find("в точке 100 %"), std::string::npos);
    ASSERT_TRUE(w.panel.btVerStore.enabled);

    // Cancelled: nothing changes.
    ts->platform.setConfirmAnswer(false);
    w.perform("btVerStore");
    EXPECT_FALSE(s.settings.forceLinEnable);
    EXPECT_EQ(s.settings.flin100, 0);
    ts->platform.setConfirmAnswer(true);
    w.perform("btVerStore");
    EXPECT_TRUE(s.settings.forceLinEnable);
    EXPECT_GT(s.settings.flin100, 380);
    EXPECT_NE(folder.read().find("FORCE_LIN_ENABLE=1"), std::string::npos);
}
