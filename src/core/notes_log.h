#pragma once
// The notes window's log: numbered lines in which the operator fixes the current force,
// displacement and deformation during hand control. It lives as long as the program and
// is not saved anywhere.
#include <string>
#include <vector>

namespace station {

class NotesLog {
public:
    // Appends " [nnn]  F=... кН    L=... мм    D=... мм " and advances the number.
    void add(double forceKn, double displacementMm, double deformationMm);
    void clear();

    const std::vector<std::string>& lines() const { return lines_; }
    unsigned nextNumber() const { return noteNumber_; }

private:
    std::vector<std::string> lines_;
    unsigned noteNumber_ = 1;
};

}  // namespace station
