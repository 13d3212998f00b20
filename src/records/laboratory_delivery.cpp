/*
 * Makes the random record identifiers that let the server drop a repeated delivery, and checks
 * identifiers read back from files. It also steps the pause between failed deliveries and turns a
 * LaboratoryStatus into the status bar's long and short texts. Identifiers come from a Mersenne
 * Twister generator kept for each thread. Both status texts start from the link part built by
 * linkText; they differ in whether a reason carries the library's detail, and in where a refusal
 * is reported.
 */
#include "records/laboratory_delivery.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>

namespace station {

namespace {

// Each thread draws from a generator of its own, seeded from the system's entropy source.
std::mt19937_64& generator() {
    // thread_local means each thread seeds its generator once, on first use, so drawing from it
    // needs no lock.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

constexpr std::array<std::size_t, 4> kDashes = {8, 13, 18, 23};

}  // namespace

std::string newRecordUid() {
    std::array<unsigned char, 16> bytes{};
    auto& engine = generator();
    // Two 64-bit draws fill the 16 bytes, with the lowest byte of each word first.
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t word = engine();
        for (std::size_t j = 0; j < 8; ++j, word >>= 8) bytes[i + j] = static_cast<unsigned char>(word & 0xFF);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the standard variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A dash goes in when the text so far has 8, 13, 18 or 23 characters. After bytes 4, 6, 8
        // and 10 this gives the 8-4-4-4-12 grouping and a total of 36 characters.
        if (std::find(kDashes.begin(), kDashes.end(), text.size()) != kDashes.end()) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

bool isRecordUid(std::string_view text) {
    // Only lower-case hexadecimal is accepted, so an identifier written in upper case is refused.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = std::find(kDashes.begin(), kDashes.end(), i) != kDashes.end();
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::chrono::milliseconds DeliveryPause::afterFailure() {
    // Returns the current pause, then doubles the stored one up to kLongest. Failures in a row
    // wait 1, 2, 4, 8, 16 and 32 s, then 60 s for every further failure until reset.
    const auto pause = next_;
    next_ = std::min(next_ * 2, kLongest);
    return pause;
}

namespace {

// "Лаборатория: на связи" and the like, with the reason of a lost link or of a refusal in
// brackets: the operator's words, and the library's own text when asked for in full.
std::string linkText(const LaboratoryStatus& status, bool full) {
    std::string text = "Лаборатория: ";
    // Puts a reason in brackets: the words alone, or in full the words and the detail. An empty
    // result adds nothing.
    const auto reason = [full](const LaboratoryReason& why) {
        const std::string words = full ? laboratoryReasonText(why) : why.words;
        return words.empty() ? std::string() : " (" + words + ")";
    };
    switch (status.link) {
        case LaboratoryStatus::Link::Off:
            return text + "не подключена";
        case LaboratoryStatus::Link::Connecting:
            return text + "подключение";
        case LaboratoryStatus::Link::Reachable:
            // The short form puts a refusal ahead of the link state. The full form shows it after
            // the waiting count instead, in laboratoryStatusText.
            if (!full && status.refused > 0) return text + "отказ сервера" + reason(status.refusal);
            // An unverified link gets a fixed reason; its detail naming the missing
            // connection-string setting appears only in the full text.
            if (status.unverified) {
                return text + "на связи" +
                       reason({"сервер не проверен", full ? "в строке подключения нет sslmode=verify-full" : ""});
            }
            return text + "на связи";
        case LaboratoryStatus::Link::Unreachable:
            return text + "нет связи" + reason(status.reason);
    }
    // This is reached only for a value outside the enumeration.
    return text;
}

}  // namespace

std::string laboratoryStatusText(const LaboratoryStatus& status) {
    std::string text = linkText(status, true);
    // With no server configured, neither text shows counts.
    if (status.link == LaboratoryStatus::Link::Off) return text;
    text += ", ждут отправки: " + std::to_string(status.waiting);
    if (status.refused > 0) {
        text += ", отклонено сервером: " + std::to_string(status.refused);
        const std::string refusal = laboratoryReasonText(status.refusal);
        if (!refusal.empty()) text += " (" + refusal + ")";
    }
    return text;
}

std::string laboratoryStatusPanelText(const LaboratoryStatus& status) {
    std::string text = linkText(status, false);
    if (status.link == LaboratoryStatus::Link::Off) return text;
    return text + ", ждут " + std::to_string(status.waiting);
}

bool laboratoryStatusIsWarning(const LaboratoryStatus& status) {
    return status.link == LaboratoryStatus::Link::Unreachable || status.refused > 0;
}

}  // namespace station
