#pragma once
// The run-time state of the station, one plain record grouped by the subsystem that owns
// each group. Everything here is read and written on the main thread only.
#include <array>
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "core/link_types.h"
#include "core/sample_buffer.h"
#include "core/results_header.h"
#include "core/stored_curve.h"

namespace station {

enum class TestProgram { None, Gost10180, Gost12801, FreeLoading };
enum class FreeProgram { None, Simple, Cycle, Hand };

// Test selection and run flags.
struct RunState {
    TestProgram testProgram = TestProgram::None;
    FreeProgram freeProgram = FreeProgram::None;
    bool testRunning = false;
    bool recordingEnabled = false;
    bool testComplete = false;
    bool specimenBroken = false;
    bool breakReported = false;
    // A GOST series whose loading was interrupted by Return or the emergency: what it has
    // recorded stays, and Start loads the interrupted specimen again once the press is home.
    bool seriesInterrupted = false;
    std::int32_t testSeconds = 0;
};

// Load zone and the scales that turn codes into kN and mm.
struct ZoneState {
    int loadZone = 1;
    std::int16_t forceFullScale = 250;         // kN at force code 26214
    std::int16_t displacementFullScale = 100;  // mm over 65535 displacement codes
    double forceScale = 250.0 / 26214.0;       // kN per force code
    double displacementScale = 100.0 / 65535.0;  // mm per displacement code
};

// The link to the controller and the exchange with it.
struct ExchangeState {
    bool trainingMode = false;
    std::uint8_t trainingTick = 0;
    bool pendingDriveCommand = false;
    bool pendingRegulatorRead = false;
    bool pendingRegulatorWrite = false;
    bool regulatorWriteSent = false;
    bool regulatorBlockReceived = false;
    std::uint8_t regulatorAck = 0x77;  // 0x77: no write acknowledged yet
    RegulatorBlock regulatorBlockIn{};
    RegulatorBlock regulatorBlockOut{};
    ControlWord controlWord{};  // persists between commands
    bool unloadedFlag = false;
    std::int32_t linkWatchdog = 0;  // 40 after a reply, lowered by every request; 0 = no link
    bool linkLost = false;          // the watchdog ran out after the link had been up
    std::int32_t ioCount = 0;
    std::uint8_t replyCode = 0;
    // Drive commands composed and drive-command replies received, so a close can wait until
    // the controller has answered the last one (it then holds that command).
    std::uint32_t driveCommandsSent = 0;
    std::uint32_t driveCommandsAnswered = 0;
    // The link port selected ("COM1" … "COM3"; empty when none is) and whether it waits to be
    // opened again: it did not open when selected, or its device went away while open.
    std::string portName;
    bool portAwaited = false;
};

// Measurement processing, the reply time base and the recording.
struct MeasurementState {
    static constexpr int kWindow20 = 20;
    static constexpr int kWindow5 = 5;
    enum Channel { kForce = 0, kDisplacement = 1, kDeformation = 2 };

    Measurement measurement{};  // the last measurement as the controller sent it
    // Derived from it by the pipeline: the force code linearized in the active zone, and the
    // deformation code counted from the contact point (0 before contact).
    std::int32_t forceCode = 0;
    std::int32_t deformationCode = 0;
    DateTime lastReplyTime{};

    // Reply-interval bookkeeping.
    std::array<std::uint16_t, kWindow20> intervals{};
    int intervalIndex = 0;
    std::uint16_t previousMillisecond = 0;
    std::int32_t testTimeMs = 0;

    std::int16_t homeDisplacementCode = 0;
    bool deformationZeroSet = false;
    std::int32_t deformationZeroCode = 0;

    // Rings per channel (force, displacement, deformation codes).
    std::array<std::array<std::int32_t, kWindow20>, 3> window20{};
    std::array<std::array<std::int32_t, kWindow5>, 3> window5{};
    std::array<std::array<std::int32_t, kWindow20>, 3> differences{};
    std::array<std::int32_t, 3> previousCodes{};
    int index20 = 0;
    int index5 = 0;
    int indexDifferences = 0;

    double force = 0;
    double forceAvg20 = 0;
    double displacement = 0;
    double deformation = 0;
    double deformationAvg20 = 0;
    double forceRate = 0;
    double displacementRate = 0;
    double deformationRate = 0;

    std::int32_t forceMaxCode = 0;
    double forceMax = 0;
    std::int32_t forcePeakCode = 0;
    std::int32_t deformationAtMaxCode = 0;
    double deformationAtMax = 0;

    std::int32_t sampleCount = 0;
    std::uint8_t sampleSkip = 0;
    SampleBuffer samples;
};

// How far a stop level has tripped: the press stopped at the threshold, or the emergency
// taken at its further share. Start is refused while either level is tripped.
enum class StopLevel : std::uint8_t { Clear, Stopped, Emergency };

// Hand control and auto-stop.
struct DriveState {
    // The speed set-point sent to the controller, as stHandSpeed shows it (kN/s or mm/s,
    // negative while moving down); measure/drive_set_point.h keeps the two together.
    double setPoint = 0;
    double handSpeed = 0;
    double handSpeedIncrement = 1;
    std::int16_t handSpeedMax = 25;
    std::uint8_t handSpeedStep = 1;  // 0: 10x, 1: 1x, 2: 0,1x
    bool directionUp = false;
    std::int16_t autoStopForce = 0;
    std::int16_t autoStopDeformation = 0;
    StopLevel forceStop = StopLevel::Clear;        // shown as edAUTOSTOP's colour
    StopLevel deformationStop = StopLevel::Clear;  // shown as edAUTOSTOPLen's colour
    bool forceWarning = false;
    std::int16_t pumpLockSeconds = 0;
};

// The display tick's own items.
struct DisplayState {
    std::int32_t tickCount = 0;
    bool playLatch = false;
    bool stopLatch = false;
    bool backLatch = false;
    bool upLatch = false;
    bool downLatch = false;
    std::uint32_t holdStepTime = 0;
};

// Test procedure data shared by the three kinds of test.
struct ProcedureState {
    int specimenIndex = 0;    // GOST 12801: specimens done
    double specimenArea = 0;  // mm², of the set-up accepted last on any tab

    // Free loading set-points.
    std::int16_t freeForce = 0;     // kN: Simple target force, Cycle upper force
    std::int16_t freeMinForce = 0;  // kN: Cycle lower force
    std::int32_t freeSpeed = 0;     // Simple: hundredths of kN/s (up to full scale × 10); Cycle: whole kN/s
    std::int16_t cycleCount = 0;
    std::int16_t cyclesDone = 0;
    std::int32_t holdMs = 0;        // Simple: hold time still to run
    bool holdActive = false;
};

// The GOST 12801 series: its set-up as accepted and the series results of the last
// calculation (specimens 1 … 3, then their mean). Owned by the GOST 12801 procedure.
struct Gost12801State {
    char testType12801 = 0;     // 's', 'r', 'i', 'c' or 'm'; 0 before the first Accept
    double sampleS = 0;         // cm²
    double sampleD = 0;         // mm
    double sampleH = 0;         // mm
    double sampleB = 0;         // mm
    double supportSpan = 100;   // mm, bending only
    std::int16_t sampleTemperature = 0;  // °C
    // Test time (ms) since which the force of a hot specimen has grown no faster than its end
    // rate, without a break; -1 while it grows.
    std::int32_t flatSinceMs = -1;
    std::array<double, 4> strength12801{};  // MPa
    std::array<double, 4> strain12801{};
    std::array<double, 4> modulus12801{};   // MPa
    std::array<double, 4> work12801{};      // J
    // The curves of specimens 1 … 3 as recorded, for the journal record.
    std::array<std::vector<CurvePoint>, 3> specimenCurves{};
};

// A GOST 10180 series: its set-up as accepted, the coefficients, and the specimens
// recorded so far. Owned by the series commands (procedures/gost10180_series.h).
struct Gost10180State {
    int specimenCount = 0;  // 2, 3, 4 or 6; 0 after "Сброс"
    int specimenIndex = 0;  // specimens recorded so far
    int humidityIndex = 0;
    bool splitting = false;  // the test kind accepted: splitting, else compression
    bool cellular = false;   // the concrete accepted is cellular
    double specimenArea = 0;  // mm², this series' own (another tab's Accept does not change it)
    double alfa = 1.0;
    double gamma = 1.0;
    double kw = 1.0;
    std::int32_t loadingSpeed = 0;  // N/s
    std::array<double, 6> specimenFmax{};      // kN
    std::array<double, 6> specimenStrength{};  // MPa
    double seriesStrength = 0;                 // MPa
    // The curves of the specimens recorded so far, for the journal record.
    std::array<std::vector<CurvePoint>, 6> specimenCurves{};
};

// The windows beside the main one that the main window shows and hides.
struct WindowState {
    bool notesWindowVisible = false;  // the notes window "Tarvik Журнал"
};

// The header of the results file last saved or opened; the chart printout uses it.
struct RecordsState {
    ResultsHeader resultsHeader;
};

struct StationState {
    RunState run;
    ZoneState zone;
    ExchangeState link;
    MeasurementState measure;
    DriveState drive;
    DisplayState display;
    ProcedureState procedure;
    Gost12801State gost12801;
    Gost10180State gost10180;
    WindowState windows;
    RecordsState records;
};

}  // namespace station
