/*
 * Zeroes every entry of all three channels and keeps each at 32768 entries.
 */
#include "core/sample_buffer.h"

#include <algorithm>

namespace station {

void SampleBuffer::clear() {
    std::fill(deformationUm.begin(), deformationUm.end(), 0);
    std::fill(forceN.begin(), forceN.end(), 0);
    std::fill(timeMs.begin(), timeMs.end(), 0);
}

}  // namespace station
