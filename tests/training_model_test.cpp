#include "core/training_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/float_to_int.h"

using namespace station;

namespace {

// 12.5 kN/s at a 250 kN force full scale, in force codes per second.
constexpr std::int16_t kLoadingSpeed = 1310;

ControlWord makeControlWord(std::uint8_t mode, std::uint8_t loop, std::int16_t speed) {
    ControlWord word{};
    word[cw::kMode] = mode;
    word[cw::kLoop] = loop;
    word[cw::kFlags] = kFlagPump;
    writeI16(word, cw::kSpeed, speed);
    return word;
}

// Drives the model as the training tick does: one step every 10 ms, and on every fifth
// tick an exchange, which sends the new ControlWord once after a command and polls
// otherwise. Each poll reply is checked against the values the previous step left.
class PressBench {
public:
    TrainingModel model;
    std::int32_t testSeconds = 0;
    std::vector<TrainingModel::ModelReply> replies;

    PressBench() { model.enterTrainingMode(); }
    explicit PressBench(const TrainingModelState& state) : model(state) {}

    const TrainingModelState& state() const { return model.state(); }

    void command(std::uint8_t mode, std::uint8_t loop, std::int16_t speed) {
        word_ = makeControlWord(mode, loop, speed);
        commandPending_ = true;
    }

    void tick() {
        if (tick_ % 5 == 0) {
            const std::uint8_t request = commandPending_ ? kDriveCommand : kPoll;
            commandPending_ = false;
            const TrainingModelState before = model.state();
            model.intake(request, word_, testSeconds);
            if (request == kPoll) {
                expectReplyOf(before);
                replies.push_back(model.reply());
            }
        } else {
            model.step(testSeconds);
        }
        ++tick_;
    }

    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            tick();
        }
    }

    // Runs the ticks before the next exchange, so that the next tick is an exchange.
    void runToExchange() {
        while (tick_ % 5 != 0) {
            tick();
        }
    }

    // Runs until the condition holds after a tick; returns the number of ticks taken, or -1.
    template <typename Condition>
    int runUntil(Condition condition, int limit) {
        for (int i = 1; i <= limit; ++i) {
            tick();
            if (condition(model.state())) {
                return i;
            }
        }
        return -1;
    }

private:
    void expectReplyOf(const TrainingModelState& before) const {
        const auto& reply = model.reply();
        ASSERT_EQ(reply.code, kPoll);
        const auto& m = reply.measurement;
        EXPECT_EQ(readI16(m, meas::kForce), static_cast<std::int16_t>(before.forceOut));
        EXPECT_EQ(readI16(m, meas::kDisplacement), static_cast<std::int16_t>(before.positionOut));
        EXPECT_EQ(m[meas::kStatus1], before.status1);
        EXPECT_EQ(m[meas::kStatus2], before.status2);
        for (std::size_t i : {2U, 3U, 6U, 7U, 10U, 11U}) {
            EXPECT_EQ(m[i], 0) << "byte " << i;
        }
    }

    ControlWord word_{};
    bool commandPending_ = false;
    int tick_ = 0;
};

// A bench whose piston has just found the specimen under force feedback.
PressBench benchAtContact(std::int16_t speed) {
    PressBench bench;
    bench.command(kModeStart, kLoopForce, speed);
    const int ticks = bench.runUntil([](const TrainingModelState& s) { return s.contact; }, 2000);
    EXPECT_GT(ticks, 0);
    return bench;
}

TrainingModelState readyState() {
    TrainingModelState s;
    s.gainForce = 0.15F;
    s.gainDisp = 2.0F;
    return s;
}

}  // namespace

TEST(FloatToInt, TruncatesTowardZeroAndNeverLeavesTheRange) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {3.0e9, kMax},
        {-3.0e9, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncateToInt32(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(low16(40000), -25536);
    EXPECT_EQ(low16(-32769), 32767);
    EXPECT_EQ(truncateToLow16(65536.0 + 1234.9), 1234);
    EXPECT_EQ(truncateToLow16(1.0e12), -1);  // clamped to 0x7FFFFFFF, low 16 bits 0xFFFF
}

TEST(TrainingModel, EnteringTrainingModeResetsOnlyPistonForceAndGains) {
    TrainingModelState kept;
    kept.modelPosition = 3000;
    kept.modelForce = 900;
    kept.positionOut = 3000;
    kept.contact = true;
    kept.target = 777.0F;
    kept.stiffness = 5.0F;
    TrainingModel model(kept);
    model.enterTrainingMode();

    const auto& s = model.state();
    EXPECT_EQ(s.modelPosition, -512);
    EXPECT_EQ(s.modelForce, 0);
    EXPECT_FLOAT_EQ(s.gainForce, 0.15F);
    EXPECT_FLOAT_EQ(s.gainDisp, 2.0F);
    EXPECT_EQ(s.positionOut, 3000);
    EXPECT_TRUE(s.contact);
    EXPECT_FLOAT_EQ(s.target, 777.0F);
    EXPECT_FLOAT_EQ(s.stiffness, 5.0F);
}

TEST(TrainingModel, ReplyAreaHoldsCodeZeroUntilAnswerAndAPollGivesThePreviousStepsValues) {
    TrainingModelState s = readyState();
    s.forceOut = -2;
    s.positionOut = 0x1234;
    s.status1 = kStatusRunning | kStatusStopped | kStatusAtLimit;
    s.status2 = kStatusBreak;
    TrainingModel model(s);
    model.step(0);
    EXPECT_EQ(model.reply().code, 0);
    EXPECT_EQ(model.reply().measurement, Measurement{});

    TrainingModel fresh(s);
    fresh.intake(kPoll, ControlWord{}, 0);
    const Measurement expected{0xFE, 0xFF, 0, 0, 0x34, 0x12, 0, 0, 0x15, 0x01, 0, 0};
    EXPECT_EQ(fresh.reply().code, kPoll);
    EXPECT_EQ(fresh.reply().measurement, expected);
    EXPECT_NE(fresh.state().positionOut, 0x1234);  // the step after the answer moved on

    // A regulator read or write gets no answer: the last poll reply stays.
    fresh.intake(kRegulatorRead, ControlWord{}, 0);
    fresh.intake(kRegulatorWrite, ControlWord{}, 0);
    EXPECT_EQ(fresh.reply().code, kPoll);
    EXPECT_EQ(fresh.reply().measurement, expected);

    // A drive command is answered as on the line, without data: the last poll's
    // measurement is not handed over a second time.
    fresh.intake(kDriveCommand, makeControlWord(kModeStop, kLoopForce, 0), 0);
    EXPECT_EQ(fresh.reply().code, kDriveCommand);
    EXPECT_EQ(fresh.reply().measurement, Measurement{});
}

TEST(TrainingModel, DriveCommandTakesModeLoopAndSpeed) {
    TrainingModel model(readyState());
    model.intake(kDriveCommand, makeControlWord(kModeReturn, kLoopDisplacement, -1234), 0);
    EXPECT_EQ(model.state().cwMode, kModeReturn);
    EXPECT_EQ(model.state().cwLoop, kLoopDisplacement);
    EXPECT_EQ(model.state().cwSpeed, -1234);
    EXPECT_EQ(model.reply().code, kDriveCommand);
}

TEST(TrainingModel, ContactIsBelievedOnlyAfterTheStartHasSettled) {
    // The piston already presses on the specimen when the start arrives.
    TrainingModelState s = readyState();
    s.modelPosition = 1100;
    s.positionOut = 1100;
    s.forceOut = 608;
    PressBench bench(s);
    bench.command(kModeStart, kLoopForce, kLoadingSpeed);

    bench.run(246);
    EXPECT_GT(bench.state().forceOut, 31);
    EXPECT_FALSE(bench.state().contact);

    const std::int16_t before = bench.state().modelPosition;
    bench.run(1);  // the 247th step: 2.46 s after the start step
    EXPECT_TRUE(bench.state().contact);
    EXPECT_EQ(bench.state().driveOut, -128);
    EXPECT_EQ(bench.state().modelPosition, before - 26);  // truncate(-128 * 0.2 + position)
    bench.run(1);
    EXPECT_EQ(bench.state().driveOut, -128);
    bench.run(1);
    EXPECT_NE(bench.state().driveOut, -128);  // two steps of back-off only
    EXPECT_EQ(bench.state().activeLoop, kLoopForce);
}

TEST(TrainingModel, LoadingApproachesFindsContactLoadsAndBreaksTheSpecimen) {
    PressBench bench;
    bench.command(kModeStart, kLoopForce, kLoadingSpeed);

    // Approach: the piston rises from below the specimen in displacement control.
    std::int32_t forceSeen = 0;
    std::int32_t positionSeen = 0;
    const int contactTicks = bench.runUntil(
        [&](const TrainingModelState& s) {
            if (s.contact) {
                return true;
            }
            forceSeen = s.forceOut;
            positionSeen = s.positionOut;
            return false;
        },
        2000);
    ASSERT_GT(contactTicks, 0);
    EXPECT_GE(contactTicks, 247);
    EXPECT_GT(forceSeen, 31);
    EXPECT_GE(positionSeen, 1032);  // a force above 31 codes needs 8 codes of travel
    EXPECT_EQ(bench.state().status1, kStatusRunning);

    // Loading in force feedback until the specimen fails.
    std::int32_t peakForce = 0;
    std::int32_t peakTravel = 0;
    int forceAt500 = -1;
    int forceAt1500 = -1;
    int collapseTravel = -1;
    for (int tick = 1; tick <= 400 && collapseTravel < 0; ++tick) {
        bench.tick();
        const auto& s = bench.state();
        if (s.modelTravel >= 10 && s.modelTravel <= 250) {
            ASSERT_EQ(s.modelForce, 8 * s.modelTravel) << "tick " << tick;
        }
        if (s.modelForce > peakForce) {
            peakForce = s.modelForce;
            peakTravel = s.modelTravel;
        }
        if (forceAt500 < 0 && s.modelForce >= 500) {
            forceAt500 = tick;
        }
        if (forceAt1500 < 0 && s.modelForce >= 1500) {
            forceAt1500 = tick;
        }
        if (s.modelForce < peakForce - 512) {
            collapseTravel = s.modelTravel;
        }
    }
    EXPECT_LE(peakTravel, 250);
    EXPECT_GE(peakForce, 1900);
    EXPECT_GT(collapseTravel, 250);
    EXPECT_LT(collapseTravel, 280);

    // The force rose at the set-point rate (1310 codes/s) within the correction band.
    ASSERT_GT(forceAt1500, forceAt500);
    const double rate = 1000.0 / ((forceAt1500 - forceAt500) * 0.01);
    EXPECT_NEAR(rate, kLoadingSpeed, 0.1 * kLoadingSpeed);
    EXPECT_FALSE(bench.replies.empty());
}

TEST(TrainingModel, StopOrZeroSpeedDisplacementFeedbackHoldsThePosition) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t status1;
    };
    for (const Case c : {Case{kModeStart, kStatusRunning}, Case{kModeStop, kStatusStopped}}) {
        PressBench bench = benchAtContact(kLoadingSpeed);
        bench.run(100);  // load to about 1000 codes
        ASSERT_GT(bench.state().modelForce, 500);

        const std::int16_t atCommand = bench.state().modelPosition;
        bench.command(c.mode, kLoopDisplacement, 0);
        bench.run(20);
        const auto held = bench.state();
        EXPECT_NEAR(held.modelPosition, atCommand, 10);
        bench.run(300);
        EXPECT_EQ(bench.state().modelPosition, held.modelPosition) << int(c.mode);
        EXPECT_EQ(bench.state().modelForce, held.modelForce);
        EXPECT_EQ(bench.replies.back().measurement[meas::kStatus1], c.status1);
    }
}

TEST(TrainingModel, ReturnSettlesWhereDisplacementPlusAFifthOfForceIsZeroAndTheNextStartApproachesAgain) {
    PressBench bench = benchAtContact(kLoadingSpeed);
    bench.run(100);
    ASSERT_GT(bench.state().modelPosition, 1100);

    // Near the specimen the return regulator (gain 4) works on displacement + 0.2 x force.
    bench.runToExchange();
    const auto loaded = bench.state();
    ASSERT_LT(loaded.positionOut, 2621);
    ASSERT_GT(loaded.forceOut, 1000);
    bench.command(kModeReturn, kLoopForce, kLoadingSpeed);
    bench.tick();
    const double firstDrive = -4.0 * (loaded.positionOut + 0.2 * loaded.forceOut);
    EXPECT_NEAR(bench.state().driveOut, firstDrive, 1.0);
    bench.run(9);
    EXPECT_EQ(bench.replies.back().measurement[meas::kStatus1], kStatusReturning);
    EXPECT_FALSE(bench.state().contact);
    EXPECT_FALSE(bench.state().started);

    for (int i = 0; i < 100; ++i) {
        bench.tick();
        const auto& s = bench.state();
        if (i >= 20) {
            EXPECT_LE(std::abs(s.positionOut), 2);
            EXPECT_LE(std::fabs(s.positionOut + 0.2 * s.forceOut), 2.0);
        }
    }

    bench.command(kModeStart, kLoopForce, kLoadingSpeed);
    const int ticks = bench.runUntil([](const TrainingModelState& s) { return s.contact; }, 2000);
    EXPECT_GE(ticks, 247);
}

TEST(TrainingModel, ForceLimitFreezesTheRampAndOverloadFaultsAndReturns) {
    // A very fast force ramp overshoots the limits.
    PressBench bench = benchAtContact(25000);
    ASSERT_GT(bench.runUntil([](const TrainingModelState& s) { return s.forceOut > 32000; }, 1000), 0);

    // Above 32000 codes: stopped is reported, the target no longer ramps.
    bench.run(1);
    const float frozen = bench.state().target;
    EXPECT_EQ(bench.state().status1 & (kStatusStopped | kStatusRunning), kStatusStopped | kStatusRunning);
    bench.run(1);
    EXPECT_EQ(bench.state().target, frozen);

    // Above 32700 codes: the fault is reported and the piston returns at the clamped rate.
    ASSERT_GT(bench.runUntil([](const TrainingModelState& s) { return s.fault; }, 100), 0);
    EXPECT_EQ(bench.state().status2, kStatusBreak);
    EXPECT_EQ(bench.state().status1, kStatusReturning | kStatusAtLimit);
    EXPECT_EQ(bench.state().driveOut, -16000);

    // A start is refused while the fault stands.
    bench.command(kModeStart, kLoopForce, kLoadingSpeed);
    bench.run(200);
    EXPECT_FALSE(bench.state().running);
    EXPECT_TRUE(bench.state().returning);
    EXPECT_EQ(bench.replies.back().measurement[meas::kStatus2], kStatusBreak);
    EXPECT_LE(std::abs(bench.state().positionOut), 2);

    // A return clears it; the next start runs and approaches again.
    bench.command(kModeReturn, kLoopForce, kLoadingSpeed);
    bench.run(10);
    EXPECT_EQ(bench.replies.back().measurement[meas::kStatus2], 0);
    bench.command(kModeStart, kLoopForce, kLoadingSpeed);
    bench.run(10);
    EXPECT_TRUE(bench.state().running);
    EXPECT_EQ(bench.replies.back().measurement[meas::kStatus1], kStatusRunning);
}

TEST(TrainingModel, RunawayOutputAverageFaultsUntilAReturnClearsIt) {
    TrainingModelState s = readyState();
    s.outputAverage = 30000.0F;
    PressBench bench(s);
    bench.command(kModeStart, kLoopForce, kLoadingSpeed);
    bench.run(50);
    EXPECT_TRUE(bench.state().fault);
    EXPECT_FALSE(bench.state().running);

    bench.command(kModeReturn, kLoopForce, kLoadingSpeed);
    bench.run(5);
    EXPECT_FALSE(bench.state().fault);
    EXPECT_EQ(bench.state().outputAverage, 0.0F);
    bench.command(kModeStart, kLoopForce, kLoadingSpeed);
    bench.run(5);
    EXPECT_TRUE(bench.state().running);
    EXPECT_FALSE(bench.state().fault);
}

TEST(TrainingModel, MillisecondTickWrapsAtExactlyOneSecondAndSettleTimerStopsAtTwo) {
    TrainingModel model(readyState());
    model.step(0);  // approach speed and loop are taken: the tick restarts from 0
    ASSERT_EQ(model.state().msTick, 0);
    for (int i = 0; i < 99; ++i) {
        model.step(0);
    }
    EXPECT_EQ(model.state().msTick, 990);
    model.step(0);
    EXPECT_EQ(model.state().msTick, 0);
    for (int i = 0; i < 300; ++i) {
        model.step(0);
    }
    EXPECT_EQ(model.state().settleTimer, 2000);
}

TEST(TrainingModel, IdenticalRunsGiveIdenticalReplies) {
    auto run = [] {
        PressBench bench;
        bench.command(kModeStart, kLoopForce, kLoadingSpeed);
        bench.run(700);
        bench.command(kModeReturn, kLoopForce, kLoadingSpeed);
        bench.run(100);
        return bench.replies;
    };
    const auto first = run();
    const auto second = run();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].code, second[i].code);
        EXPECT_EQ(first[i].measurement, second[i].measurement) << "reply " << i;
    }
}

TEST(TrainingModel, StepsBeforeEnteringTrainingModeDoNotPoisonTheRegulator) {
    // Without gains the bumpless re-initialisation cannot divide by the gain; the target
    // must stay a number so that the model works once training mode is entered.
    TrainingModel model;
    model.intake(kDriveCommand, makeControlWord(kModeStart, kLoopForce, kLoadingSpeed), 0);
    for (int i = 0; i < 50; ++i) {
        model.step(0);
    }
    EXPECT_TRUE(std::isfinite(model.state().target));

    model.enterTrainingMode();
    bool contact = false;
    for (int i = 0; i < 2000 && !contact; ++i) {
        model.step(0);
        contact = model.state().contact;
    }
    EXPECT_TRUE(contact);
}

TEST(TrainingModel, ForceSensorErrorAndADynamometerThatTakesTheFullScale) {
    // The sensor reads 1.5 % high at full scale and 0.5 % high at 20 % of it: the error
    // falls by 1.25 % over the scale.
    TrainingModel sensor;
    sensor.setForceSensorError({0.015, 0.0125});
    EXPECT_EQ(sensor.sensorReading(26214), 26607);  // 26214 × 1.015 = 26607.2
    EXPECT_EQ(sensor.sensorReading(5243), 5269);    // 5243 × 1.005 = 5269.2
    EXPECT_EQ(sensor.sensorReading(0), 0);
    EXPECT_EQ(TrainingModel().sensorReading(13107), 13107);  // no error set: the true force

    // Loaded in force feedback with the dynamometer between the platens, the press passes
    // the spring's failure near 2000 codes and carries 90 % of the full scale; the regulator
    // follows the sensor, so the reported force is the sensor's reading of the true force.
    PressBench bench = benchAtContact(kLoadingSpeed * 4);
    bench.model.setForceSensorError({0.015, 0.0125});
    bench.model.loadDynamometer(true);
    const int ticks = bench.runUntil([](const TrainingModelState& s) { return s.forceOut > 23593; }, 20000);
    ASSERT_GT(ticks, 0);
    bench.command(kModeStop, kLoopForce, 0);
    bench.run(300);
    const TrainingModelState& s = bench.state();
    EXPECT_FALSE(s.fault);
    EXPECT_EQ(s.forceOut, bench.model.sensorReading(s.modelForce));
    EXPECT_EQ(bench.model.trueForceCodes(), s.modelForce);
    EXPECT_GT(s.forceOut, s.modelForce * 1.012);  // about 1.4 % high near 90 %
    // Held: the force stays where the stop found it.
    const std::int32_t held = s.forceOut;
    bench.run(500);
    EXPECT_NEAR(bench.state().forceOut, held, 30);
}
