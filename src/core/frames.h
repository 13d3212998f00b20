#pragma once
// Request frames to the controller and the CRC they carry.
//
// A request is 0x77 0x75 0x63, the sub-command, the 16-bit little-endian length of what
// follows the 8-byte header (payload plus two CRC bytes, or 0 without payload), a zero
// value byte and 0x0A; then the payload and its CRC-16/KERMIT, low byte first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace station {

// CRC-16/KERMIT: polynomial 0x1021 bit-reflected (0x8408), initial value 0, no final XOR.
std::uint16_t crc16Kermit(std::span<const std::uint8_t> bytes);

struct RequestFrame {
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kMaxSize = 26;  // header + 16-byte payload + CRC

    std::array<std::uint8_t, kMaxSize> bytes{};
    std::size_t size = 0;

    std::uint8_t subCommand() const { return bytes[3]; }
    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// Builds a request; the payload is 0, 12 or 16 bytes (longer payloads are refused by
// returning an empty frame, since no request carries more).
RequestFrame buildRequest(std::uint8_t subCommand, std::span<const std::uint8_t> payload);

}  // namespace station
