#pragma once
// A GOST 10180 series on the "ГОСТ 10180" tab: 2, 3, 4 or 6 concrete cubes or cylinders
// loaded to destruction in compression or splitting, one after another.
//
// "Принять" checks the set-up, chooses the coefficients, computes the loading speed and
// arms the series; Start loads each specimen in force feedback at that speed; the
// per-measurement step sees the specimen fail, records its maximal force and strength and
// sends the press home. After the last specimen "Расчитать" gives the series strength from
// the specimens not marked "Брак", and "Записать" puts the series into the journal.
#include <string_view>

#include "core/station.h"

namespace station {

namespace gost10180_messages {
inline constexpr std::string_view kMass = " Масса образца !!!??? ";
inline constexpr std::string_view kRejected = "\n Серия забракована! ";
inline constexpr std::string_view kList = " Выберите значение из списка: ";
inline constexpr std::string_view kCount = " Кол-во образцов: 2, 3, 4 или 6 ";
inline constexpr std::string_view kFullScale = " Шкала силы должна быть больше нуля ";
inline constexpr std::string_view kSpeed =
    " Расчетная скорость не помещается в регулятор при этой шкале силы: выберите шкалу больше ";
}  // namespace gost10180_messages

// "Принять": on success the series is armed and the set-up locked; on any refusal (a list
// without a valid choice, a mass that is not a whole number or is below 100 g, a loading
// speed the drive cannot take at this full scale) the operator is told why and nothing is
// armed.
void btGOSTnewClick(Station& station);

// "Сброс" (also at start-up): disarms the series, clears the result rows and unlocks the
// set-up. A press loading a specimen is returned first.
void btGOSTclearClick(Station& station);

// "Расчитать": the series strength from the specimens recorded and the "Брак" marks.
void btGOSTcalculateClick(Station& station);

// "Записать в базу данных": the calculated series into the journal.
void btGOSTWriteClick(Station& station);

// A "Брак" box ticked or unticked: the mean shown no longer matches the marks, so the
// series cannot be written until it is calculated again.
void brakClick(Station& station);

// Run after every processed measurement while GOST 10180 is the test programme.
void gost10180Step(Station& station);

}  // namespace station
