#include "core/notes_log.h"

#include <cstdio>

namespace station {

void NotesLog::add(double forceKn, double displacementMm, double deformationMm) {
    char line[160];
    // The values are taken in single precision, as the window's own number fields hold them.
    std::snprintf(line, sizeof line, " [%03u]  F=%7.3f кН    L=%7.3f мм    D=%7.3f мм ", noteNumber_,
                  static_cast<double>(static_cast<float>(forceKn)), static_cast<double>(static_cast<float>(displacementMm)),
                  static_cast<double>(static_cast<float>(deformationMm)));
    lines_.emplace_back(line);
    ++noteNumber_;
}

void NotesLog::clear() {
    lines_.clear();
    noteNumber_ = 1;
}

}  // namespace station
