#include "config/settings_keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <variant>

#include "core/cp1251.h"

namespace station {

namespace {

using Member = std::variant<std::string Settings::*, std::int16_t Settings::*, bool Settings::*>;

// The values an integer key accepts; anything else in the file is replaced by the default.
struct Range {
    std::int16_t min;
    std::int16_t max;
};

// What a signed 16-bit value holds: the keys with no narrower use.
constexpr Range k16Bits{std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
// A full scale in kN or mm: the configuration dialog accepts 10 to 5000.
constexpr Range kScale{10, 5000};
// The force corrections in force codes. The linearizer accepts errors of at most 0.5 %, 1 %
// and 2 % of the full scale at the 10 %, 50 % and 100 % points and stores them as force
// codes (26214 at full scale), so whatever the scale a correction it stores lies within 131,
// 262 or 524 codes of zero. A larger one was not set through the dialog and would bend every
// force reading.
constexpr Range kCorrection10{-131, 131};
constexpr Range kCorrection50{-262, 262};
constexpr Range kCorrection100{-524, 524};

struct Key {
    std::string_view section;
    std::string_view name;
    Member member;
    Range range = k16Bits;  // integer keys only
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
    {kUser, "FORCE_SCALE", &Settings::forceScale, kScale},
    {kLinear, "FLIN10%", &Settings::flin10, kCorrection10},
    {kLinear, "FLIN50%", &Settings::flin50, kCorrection50},
    {kLinear, "FLIN100%", &Settings::flin100, kCorrection100},
    {kLinear, "FORCE_LIN_ENABLE", &Settings::forceLinEnable},
    {kUser, "Z2_FORCE_SCALE", &Settings::z2ForceScale, kScale},
    {kLinear, "Z2_FLIN10%", &Settings::z2Flin10, kCorrection10},
    {kLinear, "Z2_FLIN50%", &Settings::z2Flin50, kCorrection50},
    {kLinear, "Z2_FLIN100%", &Settings::z2Flin100, kCorrection100},
    {kLinear, "Z2_FORCE_LIN_ENABLE", &Settings::z2ForceLinEnable},
    {kUser, "LEN_SCALE", &Settings::lenScale, kScale},
    {kLinear, "LLIN10%", &Settings::llin10},
    {kLinear, "LLIN50%", &Settings::llin50},
    {kLinear, "LLIN70%", &Settings::llin70},
    {kLinear, "LLIN100%", &Settings::llin100},
    {kLinear, "LEN_LIN_ENABLE", &Settings::lenLinEnable},
    {kUser, "LEN_ENABLE", &Settings::lenEnable},
    {kUser, "Z2_LEN_SCALE", &Settings::z2LenScale, kScale},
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

// At most this many characters of a rejected text are shown to the operator.
constexpr std::size_t kShownChars = 40;

// A rejected text as the operator sees it: UTF-8, control characters as '?', cut short with
// "…" when long (the file's line may be as long as the file).
std::string shownText(std::string_view bytes) {
    const bool cut = bytes.size() > kShownChars;
    std::string shown(bytes.substr(0, kShownChars));
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    std::string text = settingsText(shown);
    if (cut) text += "…";
    return text;
}

IniInteger readDigits(std::string_view digits, int base) {
    IniInteger result;
    if (digits.empty()) return result;
    const char* end = digits.data() + digits.size();
    if (base == 16) {
        std::uint64_t value = 0;
        const auto [ptr, error] = std::from_chars(digits.data(), end, value, 16);
        if (ptr != end) return result;
        if (error == std::errc::result_out_of_range ||
            (error == std::errc{} && value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
            result.kind = IniInteger::Kind::TooLarge;
        } else if (error == std::errc{}) {
            result.kind = IniInteger::Kind::Integer;
            result.value = static_cast<std::int64_t>(value);
        }
        return result;
    }
    std::int64_t value = 0;
    const auto [ptr, error] = std::from_chars(digits.data(), end, value, 10);
    if (ptr != end) return result;
    if (error == std::errc::result_out_of_range) {
        result.kind = IniInteger::Kind::TooLarge;
    } else if (error == std::errc{}) {
        result.kind = IniInteger::Kind::Integer;
        result.value = value;
    }
    return result;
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

std::string settingsText(std::string_view bytes) {
    return isWellFormedUtf8(bytes) ? std::string(bytes) : cp1251ToUtf8(bytes);
}

IniInteger readIniInteger(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return readDigits(text.substr(2), 16);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return {};
    }
    return readDigits(text, 10);
}

std::vector<ReplacedValue> readSettings(const IniDocument& document, Settings& settings) {
    settings = Settings{};
    std::vector<ReplacedValue> replaced;
    for (const Key& key : kKeys) {
        const auto text = document.value(key.section, key.name);
        if (!text) continue;
        if (const auto* member = std::get_if<std::string Settings::*>(&key.member)) {
            settings.*(*member) = settingsText(*text);
            continue;
        }
        const IniInteger number = readIniInteger(*text);
        if (const auto* member = std::get_if<std::int16_t Settings::*>(&key.member)) {
            if (number.kind == IniInteger::Kind::Integer && number.value >= key.range.min &&
                number.value <= key.range.max) {
                settings.*(*member) = static_cast<std::int16_t>(number.value);
            } else {
                replaced.push_back({std::string(key.name), shownText(*text), number.kind != IniInteger::Kind::NotInteger,
                                    key.range.min, key.range.max, settings.*(*member)});
            }
        } else if (const auto* flag = std::get_if<bool Settings::*>(&key.member)) {
            if (number.kind == IniInteger::Kind::Integer) settings.*(*flag) = number.value != 0;
        }
    }
    for (std::size_t i = 0; i < settings.comDevices.size(); ++i) {
        const std::string key = "COM" + std::to_string(i + 1) + "_DEVICE";
        if (const auto text = document.value("CONFIG", key)) {
            settings.comDevices[i] = settingsText(*text);
        }
    }
    if (const auto text = document.value("LABORATORY", "CONNECTION")) settings.laboratoryConnection = settingsText(*text);
    if (const auto text = document.value("LABORATORY", "STATION")) settings.laboratoryStation = settingsText(*text);
    return replaced;
}

void writeSettings(const Settings& settings, IniDocument& document, const std::vector<HeldLine>& held) {
    document.dropByteOrderMark();
    for (const std::size_t index : kWriteOrder) {
        const Key& key = kKeys[index];
        const std::string text = valueText(settings, key.member);
        const bool keep = std::any_of(held.begin(), held.end(), [&](const HeldLine& line) {
            return line.key == key.name && line.text == text;
        });
        if (!keep) document.setValue(key.section, key.name, text);
    }
}

std::vector<HeldLine> heldLines(const std::vector<ReplacedValue>& replaced) {
    std::vector<HeldLine> lines;
    for (const ReplacedValue& value : replaced) lines.push_back({value.key, std::to_string(value.used)});
    return lines;
}

std::vector<HeldLine> holdEveryKey(const Settings& settings) {
    std::vector<HeldLine> lines;
    for (const std::size_t index : kWriteOrder) {
        const Key& key = kKeys[index];
        lines.push_back({std::string(key.name), valueText(settings, key.member)});
    }
    return lines;
}

std::string describe(const ReplacedValue& value) {
    std::string line = value.key + " = \"" + value.found + "\": ";
    line += value.isInteger ? "вне диапазона " : "не целое число, допустимо ";
    line += std::to_string(value.min) + "…" + std::to_string(value.max);
    line += ", используется " + std::to_string(value.used);
    return line;
}

}  // namespace station
