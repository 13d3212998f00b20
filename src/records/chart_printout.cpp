/*
 * Builds the five title lines printed above a free-loading run's chart from a results-file header:
 * a heading with the header's date, a rule, and the specimen's area in mm² with its marking,
 * between blank spacer lines.
 */
#include "records/chart_printout.h"

#include <cstdio>

namespace station {

std::vector<std::string> chartPrintoutTitle(const ResultsHeader& header) {
    std::vector<std::string> lines;
    lines.push_back("                            ПРОТОКОЛ ПРОБНОГО НАГРУЖЕНИЯ №______ от " + header.dateText() + " ");
    lines.push_back("    ______________________________________________________________________________ ");
    lines.push_back("  ");
    char area[32];
    std::snprintf(area, sizeof area, "%u", static_cast<unsigned>(header.area()));
    lines.push_back(std::string("        Образец:   Площадь...") + area + " мм.кв   Маркировка..." + header.marking());
    lines.push_back("  ");
    return lines;
}

}  // namespace station
