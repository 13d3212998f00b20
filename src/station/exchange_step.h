#pragma once
// What the station does with each exchange: the reply taken in by the link, and when it
// carried a measurement, the measurement pipeline, the running programme's step and the
// stop levels, in that order. The link layer knows only frames and replies; this is where
// the procedures' steps meet it.
#include "core/station.h"
#include "link/reply_assembler.h"

namespace station {

// Takes one reply (from the serial line or from the training model) into the state and
// acts on its measurement.
void processReply(Station& station, const Reply& reply);

// The per-measurement step of the active test programme, then the force verification's.
void runTestProgramStep(Station& station);

// Callback of the 10 ms timer: in training mode one exchange with the model on every
// fifth tick, one model step on each of the others.
void trainingTick(Station& station);

}  // namespace station
