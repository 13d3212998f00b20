#pragma once
// Cuts the program's requests out of the byte stream the simulator receives: 0x77 0x75
// 0x63, sub-command, 16-bit length, value byte, 0x0A, then the payload and its CRC when
// the length is not 0. A request whose CRC does not match is dropped, as a controller
// would drop it.
#include <cstdint>
#include <optional>
#include <vector>

namespace presssim {

struct Request {
    std::uint8_t subCommand = 0;
    std::vector<std::uint8_t> payload;
    std::vector<std::uint8_t> frame;  // the whole request as received: header, payload, CRC
};

class RequestReader {
public:
    // Takes received bytes; complete requests are returned by next().
    void feed(const std::uint8_t* bytes, std::size_t count);
    std::optional<Request> next();
    std::size_t droppedBytes() const { return dropped_; }

private:
    std::vector<std::uint8_t> pending_;
    std::size_t dropped_ = 0;
};

}  // namespace presssim
