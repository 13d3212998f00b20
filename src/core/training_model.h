#pragma once
// The training-mode stand-in for the press controller.
//
// In training mode no controller is on the line; this model answers the requests instead.
// It simulates a position-regulated hydraulic piston that approaches the specimen in
// displacement control, a specimen that stiffens on contact and fails at a certain travel,
// a return to the initial position, and the controller's status flags. All quantities are
// in measurement codes (force code 26214 = force full scale; displacement codes).
//
// The training tick runs one model step every 10 ms; on every fifth tick it passes the
// request just composed to intake(), which answers it and then performs that tick's step.
// Everything is deterministic: the same requests give the same replies.
#include <array>
#include <cstdint>

#include "core/link_types.h"
#include "core/pseudo_random.h"

namespace station {

// What an accepted test procedure expects of the model's specimen. Without a procedure
// running (hand control, free loading) the model keeps its own spring that fails near 2000
// force codes; with one, each loading meets a specimen of the strength the procedure
// expects, so that a whole series can be practised: the force rises to a peak and then
// falls (quickly for a brittle specimen, slowly for a plastic one). Each loading varies the
// peak by a few per cent, drawn from the model's own generator, so a series has a spread.
struct TrainingSpecimen {
    // Loaded in force feedback: the specimen breaks this long after contact at the rate the
    // drive command sets (the peak force is the rate times this time).
    std::int32_t breakMs = 45000;
    // Loaded in displacement feedback: the peak force and the travel at which it comes.
    std::int32_t peakForceCodes = 8000;
    std::int32_t peakTravelCodes = 1300;
    // The travel after the peak over which the force falls to nothing, as a fraction of the
    // travel to the peak: short for a brittle specimen, long for a plastic one.
    double fallFraction = 0.3;
};

// Every item of the model, all 0 when the program starts. The state persists from one
// period of training mode to the next; entering training mode resets only part of it.
struct TrainingModelState {
    // Plant.
    std::int16_t modelPosition = 0;  // piston position, displacement codes
    std::int16_t modelForce = 0;     // force on the specimen, force codes
    std::int16_t modelTravel = 0;    // travel beyond the contact position
    float stiffness = 0.0F;          // force codes per code of travel

    // Reported values and the drive applied to the piston.
    std::int32_t forceOut = 0;
    std::int32_t positionOut = 0;
    std::int32_t driveOut = 0;

    // The last ControlWord received.
    std::uint8_t cwMode = 0;
    std::uint8_t cwLoop = 0;
    std::int16_t cwSpeed = 0;

    // Regulator.
    std::int32_t activeLoop = 0;  // 1 force, 2 displacement, 68 approach
    float gainForce = 0.0F;
    float gainDisp = 0.0F;
    float gain = 0.0F;
    float feedback = 0.0F;
    float target = 0.0F;
    float output = 0.0F;
    float ramp = 0.0F;

    // Controller state.
    bool running = false;
    bool stopped = false;
    bool returning = false;
    bool fault = false;
    bool atLimit = false;
    bool started = false;
    bool contact = false;
    bool reinit = false;

    // Millisecond counters and timers.
    std::int32_t msTick = 0;
    std::int32_t settleTimer = 0;
    std::int32_t startCountdown = 0;
    std::int32_t backoffPulse = 0;

    // Ramp rate and its correction from the measured rate.
    float speedSet = 0.0F;
    float lastSpeed = 0.0F;
    float speedCorr = 0.0F;
    std::array<float, 3> rateSamples{};
    std::int32_t sampleIndex = 0;
    float prevFeedback = 0.0F;

    // Mean regulator output over 100 steps.
    float outputSum = 0.0F;
    float outputAverage = 0.0F;
    std::int32_t averageCount = 0;

    // Status bytes 8 and 9 of the Measurement.
    std::uint8_t status1 = 0;
    std::uint8_t status2 = 0;

    // The procedure's specimen of this loading: its peak force and the travel of the peak,
    // drawn when the platen first reaches it; 0 until then and after a return.
    std::int32_t specimenPeak = 0;
    std::int32_t specimenPeakTravel = 0;
};

// The error of the model's force sensor, a setting of the model for practising force
// verification: the force the model reports is high by `scaleError` (a fraction) at full
// scale and by scaleError − nonLinearity × (1 − x) at a fraction x of it, so the error
// changes linearly with the force. The regulator works on the reported force, as a
// controller works on its sensor; the true force stays what the press applies.
struct ForceSensorError {
    double scaleError = 0.0;
    double nonLinearity = 0.0;

    bool operator==(const ForceSensorError&) const = default;
};

class TrainingModel {
public:
    // The model's reply area: code 0 until the first request has been answered. The
    // measurement holds data only after a poll.
    struct ModelReply {
        std::uint8_t code = 0;
        Measurement measurement{};
    };

    // Loop number of the approach in displacement control, before contact is found.
    static constexpr std::int32_t kApproachLoop = 68;

    TrainingModel() = default;
    // A model that continues from a given state (for example one kept from earlier).
    explicit TrainingModel(const TrainingModelState& state, std::uint32_t seed = PseudoRandom::kDefaultSeed)
        : state_(state), random_(seed) {}

    // Entering training mode: the piston goes back below the specimen, the force is
    // cleared and the regulator gains are set; every other item keeps its value.
    void enterTrainingMode();

    // An exchange tick: answer the request (a poll fills the reply area with the values of
    // the previous step; a drive command takes mode, loop and speed and is answered with a
    // drive-command reply without data; anything else gets no answer and leaves the reply
    // area as it was), then perform one step.
    void intake(std::uint8_t subCommand, const ControlWord& controlWord, std::int32_t testSeconds);

    // One 10 ms step of the controller and the press.
    void step(std::int32_t testSeconds);

    // The specimen an accepted procedure expects; it is loaded only while the procedure
    // runs (see procedureRunning).
    void expectSpecimen(const TrainingSpecimen& specimen) { specimen_ = specimen; }
    const TrainingSpecimen& expectedSpecimen() const { return specimen_; }
    // Whether a test procedure runs now: set by the training tick before each step.
    void procedureRunning(bool running) { procedureRunning_ = running; }

    // The highest peak the procedure's specimen may take: 90 % of the full scale, so that
    // the model never drives the press past it; and the lowest: 3 %, so that every end rule
    // of the procedures (which looks from 2 % on) can see the peak even where a specimen is
    // too weak for the scale.
    static constexpr std::int32_t kHighestPeakCodes = 23593;
    static constexpr std::int32_t kLowestPeakCodes = 786;

    // The force sensor's error (none at start).
    void setForceSensorError(const ForceSensorError& error) { sensorError_ = error; }
    const ForceSensorError& forceSensorError() const { return sensorError_; }
    // A reference dynamometer between the platens instead of a specimen: an elastic body of
    // kDynamometerStiffness force codes per code of travel that takes any force and never
    // fails. Chosen by force verification while it runs.
    void loadDynamometer(bool loaded) { dynamometer_ = loaded; }
    bool dynamometerLoaded() const { return dynamometer_; }
    static constexpr std::int32_t kDynamometerStiffness = 10;
    // The true force on the platens, force codes: what a reference dynamometer reads.
    std::int32_t trueForceCodes() const { return state_.modelForce; }
    // The force code the sensor reports for a true force.
    std::int32_t sensorReading(std::int32_t trueForce) const;

    const ModelReply& reply() const { return reply_; }
    const TrainingModelState& state() const { return state_; }

private:
    void fillMeasurementReply();
    void measureRate();
    void plantStep(std::int32_t testSeconds);
    void drawSpecimen();
    std::int32_t specimenForce(std::int32_t travel) const;

    TrainingModelState state_{};
    TrainingSpecimen specimen_{};
    bool procedureRunning_ = false;
    ForceSensorError sensorError_{};
    bool dynamometer_ = false;
    ModelReply reply_{};
    PseudoRandom random_{};
};

}  // namespace station
