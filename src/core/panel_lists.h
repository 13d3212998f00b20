#pragma once
// The items of the closed lists on the GOST tabs, in their order, as the panel offers them;
// the procedures read the operator's choice by its index into these.
#include <array>
#include <string_view>

namespace station {

// The kinds of test of GOST 12801 as the list cbType12801 offers them; the procedure reads
// the chosen one by its index (procedures/gost12801_setup.cpp).
inline constexpr std::array<std::string_view, 5> kGost12801KindNames = {
    "п.15 прочность-сжатие",
    "п.16 прочность-растяжение-раскол",
    "п.17 прочность-растяжение-изгиб",
    "п.18 сдвигоустойчивость-сжатие",
    "п.18 сдвигоустойчивость-Маршалл",
};

}  // namespace station

namespace station::gost10180 {

inline constexpr std::array<std::string_view, 2> kTestKinds = {"Сжатие", "Раскалывание"};
inline constexpr std::array<std::string_view, 2> kShapes = {"Куб", "Цилиндр"};
inline constexpr std::array<std::string_view, 5> kSizes = {"70", "100", "150", "200", "300"};
inline constexpr std::array<std::string_view, 6> kMoistures = {"0", "5", "10", "15", "20", "25"};
inline constexpr std::array<std::string_view, 3> kConcretes = {"Легкий", "Тяжелый", "Ячеистый"};
inline constexpr std::array<std::string_view, 4> kCounts = {"2", "3", "4", "6"};

}  // namespace station::gost10180
