#pragma once
// The linearizer's corrections proposed from a verification: the mean relative indication
// errors of the steps, interpolated (and beyond the lowest and highest step extended along
// the nearest two) to 10 %, 50 % and 100 % of the zone's scale, as errors there, added to the corrections in force, in
// the linearizer's own units (newtons, whole force codes) and limits. The figures as they
// would be with them are computed beside the figures measured. Stored on the operator's word
// through the linearizer itself: its checks, both zones or neither, its save of the file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/station.h"
#include "verification/figures.h"

namespace station {

struct ProposedCorrections {
    int zone = 1;
    std::array<std::int16_t, 3> codes{};  // the corrections to store, force codes
    std::array<long, 3> newtons{};        // as the linearizer shows them
    std::array<long, 3> limits{};         // the linearizer's limits, N
    bool withinLimits = false;
    verification::Figures before;
    verification::Figures after;  // the same readings as the new corrections would show them
};

// Nothing when the run has fewer than two steps with readings.
std::optional<ProposedCorrections> proposeCorrections(const Station& station, const verification::VerificationData& data,
                                                      int zone);

// Stores the corrections through the linearizer (its switch of the zone on); false with its
// message shown when it refuses them.
bool storeCorrections(Station& station, const ProposedCorrections& proposal);

}  // namespace station
