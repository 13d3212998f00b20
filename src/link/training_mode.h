#pragma once
// Training mode: the built-in model of the press answers instead of the controller.
#include "core/station.h"

namespace station {

// "Режим работы..." → "Учебный": stop the serial exchange and let the model answer.
void mnModelModeClick(Station& station);
// "Режим работы..." → "Нормальный": back to the controller on the serial line.
void mnNormalModeClick(Station& station);

// Callback of the 10 ms timer: in training mode one exchange with the model on every
// fifth tick, one model step on each of the others.
void trainingTick(Station& station);

}  // namespace station
