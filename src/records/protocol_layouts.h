#pragma once
// The two protocol pages filled from a journal record: the GOST 10180 page (organisation,
// machine and factory number from the settings as they are now) and the GOST 12801 page
// (all from the record, as stored when it was written). A record holding values no series
// gives (a specimen count outside 1…6, a test kind outside 0…4, empty numbers) still gives
// a page: what cannot be printed truthfully is left blank.
#include "core/settings.h"
#include "core/journal_record.h"
#include "core/protocol_page.h"

namespace station {

ProtocolPage gost10180Protocol(const Settings& settings, const JournalRecord& record);
ProtocolPage gost12801Protocol(const JournalRecord& record);

// A specimen line of the GOST 10180 page: number, maximal force and strength, "брак" for a
// rejected specimen. An empty force or strength leaves its place blank.
std::string specimenLine(int specimen, const FieldValue& force, const FieldValue& strength, bool rejected);
// The mean strength line: " Rср. =         %6.1f   Н/мм.кв.".
std::string meanStrengthLine(const FieldValue& seriesStrength);

}  // namespace station
