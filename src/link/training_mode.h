#pragma once
// Training mode: the built-in model of the press answers instead of the controller.
#include <optional>

#include "core/station.h"
#include "link/reply_assembler.h"

namespace station {

// "Режим работы..." → "Учебный": stop the serial exchange and let the model answer.
void mnModelModeClick(Station& station);
// "Режим работы..." → "Нормальный": back to the controller on the serial line.
void mnNormalModeClick(Station& station);

// The model's share of the 10 ms training tick: in training mode, on every fifth tick the
// request composed now is answered by the model, whose reply is returned for the top to
// process (station/exchange_step.h's trainingTick); on the others the model takes a step.
std::optional<Reply> trainingModelTick(Station& station);

}  // namespace station
