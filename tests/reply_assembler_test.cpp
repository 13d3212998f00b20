/*
 * Tests ReplyAssembler on byte streams fed one byte at a time. Each pass starts with beginPass,
 * whose flag says whether the pass carries data. feed returns true when a frame is complete, and
 * frame() then exposes it. replyFromFrame splits a frame into a code and a payload. The cases
 * cover noise before the start byte, replies split over passes with a limited silent gap, a header
 * missing its line feed, oversized length announcements, and random streams that must keep every
 * frame and the fill count in bounds.
 */
#include "link/reply_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

using namespace station;

namespace {

// Feeds bytes in one pass and returns the frames completed.
std::vector<std::vector<std::uint8_t>> feedAll(ReplyAssembler& a, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::vector<std::uint8_t>> frames;
    // An empty input still begins a pass, but a silent one, so it counts towards the gap after
    // which a half-received reply is dropped.
    a.beginPass(!bytes.empty());
    for (std::uint8_t b : bytes) {
        if (a.feed(b)) {
            frames.emplace_back(a.frame().begin(), a.frame().end());
        }
    }
    return frames;
}

// Builds a 20-byte reply: start byte 0x77, code 0x20 at index 3, a little-endian length of 12 at
// indices 4–5 and 0x0A at index 7, then payload bytes fill to fill+11.
std::vector<std::uint8_t> measurementReply(std::uint8_t fill) {
    std::vector<std::uint8_t> r = {0x77, 0x75, 0x63, 0x20, 0x0C, 0x00, 0x00, 0x0A};
    for (int i = 0; i < 12; ++i) r.push_back(static_cast<std::uint8_t>(fill + i));
    return r;
}

}  // namespace

TEST(ReplyAssembler, SkipsNoiseAndCutsOneReply) {
    ReplyAssembler a;
    auto bytes = measurementReply(1);
    // The leading 0x00 comes before any start byte and must be skipped, so the frame is still
    // exactly the 20 reply bytes.
    bytes.insert(bytes.begin(), 0x00);
    const auto frames = feedAll(a, bytes);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 20u);
    const Reply r = replyFromFrame(frames[0]);
    EXPECT_EQ(r.code, 0x20);
    ASSERT_EQ(r.payload.size(), 12u);
    EXPECT_EQ(r.payload[0], 1);
    EXPECT_EQ(r.payload[11], 12);
}

TEST(ReplyAssembler, ReplySplitOverPassesIsAssembledUnlessTheGapIsTooLong) {
    const auto reply = measurementReply(7);
    const std::vector<std::uint8_t> head(reply.begin(), reply.begin() + 5);
    const std::vector<std::uint8_t> tail(reply.begin() + 5, reply.end());

    ReplyAssembler a;
    EXPECT_TRUE(feedAll(a, head).empty());
    // The head ends inside the 8-byte header, so the assembler has to carry its partial header
    // across these passes.
    for (int i = 0; i < 10; ++i) a.beginPass(false);  // ten silent passes: kept
    const auto frames = feedAll(a, tail);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], reply);

    ReplyAssembler b;
    EXPECT_TRUE(feedAll(b, head).empty());
    // One silent pass more than in the first half loses the head, so the tail alone makes no
    // frame.
    for (int i = 0; i < 11; ++i) b.beginPass(false);  // more than ten: dropped
    EXPECT_TRUE(feedAll(b, tail).empty());
    EXPECT_EQ(feedAll(b, reply).size(), 1u);  // the next whole reply is taken
}

TEST(ReplyAssembler, HeaderWithoutLineFeedKeepsThePreviousLength) {
    ReplyAssembler a;
    // A drive-command acknowledgement without payload sets the expected length to 0.
    ASSERT_EQ(feedAll(a, {0x77, 0, 0, 0x70, 0, 0, 0, 0x0A}).size(), 1u);
    // This header announces 12 bytes but byte 7 is not 0x0A: the length stays 0 and the
    // frame ends with its header.
    const auto frames = feedAll(a, {0x77, 0, 0, 0x20, 0x0C, 0, 0, 0x0B});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 8u);
}

TEST(ReplyAssembler, OversizedAnnouncementIsDiscardedAndLaterFramesAreTaken) {
    ReplyAssembler a;
    // 0xFFFF read little-endian is 65535. The frame is discarded, and the good reply after it is
    // still the only frame cut.
    std::vector<std::uint8_t> bytes = {0x77, 0, 0, 0x20, 0xFF, 0xFF, 0, 0x0A};  // 65535 bytes announced
    const auto good = measurementReply(3);
    bytes.insert(bytes.end(), good.begin(), good.end());
    const auto frames = feedAll(a, bytes);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], good);

    // The largest length that fits is still accepted.
    ReplyAssembler b;
    // 0x03F8 is 1016, and 8 header bytes plus 1016 payload bytes give exactly 1024 bytes, which
    // must come out as one frame.
    const std::uint8_t header[] = {0x77, 0, 0, 0x20, 0xF8, 0x03, 0, 0x0A};  // 1016 bytes
    std::vector<std::uint8_t> largest(1024, 0x55);
    std::copy(std::begin(header), std::end(header), largest.begin());
    const auto big = feedAll(b, largest);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].size(), 1024u);
}

TEST(ReplyAssembler, RandomStreamsNeverOverrunAndFramesStayConsistent) {
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> len(0, 300);
    ReplyAssembler a;
    std::size_t framesSeen = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(len(rng)));
        for (auto& b : chunk) {
            // Favour the start byte and line feed so that headers really occur.
            const int r = byte(rng);
            // About 40 in 256 bytes become 0x77 and 30 in 256 become 0x0A; the rest are uniform.
            b = r < 40 ? 0x77 : (r < 70 ? 0x0A : static_cast<std::uint8_t>(byte(rng)));
        }
        a.beginPass(!chunk.empty());
        for (std::uint8_t b : chunk) {
            if (a.feed(b)) {
                ++framesSeen;
                const auto f = a.frame();
                ASSERT_GE(f.size(), ReplyAssembler::kHeaderSize);
                ASSERT_LE(f.size(), ReplyAssembler::kBufferSize);
                ASSERT_EQ(f[0], 0x77);
                const Reply r = replyFromFrame(f);
                ASSERT_EQ(r.payload.size(), f.size() - ReplyAssembler::kHeaderSize);
            }
            // Checked after every byte, whether or not it completed a frame, so the count can
            // never reach the buffer size.
            ASSERT_LT(a.receivedBytes(), ReplyAssembler::kBufferSize);
        }
    }
    EXPECT_GT(framesSeen, 100u);
}

// A 4-byte frame is shorter than a header, so replyFromFrame gives code 0 and an empty payload.
TEST(ReplyFromFrame, ShortFrameGivesNoData) {
    const std::vector<std::uint8_t> shortFrame = {0x77, 0, 0, 0x20};
    const Reply r = replyFromFrame(shortFrame);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.payload.empty());
}
