#pragma once
// Byte payloads that travel on the controller link. All multi-byte integers are
// little-endian; helpers read and write them without assuming host byte order.
#include <array>
#include <cstddef>
#include <cstdint>

namespace station {

using ControlWord = std::array<std::uint8_t, 12>;
using Measurement = std::array<std::uint8_t, 12>;
using RegulatorBlock = std::array<std::uint8_t, 16>;

// Request sub-commands; a reply carries the sub-command it answers as its code.
enum SubCommand : std::uint8_t {
    kPoll = 0x20,
    kRegulatorWrite = 0x50,
    kRegulatorRead = 0x60,
    kDriveCommand = 0x70,
};

// ControlWord modes.
enum DriveMode : std::uint8_t { kModeStop = 0, kModeStart = 17, kModeReturn = 34 };

// ControlWord feedback loops.
enum FeedbackLoop : std::uint8_t { kLoopNone = 0, kLoopForce = 1, kLoopDisplacement = 2 };

// Status byte 1 of a Measurement.
enum StatusBits1 : std::uint8_t {
    kStatusRunning = 0x01,
    kStatusReturning = 0x02,
    kStatusStopped = 0x04,
    kStatusAtLimit = 0x10,
};
// Status byte 2 of a Measurement.
enum StatusBits2 : std::uint8_t { kStatusBreak = 0x01 };

// ControlWord flag bits (byte 3).
enum ControlFlags : std::uint8_t { kFlagPump = 0x01, kFlagUnloaded = 0x02, kFlagZone2 = 0x80 };

// Measurement byte offsets.
namespace meas {
constexpr std::size_t kForce = 0;
constexpr std::size_t kDisplacement = 4;
constexpr std::size_t kDeformation = 6;
constexpr std::size_t kStatus1 = 8;
constexpr std::size_t kStatus2 = 9;
}  // namespace meas

// ControlWord byte offsets.
namespace cw {
constexpr std::size_t kMode = 0;
constexpr std::size_t kLoop = 1;
constexpr std::size_t kFlags = 3;
constexpr std::size_t kSpeed = 8;
}  // namespace cw

template <std::size_t N>
inline std::int16_t readI16(const std::array<std::uint8_t, N>& bytes, std::size_t offset) {
    static_assert(N >= 2);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

template <std::size_t N>
inline void writeI16(std::array<std::uint8_t, N>& bytes, std::size_t offset, std::int32_t value) {
    static_assert(N >= 2);
    const auto v = static_cast<std::uint16_t>(value);  // low 16 bits
    bytes[offset] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace station
