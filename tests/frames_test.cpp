/*
 * Tests the frame layer. crc16Kermit checksums a byte span. buildRequest wraps a sub-command and
 * payload into an 8-byte header, the payload and, when there is a payload, a CRC of the payload
 * alone, low byte first. Byte 4 of the header holds the payload length plus 2.
 */
#include "core/frames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace station;

namespace {
// Copies only the first size bytes of the frame's storage.
std::vector<std::uint8_t> bytesOf(const RequestFrame& f) { return {f.bytes.begin(), f.bytes.begin() + f.size}; }
}  // namespace

TEST(Crc16Kermit, KnownValues) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(crc16Kermit(abc), 0x58E9);
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16Kermit(digits), 0x2189);  // the catalogue check value of CRC-16/KERMIT
    const std::uint8_t zeros[12] = {};
    // With a zero initial value, any run of zero bytes and the empty span both give 0.
    EXPECT_EQ(crc16Kermit(zeros), 0);
    EXPECT_EQ(crc16Kermit({}), 0);
}

TEST(RequestFrame, ThreeKindsOfRequest) {
    // An empty payload yields a bare 8-byte header with length 0 and no CRC.
    EXPECT_EQ(bytesOf(buildRequest(0x20, {})),
              (std::vector<std::uint8_t>{0x77, 0x75, 0x63, 0x20, 0x00, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(bytesOf(buildRequest(0x60, {})),
              (std::vector<std::uint8_t>{0x77, 0x75, 0x63, 0x60, 0x00, 0x00, 0x00, 0x0A}));

    std::array<std::uint8_t, 12> controlWord{};
    const auto drive = bytesOf(buildRequest(0x70, controlWord));
    ASSERT_EQ(drive.size(), 22u);
    EXPECT_EQ(std::vector<std::uint8_t>(drive.begin(), drive.begin() + 8),
              (std::vector<std::uint8_t>{0x77, 0x75, 0x63, 0x70, 0x0E, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(drive[20], 0x00);  // CRC of twelve zero bytes
    EXPECT_EQ(drive[21], 0x00);

    std::array<std::uint8_t, 16> block{};
    block[0] = 'a';
    block[1] = 'b';
    block[2] = 'c';
    const auto write = bytesOf(buildRequest(0x50, std::span(block).first(3)));
    // Three bytes are no real request but show the CRC placement, low byte first.
    ASSERT_EQ(write.size(), 13u);
    // Length byte is 3 payload bytes + 2 = 5.
    EXPECT_EQ(write[4], 5);
    EXPECT_EQ(write[11], 0xE9);
    EXPECT_EQ(write[12], 0x58);

    const auto full = bytesOf(buildRequest(0x50, block));
    ASSERT_EQ(full.size(), 26u);
    // 16 + 2 = 0x12.
    EXPECT_EQ(full[4], 0x12);
    EXPECT_EQ(full[5], 0x00);
}

TEST(RequestFrame, PayloadTooLongIsRefused) {
    std::array<std::uint8_t, 17> tooLong{};
    // Size 0 marks refusal; 16 bytes is the longest payload shown accepted.
    EXPECT_EQ(buildRequest(0x50, tooLong).size, 0u);
}
