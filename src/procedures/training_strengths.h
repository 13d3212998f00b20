#pragma once
// The specimens the training model loads for an accepted series, so that every series can
// be practised without a press: concrete that breaks after a realistic time at the loading
// speed of GOST 10180, and asphalt concrete of the strength and deformation typical for each
// GOST 12801 kind and temperature.
#include "core/station_state.h"
#include "core/training_model.h"

namespace station {

// A GOST 10180 specimen: it breaks about 45 s after contact at the speed the series sets,
// that is at about 27 MPa in compression (0.6 MPa/s) or 2.3 MPa in splitting, unless the
// press's full scale is lower.
TrainingSpecimen gost10180TrainingSpecimen();

// A GOST 12801 specimen of the accepted kind, size and temperature, in the codes of the
// zone in use.
TrainingSpecimen gost12801TrainingSpecimen(const Gost12801State& series, const ZoneState& zone);

}  // namespace station
