#pragma once
// The state of a force verification: its set-up as started, the readings taken so far and
// where the procedure stands. Owned by the verification procedure (verification/procedure.h);
// the window shows it and the protocol prints it.
#include <string>
#include <vector>

#include "core/verification_data.h"

namespace station {

struct VerificationSetup {
    int zone = 1;
    verification::Method method = verification::Method::ConstantIndicated;
    std::vector<double> stepPercents = {20, 40, 60, 80, 100};  // of the zone's full scale
    bool decreasingSeries = false;                             // a fourth series, forces falling
    std::string dynamometerName;
    std::string dynamometerNumber;
    std::string certificateUntil;  // ДД.ММ.ГГГГ
};

enum class VerificationPhase {
    Idle,         // nothing started
    Loading,      // the press goes to the step's indicated force (constant indicated force)
    Settling,     // held at the step; the reading waits for the force to settle
    Reading,      // waits for the operator's reading (or the key, constant true force)
    AwaitReturn,  // constant true force: the series' readings are taken; the operator returns the press
    Returning,    // the press returns; the zero is read once the force is off
    Interrupted,  // Return or АВАРИЯ in the middle of a series; resumes at its step
    Complete,     // every series and zero read
};

struct VerificationRun {
    VerificationSetup setup;
    verification::VerificationData data;  // steps in rising order
    VerificationPhase phase = VerificationPhase::Idle;
    int series = 0;  // 0 … 2 increasing, 3 decreasing
    int step = 0;    // position in this series' order of the steps
    int phaseMeasurements = 0;  // measurements since the phase began
    double rate = 0;            // kN/s of the automatic loading
    bool ownReturn = false;     // the return under way is the procedure's own
    bool backWasDown = false;   // «в Исходное» was down at the last step (a press is its going down)
    std::string message;        // what the operator is to do now
};

}  // namespace station
