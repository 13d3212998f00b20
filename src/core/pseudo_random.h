#pragma once
// A small deterministic pseudo-random generator (xorshift32). It starts from a fixed seed,
// so a simulated run repeats exactly; the sequence itself carries no meaning.
#include <cstdint>

namespace station {

class PseudoRandom {
public:
    static constexpr std::uint32_t kDefaultSeed = 0x2545F491U;

    // A zero seed would keep xorshift at zero forever; it is replaced by the default seed.
    explicit PseudoRandom(std::uint32_t seed = kDefaultSeed) : state_(seed == 0 ? kDefaultSeed : seed) {}

    std::uint32_t next() {
        std::uint32_t x = state_;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state_ = x;
        return x;
    }

    // An integer 0..7: the low three bits of the next value.
    std::int32_t next0to7() { return static_cast<std::int32_t>(next() & 7U); }

private:
    std::uint32_t state_;
};

}  // namespace station
