#pragma once
// Cuts controller replies out of the byte stream of the serial line.
//
// A reply starts with 0x77; its 8-byte header carries the length of what follows in
// bytes 4-5, taken only when byte 7 is 0x0A (otherwise the length of the previous header
// stays in force); the reply is complete when 8 + length bytes have arrived. A partial
// reply is dropped after more than ten receive passes without any byte. A header that
// announces more than the 1024-byte buffer holds is discarded and the search for 0x77
// starts again, so a corrupted header can never overrun the buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace station {

struct Reply {
    std::uint8_t code = 0;  // the sub-command the reply answers
    std::uint8_t ack = 0;   // header byte 6: acknowledgement of a regulator write
    std::span<const std::uint8_t> payload;
};

// Reads a complete reply frame (8-byte header and payload). A frame shorter than its
// header yields code 0 and no payload.
Reply replyFromFrame(std::span<const std::uint8_t> frame);

class ReplyAssembler {
public:
    static constexpr std::size_t kBufferSize = 1024;
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr int kIdlePassesBeforeDrop = 10;

    // Start of one receive pass; bytesWaiting tells whether the line delivered anything.
    void beginPass(bool bytesWaiting);

    // Takes one byte. Returns true when it completed a reply, which frame() then shows
    // until the next byte is fed.
    bool feed(std::uint8_t byte);

    std::span<const std::uint8_t> frame() const { return {buffer_.data(), frameSize_}; }
    std::size_t receivedBytes() const { return index_; }
    std::size_t expectedLength() const { return expectedLength_; }

private:
    std::array<std::uint8_t, kBufferSize> buffer_{};
    std::size_t index_ = 0;
    std::size_t expectedLength_ = 0;
    std::size_t frameSize_ = 0;
    int idleCount_ = 0;
};

}  // namespace station
