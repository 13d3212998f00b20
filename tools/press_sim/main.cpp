// press-sim: a press controller on a serial line, for trying the program without a press.
//
// It answers the program's requests with the training model the program itself uses:
// polls with Measurements, drive commands with an acknowledgement, and keeps a regulator
// block in memory for reads and writes. The model steps every 10 ms of real time.
//
//   press-sim [--device PATH] [--verbose]
//
// With --verbose every request received is printed as "<- t=<ms> <sub-command> <payload>",
// followed by the whole frame as received, header and CRC included: "<= t=<ms> <bytes>".
//
// Without --device it opens a pseudo-terminal pair and prints the device the program
// should use ("press-sim: serial line at /dev/pts/N"). Commands on standard input inject
// faults: "silence MS", "noise N", "split", "huge", "break on|off", "verbose on|off", "quit";
// "regulator B0 … B15" (hexadecimal) sets the regulator block a read returns, and
// "ack N" the acknowledgement byte of the next writes (0 stored, other values a memory
// error, which leaves the block as it was).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/frames.h"
#include "core/training_model.h"
#include "request_reader.h"

using namespace station;
using Clock = std::chrono::steady_clock;

namespace {

struct Outgoing {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
};

struct Faults {
    Clock::time_point silentUntil{};
    int noiseBytes = 0;
    bool splitNext = false;
    bool hugeNext = false;
    bool breakFlag = false;
};

// One received request: "<- t=<ms since start> <sub-command> <payload bytes>", or with
// the marker "<=" the whole frame.
void printRequest(const char* marker, long long elapsedMs, const std::uint8_t* b, std::size_t n) {
    std::printf("%s t=%lld", marker, elapsedMs);
    for (std::size_t i = 0; i < n; ++i) std::printf(" %02X", b[i]);
    std::printf("\n");
    std::fflush(stdout);
}

bool makeRaw(int fd, termios* saved) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    if (saved != nullptr) *saved = t;
    cfmakeraw(&t);
    cfsetispeed(&t, B57600);
    cfsetospeed(&t, B57600);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::vector<std::uint8_t> replyFrame(std::uint8_t code, std::span<const std::uint8_t> payload, std::uint8_t ack) {
    const RequestFrame f = buildRequest(code, payload);
    std::vector<std::uint8_t> bytes(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(f.size));
    bytes[6] = ack;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::string device;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            device = argv[++i];
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: press-sim [--device PATH] [--verbose]\n");
            return 2;
        }
    }

    int line = -1;
    int slaveKeeper = -1;
    termios savedDevice{};
    if (device.empty()) {
        line = posix_openpt(O_RDWR | O_NOCTTY);
        if (line < 0 || grantpt(line) != 0 || unlockpt(line) != 0) {
            std::perror("press-sim: pseudo-terminal");
            return 1;
        }
        device = ptsname(line);
        // Hold the other end open so the line survives the program closing and reopening it.
        slaveKeeper = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (slaveKeeper >= 0) makeRaw(slaveKeeper, nullptr);
    } else {
        line = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (line < 0) {
            std::perror(("press-sim: " + device).c_str());
            return 1;
        }
        makeRaw(line, &savedDevice);
    }
    fcntl(line, F_SETFL, fcntl(line, F_GETFL) | O_NONBLOCK);
    std::printf("press-sim: serial line at %s\n", device.c_str());
    std::fflush(stdout);

    TrainingModel model;
    model.enterTrainingMode();
    ControlWord controlWord{};
    RegulatorBlock regulator = {0x77, 1, 16, 25, 0, 12, 25, 0, 30, 30, 0, 0, 0, 0, 0, 0x0A};
    std::uint8_t writeAck = 0;
    presssim::RequestReader reader;
    std::deque<Outgoing> outgoing;
    Faults faults;
    std::mt19937 noise(7);
    std::string stdinBuffer;
    bool stdinOpen = true;

    auto send = [&](std::vector<std::uint8_t> reply, Clock::time_point now) {
        if (faults.hugeNext) {
            faults.hugeNext = false;
            outgoing.push_back({now, {0x77, 0x75, 0x63, 0x20, 0xFF, 0xFF, 0x00, 0x0A}});
        }
        if (faults.noiseBytes > 0) {
            std::vector<std::uint8_t> junk;
            std::uniform_int_distribution<int> byte(0, 255);
            for (int i = 0; i < faults.noiseBytes; ++i) {
                int b = byte(noise);
                junk.push_back(static_cast<std::uint8_t>(b == 0x77 ? 0x55 : b));
            }
            faults.noiseBytes = 0;
            outgoing.push_back({now, std::move(junk)});
        }
        if (faults.splitNext && reply.size() > 4) {
            faults.splitNext = false;
            std::vector<std::uint8_t> tail(reply.begin() + 5, reply.end());
            reply.resize(5);
            outgoing.push_back({now, std::move(reply)});
            outgoing.push_back({now + std::chrono::milliseconds(120), std::move(tail)});
            return;
        }
        outgoing.push_back({now, std::move(reply)});
    };

    auto command = [&](const std::string& text, Clock::time_point now) -> bool {
        std::istringstream in(text);
        std::string word, arg;
        in >> word >> arg;
        if (word == "quit") return false;
        if (word == "silence") faults.silentUntil = now + std::chrono::milliseconds(std::atoi(arg.c_str()));
        if (word == "noise") faults.noiseBytes = std::max(1, std::atoi(arg.c_str()));
        if (word == "split") faults.splitNext = true;
        if (word == "huge") faults.hugeNext = true;
        if (word == "break") faults.breakFlag = arg == "on";
        if (word == "verbose") verbose = arg == "on";
        if (word == "ack") writeAck = static_cast<std::uint8_t>(std::atoi(arg.c_str()));
        if (word == "regulator") {
            RegulatorBlock block{};
            std::istringstream bytes(text.substr(text.find(' ') + 1));
            std::size_t n = 0;
            for (unsigned value = 0; n < block.size() && bytes >> std::hex >> value; ++n) {
                block[n] = static_cast<std::uint8_t>(value);
            }
            if (n == block.size()) regulator = block;
        }
        std::printf("press-sim: %s %s\n", word.c_str(), arg.c_str());
        std::fflush(stdout);
        return true;
    };

    const auto started = Clock::now();
    auto nextStep = started;
    bool running = true;
    while (running) {
        const auto now = Clock::now();
        const int timeout = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - now).count()));
        pollfd fds[2] = {{line, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(fds, stdinOpen ? 2 : 1, timeout);

        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[512];
            const ssize_t n = read(line, buf, sizeof buf);
            if (n > 0) reader.feed(buf, static_cast<std::size_t>(n));
        }
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;
            } else {
                stdinBuffer.append(buf, static_cast<std::size_t>(n));
                for (auto nl = stdinBuffer.find('\n'); nl != std::string::npos; nl = stdinBuffer.find('\n')) {
                    running = command(stdinBuffer.substr(0, nl), Clock::now()) && running;
                    stdinBuffer.erase(0, nl + 1);
                }
            }
        }

        const auto t = Clock::now();
        while (!outgoing.empty() && outgoing.front().due <= t) {
            const auto& bytes = outgoing.front().bytes;
            if (write(line, bytes.data(), bytes.size()) < 0) { /* the program may not be listening yet */ }
            outgoing.pop_front();
        }

        // A request is answered as soon as it is complete, as the controller does; its
        // answer counts as that moment's model step. Without a request the model steps on
        // its own every 10 ms.
        auto request = reader.next();
        if (!request) {
            if (t < nextStep) continue;
            nextStep += std::chrono::milliseconds(10);
            if (nextStep < t) nextStep = t;  // a late step is not made up
            model.step(0);
            continue;
        }
        nextStep = t + std::chrono::milliseconds(10);
        if (t < faults.silentUntil) {
            model.step(0);
            continue;
        }
        if (verbose) {
            std::vector<std::uint8_t> shown = {request->subCommand};
            shown.insert(shown.end(), request->payload.begin(), request->payload.end());
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - started).count();
            printRequest("<-", ms, shown.data(), shown.size());
            printRequest("<=", ms, request->frame.data(), request->frame.size());
        }
        switch (request->subCommand) {
            case kPoll: {
                model.intake(kPoll, controlWord, 0);
                Measurement m = model.reply().measurement;
                if (faults.breakFlag) m[meas::kStatus2] |= kStatusBreak;
                send(replyFrame(kPoll, m, 0), t);
                break;
            }
            case kDriveCommand:
                if (request->payload.size() == controlWord.size()) {
                    std::copy(request->payload.begin(), request->payload.end(), controlWord.begin());
                }
                model.intake(kDriveCommand, controlWord, 0);
                send(replyFrame(kDriveCommand, {}, 0), t);
                break;
            case kRegulatorRead:
                model.step(0);
                send(replyFrame(kRegulatorRead, regulator, 0), t);
                break;
            case kRegulatorWrite:
                if (writeAck == 0 && request->payload.size() == regulator.size()) {
                    std::copy(request->payload.begin(), request->payload.end(), regulator.begin());
                }
                model.step(0);
                send(replyFrame(kRegulatorWrite, {}, writeAck), t);
                break;
            default:
                model.step(0);
                break;
        }
    }

    if (slaveKeeper >= 0) close(slaveKeeper);
    if (savedDevice.c_cflag != 0) tcsetattr(line, TCSANOW, &savedDevice);
    close(line);
    return 0;
}
