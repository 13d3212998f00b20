#include "core/training_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/float_to_int.h"

namespace station {

namespace {

constexpr std::int32_t kTickMs = 10;
constexpr std::int32_t kTickWrapMs = 1000;
constexpr std::int32_t kSettleLimitMs = 2000;
constexpr std::int32_t kStartCountdownMs = 1500;
constexpr std::int32_t kSettleReleaseAtMs = 50;  // countdown value at which settling begins
constexpr std::int32_t kSettledMs = 1000;        // settling needed before contact is believed
constexpr std::int32_t kBackoffMs = 20;          // two steps of back-off after contact
constexpr std::int32_t kBackoffDrive = -128;
constexpr std::int32_t kRateIntervalMs = 200;
constexpr std::int32_t kAverageSteps = 100;

constexpr std::int32_t kApproachSpeed = 250;  // codes per second
constexpr float kContactForce = 31.0F;
constexpr float kForceLimit = 32000.0F;
constexpr float kFaultLimit = 32700.0F;
constexpr float kAverageFaultLimit = 26214.0F;
constexpr float kOutputLimitFlag = 13107.0F;
constexpr float kOutputClamp = 32000.0F;

constexpr float kReturnGain = 4.0F;
constexpr float kReturnNearLimit = 2621.0F;  // below this displacement the return settles
constexpr float kReturnFarFeedback = 4000.0F;

constexpr std::int16_t kContactPosition = 1024;
constexpr std::int32_t kFailureTravelLow = 250;
constexpr std::int32_t kFailureTravelHigh = 280;
constexpr std::int32_t kLongTestSeconds = 45;

}  // namespace

void TrainingModel::enterTrainingMode() {
    state_.modelPosition = -512;
    state_.modelForce = 0;
    state_.gainForce = 0.15F;
    state_.gainDisp = 2.0F;
}

void TrainingModel::intake(std::uint8_t subCommand, const ControlWord& controlWord, std::int32_t testSeconds) {
    switch (subCommand) {
        case kPoll:
            fillMeasurementReply();
            break;
        case kDriveCommand:
            state_.cwMode = controlWord[cw::kMode];
            state_.cwLoop = controlWord[cw::kLoop];
            state_.cwSpeed = readI16(controlWord, cw::kSpeed);
            // Answered as the controller on the line answers it: a drive-command reply
            // without data. The measurement of the last poll is not handed over again, so
            // the program sees each measurement once and polls for the drive's new state.
            reply_.code = kDriveCommand;
            reply_.measurement.fill(0);
            break;
        default:
            // Regulator reads and writes get no answer; the last poll reply stays.
            break;
    }
    step(testSeconds);
}

void TrainingModel::fillMeasurementReply() {
    reply_.code = kPoll;
    reply_.measurement.fill(0);
    writeI16(reply_.measurement, meas::kForce, state_.forceOut);
    writeI16(reply_.measurement, meas::kDisplacement, state_.positionOut);
    reply_.measurement[meas::kStatus1] = state_.status1;
    reply_.measurement[meas::kStatus2] = state_.status2;
}

void TrainingModel::step(std::int32_t testSeconds) {
    TrainingModelState& s = state_;

    // Timers.
    s.msTick += kTickMs;
    if (s.msTick == kTickWrapMs) {
        s.msTick = 0;
    }
    if (s.settleTimer < kSettleLimitMs) {
        s.settleTimer += kTickMs;
    }
    if (s.startCountdown != 0) {
        s.startCountdown -= kTickMs;
    }

    // Inputs of this step: the reported values of the previous step and the ControlWord.
    const auto forceMeasured = static_cast<float>(s.forceOut);
    const auto positionMeasured = static_cast<float>(s.positionOut);
    std::int32_t mode = s.cwMode;
    std::int32_t loop = s.cwLoop;
    std::int32_t speed = s.cwSpeed;

    // Until the specimen is touched the piston approaches in displacement control.
    if (!s.contact) {
        loop = kApproachLoop;
        speed = kApproachSpeed;
    }

    if (static_cast<float>(speed) != s.lastSpeed) {
        s.lastSpeed = static_cast<float>(speed);
        s.speedSet = static_cast<float>(speed);
        s.speedCorr = 0.0F;
        s.sampleIndex = 0;
        s.msTick = 0;
    }
    if (loop != s.activeLoop) {
        s.activeLoop = loop;
        s.reinit = true;
        s.speedCorr = 0.0F;
        s.sampleIndex = 0;
        s.msTick = 0;
    }

    if (s.activeLoop == kLoopForce) {
        s.gain = s.gainForce;
        s.feedback = forceMeasured;
    } else if (s.activeLoop == kLoopDisplacement || s.activeLoop == kApproachLoop) {
        s.gain = s.gainDisp;
        s.feedback = positionMeasured;
    } else {
        mode = kModeReturn;  // no usable loop: go back to the initial position
    }

    if (mode == kModeStop) {
        s.running = false;
        s.stopped = true;
    } else if (mode == kModeStart && !s.fault) {
        s.running = true;
        s.stopped = false;
        s.returning = false;
    } else if (mode == kModeReturn) {
        s.running = false;
        s.stopped = false;
        s.fault = false;
        s.returning = true;
        // A return also forgets the mean output of the run, so that a runaway average
        // cannot keep the fault set (and every start refused) for the rest of the program.
        s.outputAverage = 0.0F;
        s.outputSum = 0.0F;
        s.averageCount = 0;
    }

    if (std::fabs(s.outputAverage) >= kAverageFaultLimit || s.fault) {
        s.fault = true;
        s.returning = true;
        s.running = false;
    }

    if (forceMeasured > kFaultLimit || positionMeasured > kFaultLimit) {
        s.fault = true;
        s.returning = true;
        s.running = false;
    } else if (forceMeasured > kForceLimit) {
        s.atLimit = true;
        s.stopped = true;
    }

    // Bumpless re-initialisation after a loop change: the output does not jump.
    if (s.reinit) {
        // Without a gain (a model never put into training mode) the output cannot be carried
        // over; the target then starts at the feedback instead of becoming infinite.
        s.target = s.gain != 0.0F ? s.output / s.gain + s.feedback : s.feedback;
        s.reinit = false;
        s.prevFeedback = s.feedback;
        s.sampleIndex = 0;
    }

    if (s.running) {
        if (!s.started) {
            s.startCountdown = kStartCountdownMs;
            s.settleTimer = -2000;
            s.started = true;
            if (s.activeLoop == kLoopDisplacement) {
                s.target = static_cast<float>(s.positionOut);
            }
            s.sampleIndex = 0;
        }
        if (s.startCountdown == kSettleReleaseAtMs) {
            s.settleTimer = 0;
        }
        if (!s.contact && s.settleTimer > kSettledMs && forceMeasured > kContactForce) {
            s.contact = true;
            s.backoffPulse = kBackoffMs;
        }
        measureRate();

        s.outputSum += s.output;  // the output of the previous step
        s.averageCount += 1;
        if (s.averageCount == kAverageSteps) {
            s.averageCount = 0;
            s.outputAverage = static_cast<float>(0.01 * s.outputSum);
            s.outputSum = 0.0F;
        }

        s.ramp = static_cast<float>((s.speedSet + s.speedCorr) * 0.01);
        if (!s.atLimit) {
            s.target += s.ramp;
        }
    } else if (s.returning) {
        s.specimenPeak = 0;  // the next loading meets a new specimen
        s.feedback = 0.0F;
        s.target = 0.0F;
        s.ramp = 0.0F;
        s.started = false;
        s.settleTimer = 0;
        s.contact = false;
        if (positionMeasured < kReturnNearLimit) {
            s.feedback = static_cast<float>(0.2 * forceMeasured + positionMeasured);
        } else {
            s.feedback = kReturnFarFeedback;
        }
        s.gain = kReturnGain;
    }
    // Neither running nor returning: the regulator holds its last target.

    s.output = s.gain * (s.target - s.feedback);
    s.atLimit = std::fabs(s.output) > kOutputLimitFlag;
    s.output = std::clamp(s.output, -kOutputClamp, kOutputClamp);
    s.driveOut = truncateToInt32(s.output);

    if (s.backoffPulse != 0) {
        s.backoffPulse -= kTickMs;
        s.driveOut = kBackoffDrive;
    }

    s.status1 = static_cast<std::uint8_t>((s.stopped ? kStatusStopped : 0) | (s.running ? kStatusRunning : 0) |
                                          (s.returning ? kStatusReturning : 0) | (s.atLimit ? kStatusAtLimit : 0));
    s.status2 = s.fault ? kStatusBreak : 0;

    plantStep(testSeconds);
}

// Every 200 ms the change of the feedback is sampled; every three samples the measured
// rate corrects the ramp by half the deviation, if the deviation is between 1 % and 10 %
// of the set-point.
void TrainingModel::measureRate() {
    TrainingModelState& s = state_;
    if (s.msTick >= kRateIntervalMs) {
        s.msTick = 0;
        if (s.sampleIndex >= 0 && s.sampleIndex < static_cast<std::int32_t>(s.rateSamples.size())) {
            s.rateSamples[static_cast<std::size_t>(s.sampleIndex)] = s.feedback - s.prevFeedback;
        }
        s.prevFeedback = s.feedback;
        s.sampleIndex += 1;
    }
    if (s.sampleIndex == 3) {
        s.sampleIndex = 0;
        const std::int32_t s1 = truncateToInt32(s.rateSamples[0]);
        const std::int32_t s2 = truncateToInt32(static_cast<float>(s1) + s.rateSamples[1]);
        const std::int32_t s3 = truncateToInt32(static_cast<float>(s2) + s.rateSamples[2]);
        const std::int64_t measured = static_cast<std::int64_t>(s3 / 3) * 5;  // codes per second
        s.speedCorr = s.speedSet - static_cast<float>(measured);
        if (std::fabs(s.speedCorr) < std::fabs(0.01 * s.speedSet)) {
            s.speedCorr = 0.0F;
        }
        if (std::fabs(s.speedCorr) > std::fabs(0.1 * s.speedSet)) {
            s.speedCorr = 0.0F;
        }
        s.speedCorr = static_cast<float>(s.speedCorr * 0.5);
    }
}

void TrainingModel::plantStep(std::int32_t testSeconds) {
    TrainingModelState& s = state_;

    s.modelPosition = truncateToLow16(s.driveOut * 0.2 + s.modelPosition);

    if (s.modelPosition >= kContactPosition) {
        s.modelTravel = static_cast<std::int16_t>(s.modelPosition - kContactPosition);
    } else {
        s.modelTravel = static_cast<std::int16_t>(random_.next0to7());
    }

    const std::int32_t travel = s.modelTravel;
    if (dynamometer_) {
        if (travel <= 7) {
            s.modelForce = static_cast<std::int16_t>(random_.next0to7());
        } else {
            s.modelForce = truncateToLow16(static_cast<double>(travel) * kDynamometerStiffness);
        }
        s.forceOut = sensorReading(s.modelForce);
        s.positionOut = s.modelPosition;
        return;
    }
    if (procedureRunning_) {
        if (travel <= 7) {
            s.modelForce = static_cast<std::int16_t>(random_.next0to7());
        } else {
            if (s.specimenPeak == 0) drawSpecimen();
            s.modelForce = static_cast<std::int16_t>(specimenForce(travel));
        }
        s.forceOut = sensorReading(s.modelForce);
        s.positionOut = s.modelPosition;
        return;
    }
    if (travel < 5) {
        s.stiffness = 3.0F;
    } else if (travel <= 6) {
        s.stiffness = 5.0F;
    } else if (travel <= 9) {
        s.stiffness = 8.0F;
    } else {
        // These changes repeat on every step while their condition holds.
        if (travel > kFailureTravelLow && travel < kFailureTravelHigh) {
            s.stiffness = static_cast<float>(s.stiffness - travel * 0.45 * travel * 0.0001);  // the specimen fails
        }
        if (travel > kFailureTravelHigh && testSeconds < kLongTestSeconds) {
            s.stiffness = 8.0F;
        }
        if (testSeconds > kLongTestSeconds) {
            s.stiffness = static_cast<float>(s.stiffness - travel * 0.00025 * travel * 0.0001);  // slow softening
        }
    }

    if (travel <= 7) {
        s.modelForce = static_cast<std::int16_t>(random_.next0to7());
    } else {
        s.modelForce = truncateToLow16(static_cast<float>(travel) * s.stiffness);
    }

    s.forceOut = sensorReading(s.modelForce);
    s.positionOut = s.modelPosition;
}

std::int32_t TrainingModel::sensorReading(std::int32_t trueForce) const {
    if (sensorError_ == ForceSensorError{}) return trueForce;
    const double fraction = trueForce / 26214.0;
    const double error = sensorError_.scaleError - sensorError_.nonLinearity * (1.0 - fraction);
    // To the nearest code, within what the 16-bit reply can carry.
    const double reading = std::round(trueForce * (1.0 + error));
    return static_cast<std::int32_t>(std::clamp(reading, -32768.0, 32767.0));
}

// The specimen of this loading, drawn when the platen reaches it: in force feedback its
// peak is the rate of the drive command times the break time; in displacement feedback the
// peak the procedure expects. Each loading varies by -12 % … +9 %.
void TrainingModel::drawSpecimen() {
    TrainingModelState& s = state_;
    const double variation = 0.88 + 0.21 * static_cast<double>(random_.next() % 1000U) / 999.0;
    double nominal = 0;
    double peakTravel = 0;
    if (s.cwLoop == kLoopForce) {
        nominal = std::max<double>(s.cwSpeed, 1.0) * (specimen_.breakMs * 0.001);
    } else {
        nominal = specimen_.peakForceCodes;
        peakTravel = std::max(specimen_.peakTravelCodes * variation, 40.0);
    }
    // The spread stays within the limits: the nominal peak is kept below them first.
    nominal = std::clamp(nominal, kLowestPeakCodes / 0.88, kHighestPeakCodes / 1.09);
    const double peak = nominal * variation;
    if (s.cwLoop == kLoopForce) {
        // A stiff specimen: the force rises about ten codes per code of travel at first,
        // which the force regulator follows steadily.
        peakTravel = peak / 5.0;
    }
    s.specimenPeak = static_cast<std::int32_t>(peak);
    s.specimenPeakTravel = static_cast<std::int32_t>(peakTravel);
}

// The force at this travel beyond contact: a parabola up to the peak, whose slope falls
// to nothing there, then a parabola down over the fall travel, to a twentieth of the peak
// that the broken specimen still carries.
std::int32_t TrainingModel::specimenForce(std::int32_t travel) const {
    const TrainingModelState& s = state_;
    const double peak = s.specimenPeak;
    const double peakTravel = std::max(s.specimenPeakTravel, 1);
    double force = 0;
    if (travel <= peakTravel) {
        const double rest = 1.0 - travel / peakTravel;
        force = peak * (1.0 - rest * rest);
    } else {
        const double fallTravel = std::max(specimen_.fallFraction * peakTravel, 10.0);
        const double past = (travel - peakTravel) / fallTravel;
        force = std::max(peak * (1.0 - past * past), 0.05 * peak);
    }
    return static_cast<std::int32_t>(force);
}

}  // namespace station
