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

// Takes one reply (from the serial line or from the training model) into the link's state.
// Returns true when it carried a measurement, now in the state's raw measurement: what is
// done with a measurement (the pipeline, the test step, the stop levels) the top decides
// (station/exchange_step.h); the link knows no procedure.
bool takeReply(Station& station, const Reply& reply);

}  // namespace station
