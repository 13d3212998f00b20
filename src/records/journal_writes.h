#pragma once
// Writing a finished series into its journal. The GOST procedures hand over what their tab
// shows; the record's other fields (date and time of the last reply, the test kind or
// "УЧЕБНЫЙ" in training mode, the user and machine of the settings) are filled here.
//
// A write is taken once: the write button is disabled before anything else happens, so a
// second click (a double click, or one that arrives while the record is written) writes
// nothing. A write that fails is reported with the engine's reason and gives the button
// back, so the series can be written again.
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "core/station.h"

namespace station {

// A GOST 10180 series as its tab shows it when "Записать в базу данных" is pressed.
struct Gost10180Series {
    std::string testKind;       // cbGOSTtest: "Сжатие" or "Раскалывание"
    std::string castingDate;    // edGOSTdate
    std::string specimenCount;  // cbGOSTnum: "2", "3", "4" or "6"
    std::string marking;        // edGOSTseria
    std::string concreteType;   // cbGOSTbeton
    std::string concreteGrade;  // edGOSTmarka
    std::string specimenShape;  // cbGOSTshape
    std::string specimenSize;   // cbGOSTsize, mm
    std::string moisture;       // cbGOSTvlaga, %
    double specimenArea = 0;    // mm²
    std::array<bool, 6> rejected{};       // brak1 … brak6
    std::array<double, 6> maximalForce{};  // kN, specimens 1 … 6 (0 for those not tested)
    std::array<double, 6> strength{};      // MPa
    double seriesStrength = 0;             // MPa
    // The recorded specimens' curves (empty for a specimen not tested).
    std::array<std::vector<CurvePoint>, 6> curves{};
};

// A GOST 12801 set of three specimens as its tab shows it, every result as displayed.
struct Gost12801Series {
    std::string testKind;      // cbType12801's item text
    char testType = 0;         // 's', 'r', 'i', 'c' or 'm'
    std::string sampleForm;    // stSampleForm
    std::string sampleSize;    // cb12801SampleSize
    std::string area;          // stSQR12801
    std::string supportSpan;   // edPointLen
    std::string speed;         // cbSpeed12801
    std::array<std::string, 3> maximalForce;      // stFmax1 … stFmax3
    std::array<std::string, 3> maximalDeformation;  // stDmax1 … stDmax3
    std::array<std::string, 3> time;              // stTime1 … stTime3
    std::string strength;      // str_R12801
    std::string work;          // str_A12801
    std::string limitStrain;   // str_edef12801
    std::string modulus;       // str_emod12801
    std::string mixType;       // ed12801MixType
    std::string seriesAddress; // ed12801Seria
    std::string temperature;   // cbSampleT
    std::string mixMark;       // ed12801MixMark
    std::string samplingDate;  // ed12801SeriaDate
    std::array<std::vector<CurvePoint>, 3> curves{};  // specimens 1 … 3 as recorded
};

inline constexpr const char* kTrainingTestKind = "УЧЕБНЫЙ";
inline constexpr const char* kGost12801Dummy = "Vornel's Lab. 2011";

// The records a series gives. A GOST 10180 count, size or moisture that is not a whole
// number for its field gives the message the operator sees instead.
std::variant<JournalRecord, std::string> makeGost10180Record(const Station& station, const Gost10180Series& series);
JournalRecord makeGost12801Record(const Station& station, const Gost12801Series& series);

// btGOSTWrite: writes the series (when its journal is open), then disables btGOSTWrite
// and btGOSTcalculate and enables btGOSTprotocol. True when the series is done with.
bool writeGost10180Record(Station& station, const Gost10180Series& series);
// btSave12801 on the GOST 12801 tab: writes the series (when its journal is open), then
// disables btSave12801 and btCalc12801 and enables btPrint12801.
bool writeGost12801Record(Station& station, const Gost12801Series& series);

}  // namespace station
