#include "core/field_reading.h"

#include <charconv>

namespace station {

std::optional<long> readIntegerField(Station& station, const Control& field) {
    std::string_view text = field.text;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '+') {
        station.platform.errorBeep();
        station.platform.warningBox("\"" + field.text + "\" не является целым числом");
        return std::nullopt;
    }
    return value;
}

}  // namespace station
