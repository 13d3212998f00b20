#include "link/reply_assembler.h"

namespace station {

Reply replyFromFrame(std::span<const std::uint8_t> frame) {
    Reply reply;
    if (frame.size() < ReplyAssembler::kHeaderSize) {
        return reply;
    }
    reply.code = frame[3];
    reply.ack = frame[6];
    reply.payload = frame.subspan(ReplyAssembler::kHeaderSize);
    return reply;
}

void ReplyAssembler::beginPass(bool bytesWaiting) {
    if (++idleCount_ > 100) {
        idleCount_ = 0;
    }
    if (!bytesWaiting && idleCount_ > kIdlePassesBeforeDrop) {
        idleCount_ = 0;
        index_ = 0;
    }
}

bool ReplyAssembler::feed(std::uint8_t byte) {
    idleCount_ = 0;
    frameSize_ = 0;
    buffer_[index_] = byte;
    if (buffer_[0] == 0x77) {
        ++index_;
    } else {
        index_ = 0;
    }
    if (index_ == kHeaderSize && buffer_[7] == 0x0A) {
        const std::size_t announced = buffer_[4] + 256U * buffer_[5];
        if (announced + kHeaderSize > kBufferSize) {
            // Cannot be a reply of ours: drop the header and look for the next 0x77.
            index_ = 0;
            return false;
        }
        expectedLength_ = announced;
    }
    if (index_ == expectedLength_ + kHeaderSize) {
        frameSize_ = index_;
        index_ = 0;
        return true;
    }
    if (index_ >= kBufferSize) {  // cannot happen with a checked length; kept as a guard
        index_ = 0;
    }
    return false;
}

}  // namespace station
