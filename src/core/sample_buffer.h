#pragma once
// The recorded test points of the current run: deformation in micrometres, force in
// newtons and time in milliseconds, 32768 entries each. Entries 0..sampleCount-1 are the
// recorded points; the entry at sampleCount follows the current measurement.
#include <cstdint>
#include <vector>

namespace station {

struct SampleBuffer {
    static constexpr int kCapacity = 32768;
    static constexpr int kMaxCount = 32767;  // sampleCount never exceeds this

    std::vector<std::int32_t> deformationUm = std::vector<std::int32_t>(kCapacity, 0);
    std::vector<std::int32_t> forceN = std::vector<std::int32_t>(kCapacity, 0);
    std::vector<std::int32_t> timeMs = std::vector<std::int32_t>(kCapacity, 0);

    void clear();
};

}  // namespace station
