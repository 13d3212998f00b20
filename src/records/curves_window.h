#pragma once
// The curves window of a journal record ("Кривые…" under either journal, or a double click
// on its grid): the specimens' load curves kept with the record, each selectable or all
// overlaid, in the F(t) or F(D) view of the main chart with its axis rules, zoom and
// read-out, each specimen's figures beside it; a specimen's curve saved as a results file
// (.kvd) or as CSV. The window renders this model; every decision is made here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/station.h"
#include "measure/chart_scaling.h"
#include "core/load_chart.h"

namespace station {

struct CurvesWindow {
    Journal journal = Journal::Gost10180;
    JournalRecord record;
    std::vector<SpecimenCurve> curves;
    std::string title;  // the window's caption: the journal, the record and its date
    // Why no curve is shown, when none is (a record from before the curves were kept, or
    // curves that could not be read); empty otherwise.
    std::string note;
    // Beside each curve: the specimen's number and its figures as the record holds them.
    std::vector<std::string> specimenLines;
    // The curve shown alone, or none: all overlaid.
    std::optional<std::size_t> selected;
    ChartView view = ChartView::ForceTime;
    // The axes, their titles and the zoom, by the main chart's rules. Its series hold no
    // points: the curves are drawn from `curves`.
    LoadChart frame;
    std::string readoutX = "X=";
    std::string readoutY = "Y=";
};

inline constexpr const char* kCurvesCommand = "Кривые...";
inline constexpr const char* kNoCurvesNote = "Кривые этой записи не сохранены в журнале.";
// A record of the laboratory's journal that reached the server without curves (written
// before they were kept or delivered).
inline constexpr const char* kNoLaboratoryCurvesNote = "На сервере лаборатории у этой записи нет кривых.";

// The window of a record and its curves as read (or the reason they could not be).
CurvesWindow makeCurvesWindow(JournalRecord record, Platform::JournalCurves read);
// The window for the record under the journal view's cursor, its curves read now; nothing
// when the journal is closed or its view shows no record.
std::optional<CurvesWindow> curvesOfCurrentRecord(Station& station, Journal journal);
// btGOSTcurves / mnDBcurves (GOST 10180) and btCurves12801: shows that window.
void btGOSTcurvesClick(Station& station);
void btCurves12801Click(Station& station);

// The window's commands.
void selectCurve(CurvesWindow& window, std::optional<std::size_t> curve);  // none: all overlaid
void showCurvesView(CurvesWindow& window, ChartView view);                 // F(t) or F(D)
void fitCurves(CurvesWindow& window);  // "Auto XY": the axes fitted to the curves shown
bool curveShown(const CurvesWindow& window, std::size_t curve);
// The pointer over the plot at the values x, y: the read-out texts follow it inside the
// axes; outside they keep what they show.
PointerShape curvesPointer(CurvesWindow& window, double x, double y);

// A curve's points in a view: F(t) (s, kN) or F(D) (mm, kN).
std::vector<ChartPoint> curveChartPoints(const SpecimenCurve& curve, ChartView view);

// A curve as CSV for a spreadsheet: UTF-8 with a byte-order mark, ";" between fields,
// decimal commas, a line of titles first.
std::string curveCsv(const SpecimenCurve& curve);
// The bytes of a results file holding the curve, with the record's date, area and marking.
std::vector<std::uint8_t> curveResultsFile(const Station& station, const CurvesWindow& window, std::size_t curve);

// The save commands: the file dialog, then the file written whole; a failure is reported.
void saveCurveResultsFile(Station& station, const CurvesWindow& window, std::size_t curve);
void saveCurveCsv(Station& station, const CurvesWindow& window, std::size_t curve);

}  // namespace station
