/*
 * Buffers the bytes passed to feed, and next cuts one complete request off the front of that
 * buffer per call, returning nothing until a whole one has arrived. Bytes that cannot begin a
 * valid request are dropped one at a time and counted.
 */
#include "request_reader.h"

#include <span>

#include "core/frames.h"

namespace presssim {

namespace {
constexpr std::size_t kHeader = 8;
// Header plus length may not exceed this, so the length field is at most 18.
constexpr std::size_t kLargestRequest = 26;
}  // namespace

void RequestReader::feed(const std::uint8_t* bytes, std::size_t count) {
    pending_.insert(pending_.end(), bytes, bytes + count);
}

std::optional<Request> RequestReader::next() {
    while (!pending_.empty()) {
        // Resynchronise on the request start.
        if (pending_.size() >= 3 && !(pending_[0] == 0x77 && pending_[1] == 0x75 && pending_[2] == 0x63)) {
            pending_.erase(pending_.begin());
            ++dropped_;
            continue;
        }
        if (pending_[0] != 0x77) {
            pending_.erase(pending_.begin());
            ++dropped_;
            continue;
        }
        if (pending_.size() < kHeader) {
            return std::nullopt;
        }
        // Little-endian, so bytes 0x06 0x00 give a length of 6.
        const std::size_t length = pending_[4] + 256U * pending_[5];
        if (pending_[7] != 0x0A || kHeader + length > kLargestRequest || length == 1 || length == 2) {
            // Only one byte is dropped, so a start sequence inside the rejected bytes can still be
            // found.
            pending_.erase(pending_.begin());
            ++dropped_;
            continue;
        }
        if (pending_.size() < kHeader + length) {
            return std::nullopt;
        }
        Request request;
        request.subCommand = pending_[3];
        if (length > 0) {
            // For length 6, the payload is bytes 8 to 11, the CRC is bytes 12 (low) and 13 (high),
            // and the frame is 14 bytes.
            const std::size_t n = length - 2;
            request.payload.assign(pending_.begin() + kHeader, pending_.begin() + kHeader + n);
            const std::uint16_t crc = station::crc16Kermit(request.payload);
            const std::uint16_t sent = static_cast<std::uint16_t>(pending_[kHeader + n] | (pending_[kHeader + n + 1] << 8));
            if (crc != sent) {
                pending_.erase(pending_.begin());
                ++dropped_;
                continue;
            }
        }
        const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(kHeader + length);
        request.frame.assign(pending_.begin(), end);
        pending_.erase(pending_.begin(), end);
        return request;
    }
    return std::nullopt;
}

}  // namespace presssim
