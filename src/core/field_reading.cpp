#include "core/field_reading.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace station {

namespace {

// The captions the window shows beside its numeric fields.
struct FieldCaption {
    std::string_view control;
    std::string_view caption;
};
constexpr FieldCaption kFieldCaptions[] = {
    {"edAUTOSTOP", "авто-стоп по нагрузке, кН"},
    {"edAUTOSTOPLen", "авто-стоп по деформации, мм"},
    {"edFreeSimpleSetForce", "Нагрузить до, кН"},
    {"edFreeSimpleSetSpeed", "Нагрузить: со скоростью, кН/с"},
    {"edFreeSimpleTime", "выдержать, сек"},
    {"edFreeCycleSetForceMin", "Цикл: нагружать от, кН"},
    {"edFreeCycleSetForceMax", "Цикл: до, кН"},
    {"edFreeCycleSetSpeed", "Цикл: со скоростью, кН/с"},
    {"edFreeCycleCount", "Цикл: в течение, циклов"},
    {"edFreeCyclePauseTime", "Площадка, сек."},
    {"edFREEsize", "Площадь, мм.кв."},
};

// The name of a control of the station's panel, found by its address.
std::string_view controlName(Panel& panel, const Control& field) {
    std::string_view found;
    panel.forEachControl([&](std::string_view name, const Control& control) {
        if (&control == &field) found = name;
    });
    return found;
}

}  // namespace

std::string_view fieldCaption(std::string_view controlName) {
    for (const FieldCaption& entry : kFieldCaptions) {
        if (entry.control == controlName) return entry.caption;
    }
    return {};
}

std::optional<long> parseWholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // A whole number is a 32-bit one on every system: long is 64 bits wide on Linux but 32 on
    // Windows, and the same text must not pass on one and fail on the other.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '+' ||
        value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<long>(value);
}

std::string notAWholeNumberMessage(std::string_view caption, std::string_view text) {
    // The message says which field holds the text, so an empty field can be found.
    const std::string where = caption.empty() ? std::string() : "Поле «" + std::string(caption) + "»: ";
    return where + "\"" + std::string(text) + "\" не является целым числом";
}

std::optional<long> readIntegerField(Station& station, const Control& field, std::string_view caption) {
    const std::optional<long> value = parseWholeNumber(field.text);
    if (!value) {
        station.platform.errorBeep();
        station.platform.warningBox(notAWholeNumberMessage(caption, field.text));
    }
    return value;
}

std::optional<long> readIntegerField(Station& station, const Control& field) {
    return readIntegerField(station, field, fieldCaption(controlName(station.panel, field)));
}

}  // namespace station
