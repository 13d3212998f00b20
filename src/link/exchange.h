#pragma once
// One exchange with the controller: the request chosen from the station state, and the
// reply processed back into it. Both run on the main thread.
#include "core/station.h"
#include "link/reply_assembler.h"

namespace station {

// Builds the ControlWord from the drive buttons, the test state and the hand speed shown.
void buildControlWord(StationState& st, const Panel& panel);

// Chooses and builds the next request: a pending regulator write, a pending regulator
// read, a pending drive command, or else a poll. Lowers the link watchdog.
const RequestFrame& composeRequest(Station& station);

// Takes one reply (from the serial line or from the training model) into the state.
void processReply(Station& station, const Reply& reply);

// The per-measurement step of the active test programme.
void runTestProgramStep(Station& station);

}  // namespace station
