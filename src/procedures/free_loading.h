#pragma once
// Free loading on the " Произвольно" tab: load to a force and hold it ("Нагрузить"), load
// cycles between two forces ("Цикл"), or hand control ("Ручное управление") with the
// automatic returns that guard the specimen.
//
// "Принять" validates the programme chosen with the programme buttons and arms it; Start
// then runs it as often as wanted (Return does not disarm it) until "Сброс". While a run
// goes on, the per-measurement step turns the programme into drive actions.
#include <string_view>

#include "core/station.h"

namespace station {

// The five refusals of "Принять", shown after the error beep.
namespace free_loading_messages {
inline constexpr std::string_view kLoad = "Ошибка: [Нагрузка]!  (шкала/50....шкала)";
inline constexpr std::string_view kSpeed = "Ошибка: [Скорость]!  (1...шкала/10 кН/с) ";
inline constexpr std::string_view kTime = "Ошибка: Расчетное время нагружения < 5 сек! ";
inline constexpr std::string_view kHold = "Ошибка: [выдержка]! (0...300 сек )";
inline constexpr std::string_view kCount = "Ошибка: количество циклов ! ( 1...10 ) ";
}  // namespace free_loading_messages

// "Принять": reads and checks the fields of the chosen programme; on success arms it
// (testRunning, recording, a drive command pending), locks the inputs and takes the
// specimen area. A field that is not an integer stops it with the conversion message and
// arms nothing.
void btFREEnewClick(Station& station);

// "Сброс": disarms the programme, unlocks the tab, resets the chart to the force against
// deformation view, the hand speed and the maxima.
void btFREEclearClick(Station& station);

// Run after every processed measurement while free loading is the test programme.
void freeLoadingStep(Station& station);

}  // namespace station
