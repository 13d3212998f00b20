#pragma once
// The run of an armed GOST 12801 series: the per-measurement step that recognises the end
// of each specimen and fills its row, "Расчитать..." which computes the series result of
// the test kind from the rows as shown, and the series handed to the journal.
#include <optional>
#include <string_view>

#include "core/station.h"
#include "records/journal_writes.h"

namespace station {

// Run after every processed measurement while GOST 12801 is the test programme.
void gost12801Step(Station& station);

// "Расчитать...": the series result from the three rows as they are shown. A row text that
// is not a number stops it with a message, and nothing changes. A value that is not a
// finite number (a bending modulus over a zero deformation) is shown as "-" and kept as 0.
void btCalc12801Click(Station& station);

// The series as the tab shows it, for the journal record.
Gost12801Series gost12801Series(const Station& station);

// The save button on the GOST 12801 tab: writes the series into the journal, once.
void saveGost12801Series(Station& station);

// A number as the tab shows it: "." is the decimal point whatever the system's settings,
// blanks around it are allowed; anything else gives nothing.
std::optional<double> readShownNumber(std::string_view text);

// btSaveToFile and btSave12801: marks the test complete, then saves by programme: the
// results file of a free loading, the series of GOST 12801.
void saveByProgramme(Station& station);

}  // namespace station
