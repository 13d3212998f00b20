/*
 * Builds request frames in a fixed 26-byte array. buildRequest writes the header, copies the
 * payload, then appends crc16Kermit computed over the payload alone, so the header bytes never
 * enter the CRC.
 */
#include "core/frames.h"

namespace station {

std::uint16_t crc16Kermit(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            // The CRC is shifted right and fed from the byte's lowest bit, which is why the
            // reflected polynomial 0x8408 is used here.
            if ((crc ^ byte) & 1U) {
                crc = static_cast<std::uint16_t>((crc >> 1) ^ 0x8408U);
            } else {
                crc = static_cast<std::uint16_t>(crc >> 1);
            }
            byte = static_cast<std::uint8_t>(byte >> 1);
        }
    }
    return crc;
}

RequestFrame buildRequest(std::uint8_t subCommand, std::span<const std::uint8_t> payload) {
    RequestFrame frame;
    const std::size_t n = payload.size();
    // A refused frame comes back with size 0, so view() is empty. A 16-byte payload fills all
    // 8+16+2 = 26 bytes; a 17-byte one would need 27 and is refused.
    if (n + RequestFrame::kHeaderSize + 2 > RequestFrame::kMaxSize) {
        return frame;
    }
    // A 12-byte payload gives length 14 and a 22-byte frame; no payload gives length 0 and no CRC
    // bytes.
    const std::size_t length = n == 0 ? 0 : n + 2;
    frame.bytes[0] = 0x77;
    frame.bytes[1] = 0x75;
    frame.bytes[2] = 0x63;
    frame.bytes[3] = subCommand;
    frame.bytes[4] = static_cast<std::uint8_t>(length & 0xFF);
    frame.bytes[5] = static_cast<std::uint8_t>(length >> 8);
    frame.bytes[6] = 0;
    frame.bytes[7] = 0x0A;
    std::size_t pos = RequestFrame::kHeaderSize;
    for (std::uint8_t b : payload) {
        frame.bytes[pos++] = b;
    }
    if (n > 0) {
        const std::uint16_t crc = crc16Kermit(payload);
        frame.bytes[pos++] = static_cast<std::uint8_t>(crc & 0xFF);
        frame.bytes[pos++] = static_cast<std::uint8_t>(crc >> 8);
    }
    frame.size = pos;
    return frame;
}

}  // namespace station
