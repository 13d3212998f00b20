#pragma once
// A journal's records as a CSV file a spreadsheet opens as it is in a Russian locale:
// UTF-8 with a byte-order mark, ";" between fields, CR LF between lines, numbers with a
// decimal comma, every text exactly as stored (quoted where it holds ";", a quote or a line
// break, its quotes doubled).
#include <string>

#include "core/journal_record.h"

namespace station {

// The byte-order mark and the line of field names (the key first; the station's name before
// it for the laboratory's records, "Станция" as the grid titles it).
std::string csvHeader(Journal journal, bool withStation = false);
// One record's line, CR LF included; a laboratory record's station first.
std::string csvLine(const JournalRecord& record);

}  // namespace station
