#pragma once
// The title lines printed above the load chart of a free-loading run, taken from the
// header of the results file last saved or opened.
#include <string>
#include <vector>

#include "records/results_file.h"

namespace station {

std::vector<std::string> chartPrintoutTitle(const ResultsHeader& header);

}  // namespace station
