#pragma once
// The set-up of a GOST 12801 series on the "ГОСТ 12801" tab: the five test kinds with the
// specimen forms, sizes, speeds and temperatures each allows, "Принять" which checks the
// set-up and arms a series of three specimens in displacement feedback, and "Сброс" which
// disarms it and clears the series display.
#include <array>
#include <string_view>

#include "core/station.h"

namespace station {

namespace gost12801_messages {
inline constexpr std::string_view kSupportSpan = " Неверно задано расстояние между опорами !!! ";
inline constexpr std::string_view kSpeed = " Неверно задана скорость нагружения !!! ";
inline constexpr std::string_view kSize = " Проверь параметры испытания !!! ( размер образца )";
}  // namespace gost12801_messages

// One item of cbType12801 and what it fixes.
struct Gost12801Kind {
    std::string_view name;   // the item's text
    char letter;             // testType12801
    bool prism;              // bending specimens are prisms, the others cylinders
    std::array<std::string_view, 2> speeds;        // mm/min; an empty one is not offered
    std::array<std::string_view, 3> temperatures;  // °C; an empty one is not offered
    std::string_view resultCaption;                // lbRez after Accept
};

inline constexpr std::size_t kGost12801SpecimenCount = 3;

const std::array<Gost12801Kind, 5>& gost12801Kinds();
// The kind with this letter, or nothing for an unknown letter.
const Gost12801Kind* gost12801Kind(char letter);

// The sampling date shows today, as after start-up and "Сброс".
void showSamplingDateToday(Station& station);

// cbType12801 changed: refills the dependent lists for the chosen kind.
void cbType12801Change(Station& station);

// "Принять": checks and converts the whole set-up first, so that a refusal changes
// nothing; then takes it and arms the series.
void btG12801newClick(Station& station);

// "Сброс": disarms and clears the series display. During a loading the press is first
// returned, so no loading goes on unwatched with the set-up unlocked.
void btG12801clearClick(Station& station);

}  // namespace station
