#pragma once
// The specimens' load curves on the protocol: a sheet after the protocol's page with one
// small chart per specimen, two across and three down, readable on A4 at 100 %. GOST 10180
// specimens are drawn as force against time (how steadily the load rose), GOST 12801
// specimens as force against deformation. A record without curves adds no sheet.
#include <string>
#include <vector>

#include "core/journal_record.h"
#include "core/protocol_page.h"

namespace station {

// The curve sheet of a record, added to its protocol page.
void addCurvesSheet(ProtocolPage& page, const JournalRecord& record, const std::vector<SpecimenCurve>& curves);

// A record whose curves could not be read: the sheet says so and why, so a protocol never
// passes for one of a record without curves.
void addUnreadCurvesSheet(ProtocolPage& page, const JournalRecord& record, const std::string& reason);

// At most this many points of a curve go onto paper: a longer curve keeps, in each of
// kPrintedBuckets runs of points, the lowest and the highest force, so every peak and every
// drop still shows at the page's resolution.
inline constexpr std::size_t kPrintedBuckets = 1000;
std::vector<PageChart::Point> printedPoints(const std::vector<PageChart::Point>& points);

}  // namespace station
