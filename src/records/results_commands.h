#pragma once
// Saving a free-loading run to a results file, opening one again, and printing the chart
// with the results file's title lines.
#include "core/station.h"

namespace station {

// btSaveToFile: marks the test complete, then saves the results file of a free loading.
// The button and its twin on the GOST 12801 tab run procedures/gost12801_run.h's
// saveByProgramme, which adds the GOST 12801 series.
void btSaveToFileClick(Station& station);
// btLoadFromFile: on the free-loading tab with no set-up accepted, opens a results file.
void btLoadFromFileClick(Station& station);
// btPrintFile: prints the chart with the title lines of the last results file.
void btPrintFileClick(Station& station);

// The texts the operator sees when a results file cannot be used.
inline constexpr const char* kWrongFormatMessage = " Неверный формат файла ! ";

}  // namespace station
