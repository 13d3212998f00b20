#pragma once
// The verification protocol: the machine (from the settings: organisation, machine, factory
// number, zone and scale), the reference dynamometer, the readings and figures of every
// step, the zero readings, the class, and the date and signature lines, on one A4 page
// printed like the journals' protocols.
#include "core/station.h"
#include "core/protocol_page.h"

namespace station {

ProtocolPage verificationProtocolPage(const Station& station);

}  // namespace station
