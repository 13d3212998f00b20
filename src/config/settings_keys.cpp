#include "config/settings_keys.h"

#include <array>
#include <charconv>
#include <string>
#include <variant>

#include "config/cp1251.h"

namespace station {

namespace {

using Member = std::variant<std::string Settings::*, std::int16_t Settings::*, bool Settings::*>;

struct Key {
    std::string_view section;
    std::string_view name;
    Member member;
};

constexpr std::string_view kUser = "USER";
constexpr std::string_view kConfig = "CONFIG";
constexpr std::string_view kLinear = "LINEAR";
constexpr std::string_view kSystem = "SYSTEM";

// In the order the keys are read.
const std::array<Key, 30> kKeys = {{
    {kUser, "NAME", &Settings::name},
    {kUser, "MACHINE", &Settings::machine},
    {kUser, "SER_NUM", &Settings::serNum},
    {kConfig, "LINK_PORT", &Settings::linkPort},
    {kConfig, "REG_TIME", &Settings::regTime},
    {kUser, "FORCE_SCALE", &Settings::forceScale},
    {kLinear, "FLIN10%", &Settings::flin10},
    {kLinear, "FLIN50%", &Settings::flin50},
    {kLinear, "FLIN100%", &Settings::flin100},
    {kLinear, "FORCE_LIN_ENABLE", &Settings::forceLinEnable},
    {kUser, "Z2_FORCE_SCALE", &Settings::z2ForceScale},
    {kLinear, "Z2_FLIN10%", &Settings::z2Flin10},
    {kLinear, "Z2_FLIN50%", &Settings::z2Flin50},
    {kLinear, "Z2_FLIN100%", &Settings::z2Flin100},
    {kLinear, "Z2_FORCE_LIN_ENABLE", &Settings::z2ForceLinEnable},
    {kUser, "LEN_SCALE", &Settings::lenScale},
    {kLinear, "LLIN10%", &Settings::llin10},
    {kLinear, "LLIN50%", &Settings::llin50},
    {kLinear, "LLIN70%", &Settings::llin70},
    {kLinear, "LLIN100%", &Settings::llin100},
    {kLinear, "LEN_LIN_ENABLE", &Settings::lenLinEnable},
    {kUser, "LEN_ENABLE", &Settings::lenEnable},
    {kUser, "Z2_LEN_SCALE", &Settings::z2LenScale},
    {kLinear, "Z2_LLIN10%", &Settings::z2Llin10},
    {kLinear, "Z2_LLIN50%", &Settings::z2Llin50},
    {kLinear, "Z2_LLIN70%", &Settings::z2Llin70},
    {kLinear, "Z2_LLIN100%", &Settings::z2Llin100},
    {kLinear, "Z2_LEN_LIN_ENABLE", &Settings::z2LenLinEnable},
    {kUser, "Z2_LEN_ENABLE", &Settings::z2LenEnable},
    {kSystem, "VER_INI_FILE", &Settings::verIniFile},
}};

// Indexes into kKeys in the order the keys are written; VER_INI_FILE is not among them.
constexpr std::array<std::size_t, 29> kWriteOrder = {
    0, 1, 2, 5, 15, 21, 10, 22, 28,              // USER
    3, 4,                                        // CONFIG
    6, 7, 8, 9, 11, 12, 13, 14,                  // LINEAR: force channel
    16, 17, 18, 19, 20, 23, 24, 25, 26, 27,      // LINEAR: displacement channel
};

std::int16_t low16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

std::optional<std::int64_t> parseDecimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, error] = std::from_chars(digits.data(), end, value, 10);
    if (error != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// A value as the file holds it: texts in Windows-1251, integers as signed decimal, flags
// as "0" or "1".
std::string valueText(const Settings& settings, const Member& member) {
    if (const auto* text = std::get_if<std::string Settings::*>(&member)) return utf8ToCp1251(settings.*(*text));
    if (const auto* number = std::get_if<std::int16_t Settings::*>(&member)) return std::to_string(settings.*(*number));
    const auto* flag = std::get_if<bool Settings::*>(&member);
    return std::string(1, settings.*(*flag) ? '1' : '0');
}

}  // namespace

std::optional<std::int64_t> parseIniInteger(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        std::uint64_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, error] = std::from_chars(digits.data(), end, value, 16);
        if (error != std::errc{} || ptr != end) return std::nullopt;
        return static_cast<std::int64_t>(value);  // 64 hex bits wrap; only 16 are kept anyway
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    return parseDecimal(text);
}

void readSettings(const IniDocument& document, Settings& settings) {
    settings = Settings{};
    for (const Key& key : kKeys) {
        const auto text = document.value(key.section, key.name);
        if (!text) continue;
        if (const auto* member = std::get_if<std::string Settings::*>(&key.member)) {
            settings.*(*member) = cp1251ToUtf8(*text);
            continue;
        }
        const auto number = parseIniInteger(*text);
        if (!number) continue;
        if (const auto* member = std::get_if<std::int16_t Settings::*>(&key.member)) {
            settings.*(*member) = low16(*number);
        } else if (const auto* flag = std::get_if<bool Settings::*>(&key.member)) {
            settings.*(*flag) = *number != 0;
        }
    }
    for (std::size_t i = 0; i < settings.comDevices.size(); ++i) {
        const std::string key = "COM" + std::to_string(i + 1) + "_DEVICE";
        if (const auto text = document.value("CONFIG", key)) {
            settings.comDevices[i] = cp1251ToUtf8(*text);
        }
    }
}

void writeSettings(const Settings& settings, IniDocument& document) {
    for (const std::size_t index : kWriteOrder) {
        const Key& key = kKeys[index];
        document.setValue(key.section, key.name, valueText(settings, key.member));
    }
}

}  // namespace station
