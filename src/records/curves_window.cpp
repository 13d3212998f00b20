/*
 * Turns a journal record and the curves read for it into the curves window's model, then serves
 * that window's commands. makeCurvesWindow keeps only curves whose specimen number fits the
 * journal, builds one figures line per kept curve and opens the view suited to the journal.
 * Selecting a curve and changing the view both undo the zoom and refit the axes through fitCurves,
 * which fills the frame's series only for the length of the fit. A curve leaves the window as CSV
 * text or as a results file rebuilt from the record's fields, both through the same save dialog
 * and whole-file replacement.
 */
#include "records/curves_window.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/file_store.h"
#include "core/number_text.h"
#include "records/results_file.h"

namespace station {

namespace {

// Turns the stored value into text with textOf, for figures shown exactly as the record holds them
// rather than parsed.
std::string fieldText(const JournalRecord& record, const std::string& field) { return textOf(record[field]); }

// A number with a decimal comma, for a spreadsheet that reads commas.
std::string commaNumber(const char* format, double value) {
    // Every dot becomes a comma after formatting, e.g. "%.3f" of 1.5 gives "1.500" and then
    // "1,500".
    std::string text = formatNumber(format, value);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string recordDate(const JournalRecord& record) {
    // The GOST 10180 journal keeps its test date in DateIsp and the GOST 12801 journal in Date, as
    // the record builders fill them.
    return fieldText(record, record.journal == Journal::Gost10180 ? "DateIsp" : "Date");
}

std::string windowTitle(const JournalRecord& record) {
    return std::string("Кривые нагружения: ГОСТ ") + (record.journal == Journal::Gost10180 ? "10180" : "12801") +
           ", запись №" + std::to_string(record.key) + " от " + recordDate(record);
}

// The specimen's figures as the record holds them.
std::string specimenLine(const JournalRecord& record, const SpecimenCurve& curve) {
    // The specimen number picks the fields, e.g. specimen 2 reads F2 and R2 for GOST 10180, or F2,
    // D2 and T2 for GOST 12801.
    const std::string n = std::to_string(curve.specimen);
    std::string line = "№" + n + ": ";
    if (record.journal == Journal::Gost10180) {
        // GOST 10180 figures are parsed and reformatted, so a missing or non-numeric value prints
        // as 0; GOST 12801 figures are shown as stored text.
        line += "F =" + formatNumber("%8.2f", numberOf(record["F" + n]).value_or(0)) + " кН, R =" +
                formatNumber("%7.1f", numberOf(record["R" + n]).value_or(0)) + " МПа";
    } else {
        line += "F = " + fieldText(record, "F" + n) + " кН, D = " + fieldText(record, "D" + n) + " мм, t = " +
                fieldText(record, "T" + n) + " с";
    }
    if (curve.rejected) line += ", брак";
    // The duration is the last point's time, e.g. 45300 ms gives "45.3 с"; an empty curve shows 0
    // points and 0.0 s.
    const double seconds = curve.points.empty() ? 0 : curve.points.back().timeMs / 1000.0;
    line += " (" + std::to_string(curve.points.size()) + " точек, " + formatNumber("%.1f", seconds) + " с)";
    return line;
}

bool validSpecimen(Journal journal, int specimen) {
    // A GOST 10180 series has six specimen slots and a GOST 12801 series three, so a curve
    // numbered 0, 7 or (for GOST 12801) 4 is dropped.
    return specimen >= 1 && specimen <= (journal == Journal::Gost10180 ? 6 : 3);
}

void showCurves(Station& station, Journal journal) {
    // No window is shown when the journal is closed or its view has no current record.
    if (auto window = curvesOfCurrentRecord(station, journal)) {
        station.platform.showCurves(*window);
    }
}

// One extension sets both the filter pattern and the default, e.g. "kvd" gives "*.kvd"; the dialog
// starts in the program folder's DBCustom subfolder.
Platform::FileDialogRequest curveDialog(const Station& station, const char* title, const char* description,
                                        const char* extension) {
    Platform::FileDialogRequest request;
    request.title = title;
    request.filterDescription = description;
    request.pattern = std::string("*.") + extension;
    request.initialFolder = station.platform.programFolder() / "DBCustom";
    request.defaultExtension = extension;
    return request;
}

void saveBytes(Station& station, const Platform::FileDialogRequest& request, const std::string& bytes) {
    Platform& platform = station.platform;
    // A cancelled dialog writes nothing and reports nothing.
    const auto path = platform.chooseFileToSave(request);
    if (!path) return;
    // Any failure text returned by the replacement is reported with a beep and a warning naming
    // the path.
    if (const auto failure = replaceFileContent(*path, bytes, ".tmp")) {
        platform.errorBeep();
        platform.warningBox("Не удалось записать файл " + pathText(*path) + ": " + *failure);
    }
}

}  // namespace

CurvesWindow makeCurvesWindow(JournalRecord record, Platform::JournalCurves read) {
    CurvesWindow window;
    window.journal = record.journal;
    window.title = windowTitle(record);
    // The read holds either a reason string or the curves; a reason becomes the note and the
    // window keeps no curve.
    if (const auto* reason = std::get_if<std::string>(&read)) {
        window.note = "Кривые этой записи не прочитаны: " + *reason;
    } else {
        for (SpecimenCurve& curve : std::get<std::vector<SpecimenCurve>>(read)) {
            // Curves are moved out of the read one by one; any with a specimen number outside the
            // journal's range is discarded.
            if (validSpecimen(record.journal, curve.specimen)) window.curves.push_back(std::move(curve));
        }
        // With no valid curve left, an empty station name selects kNoCurvesNote and a laboratory
        // record kNoLaboratoryCurvesNote.
        if (window.curves.empty()) window.note = record.station.empty() ? kNoCurvesNote : kNoLaboratoryCurvesNote;
    }
    // The window's curves come from the read, not from the record, so the record's own curve list
    // is emptied before the record is stored.
    record.curves.clear();
    window.record = std::move(record);
    // specimenLines is built in the same order as curves, so line i describes curve i.
    for (const SpecimenCurve& curve : window.curves) {
        window.specimenLines.push_back(specimenLine(window.record, curve));
    }
    // Concrete is judged by how steadily its load rose, asphalt by its deformation.
    showCurvesView(window, window.journal == Journal::Gost10180 ? ChartView::ForceTime : ChartView::ForceDeformation);
    return window;
}

std::optional<CurvesWindow> curvesOfCurrentRecord(Station& station, Journal journal) {
    Platform& platform = station.platform;
    // The curves are read only after the journal is found open and a record is under its cursor;
    // each opening reads them again.
    if (!platform.journalOpen(journal)) return std::nullopt;
    auto record = platform.currentJournalRecord(journal);
    if (!record) return std::nullopt;
    Platform::JournalCurves read = platform.journalCurves(journal, record->key);
    return makeCurvesWindow(std::move(*record), std::move(read));
}

void btGOSTcurvesClick(Station& station) { showCurves(station, Journal::Gost10180); }

void btCurves12801Click(Station& station) { showCurves(station, Journal::Gost12801); }

bool curveShown(const CurvesWindow& window, std::size_t curve) {
    // An index past the list is never shown; with no selection every curve is shown, with one only
    // that curve.
    return curve < window.curves.size() && (!window.selected || *window.selected == curve);
}

void selectCurve(CurvesWindow& window, std::optional<std::size_t> curve) {
    // An out-of-range index clears the selection instead of selecting nothing, e.g. choosing 5 of
    // 3 curves overlays all three.
    window.selected = curve && *curve < window.curves.size() ? curve : std::nullopt;
    // The zoom is undone first, so the refit covers the new set of curves rather than staying
    // inside an old zoom.
    window.frame.undoZoom();
    fitCurves(window);
}

void showCurvesView(CurvesWindow& window, ChartView view) {
    // Any view other than ForceDeformation is taken as ForceTime, so the window only ever holds
    // these two.
    window.view = view == ChartView::ForceDeformation ? ChartView::ForceDeformation : ChartView::ForceTime;
    window.frame.showOnly(window.view);
    window.frame.setAxisTitles(window.view);
    window.frame.undoZoom();
    fitCurves(window);
}

void fitCurves(CurvesWindow& window) {
    // The main chart's fit on the points shown, which the frame holds only meanwhile.
    ChartSeries& series = window.frame.series(window.view);
    // Points of every shown curve are appended in index order, so fitToData sees their union.
    series.points.clear();
    for (std::size_t i = 0; i < window.curves.size(); ++i) {
        if (!curveShown(window, i)) continue;
        const auto points = curveChartPoints(window.curves[i], window.view);
        series.points.insert(series.points.end(), points.begin(), points.end());
    }
    fitToData(window.frame);
    series.points.clear();
    // Clearing alone keeps the capacity of a possibly large copy; shrinking releases it.
    series.points.shrink_to_fit();
}

PointerShape curvesPointer(CurvesWindow& window, double x, double y) {
    const PointerReadout r = readPointer(window.frame, x, y);
    // The read-out texts change only while the pointer is inside the axes; the shape is returned
    // either way.
    if (r.inside) {
        window.readoutX = r.xText;
        window.readoutY = r.yText;
    }
    return r.shape;
}

std::vector<ChartPoint> curveChartPoints(const SpecimenCurve& curve, ChartView view) {
    std::vector<ChartPoint> points;
    points.reserve(curve.points.size());
    for (const CurvePoint& p : curve.points) {
        // F(D) gives x in mm from µm, F(t) gives x in s from ms; y is kN from N, e.g. 2500 µm and
        // 12000 N give (2.5, 12.0).
        const double x = view == ChartView::ForceDeformation ? p.deformationUm / 1000.0 : p.timeMs / 1000.0;
        points.push_back({x, p.forceN / 1000.0});
    }
    return points;
}

std::string curveCsv(const SpecimenCurve& curve) {
    // The byte-order mark comes first, then the column titles separated by ";", with CR LF ending
    // each line.
    std::string text = "\xEF\xBB\xBF" "Время, с;Нагрузка, кН;Деформация, мм\r\n";
    // About 28 characters per point is a size estimate only; longer lines make the string grow.
    text.reserve(text.size() + curve.points.size() * 28);
    for (const CurvePoint& p : curve.points) {
        // A point at 1500 ms, 12345 N and 250 µm gives "1,500;12,345;0,250" followed by CR LF.
        text += commaNumber("%.3f", p.timeMs / 1000.0) + ";" + commaNumber("%.3f", p.forceN / 1000.0) + ";" +
                commaNumber("%.3f", p.deformationUm / 1000.0) + "\r\n";
    }
    return text;
}

std::vector<std::uint8_t> curveResultsFile(const Station& station, const CurvesWindow& window, std::size_t curve) {
    // at() throws for an index past the list; saveCurveResultsFile checks the index before
    // calling.
    const SpecimenCurve& c = window.curves.at(curve);
    const JournalRecord& r = window.record;
    // The area in mm² (the GOST 12801 journal keeps cm²) and the series' marking with the
    // specimen's number, as the free-loading tab would show them.
    double area = 0;
    std::string marking;
    if (r.journal == Journal::Gost10180) {
        // The GOST 10180 area is stored as a number already in mm².
        area = numberOf(r["SampleSquare"]).value_or(0);
        marking = fieldText(r, "Series");
    } else {
        // The GOST 12801 area is text in cm² with a decimal comma, e.g. "78,5" becomes 78.5, then
        // 7850 mm²; text that does not parse leaves the area 0.
        std::string square = fieldText(r, "Square");
        std::replace(square.begin(), square.end(), ',', '.');
        double cm2 = 0;
        if (std::sscanf(square.c_str(), "%lf", &cm2) == 1) area = cm2 * 100;
        marking = fieldText(r, "SerNum");
    }
    // The marking gets a space only when it is non-empty, e.g. "A-3 №2", or just "№2".
    marking = (marking.empty() ? std::string() : marking + " ") + "№" + std::to_string(c.specimen);
    // The area is truncated and kept only within 1 to 65535 so it fits the 16-bit field, e.g.
    // 7850.7 gives 7850; anything else is stored as 0.
    const auto areaField = static_cast<std::uint16_t>(area > 0 && area < 65536 ? static_cast<int>(area) : 0);
    // The full scales come from the station's current zone, not from the record; the date is the
    // record's.
    const ResultsHeader header =
        ResultsHeader::make(recordDate(r), station.state.zone.displacementFullScale, station.state.zone.forceFullScale,
                            areaField, marking, static_cast<std::uint32_t>(c.points.size()));
    auto samples = std::make_unique<SampleBuffer>();
    // At most kCurveMaxPoints points are copied into the buffer; points beyond that are not
    // written to the file.
    const std::size_t n = std::min(c.points.size(), kCurveMaxPoints);
    for (std::size_t i = 0; i < n; ++i) {
        samples->deformationUm[i] = c.points[i].deformationUm;
        samples->forceN[i] = c.points[i].forceN;
        samples->timeMs[i] = c.points[i].timeMs;
    }
    return encodeResultsFile(header, *samples, static_cast<int>(n));
}

void saveCurveResultsFile(Station& station, const CurvesWindow& window, std::size_t curve) {
    // An index past the list does nothing and opens no dialog.
    if (curve >= window.curves.size()) return;
    // The file's bytes are built before the dialog opens.
    const auto bytes = curveResultsFile(station, window, curve);
    saveBytes(station,
              curveDialog(station, "Сохранить кривую образца в файл результатов...",
                          "Файлы результатов испытаний (*.kvd)", "kvd"),
              std::string(bytes.begin(), bytes.end()));
}

void saveCurveCsv(Station& station, const CurvesWindow& window, std::size_t curve) {
    // An index past the list does nothing; otherwise the same dialog folder as the results file is
    // used, with the CSV title and extension.
    if (curve >= window.curves.size()) return;
    saveBytes(station, curveDialog(station, "Сохранить кривую образца в файл CSV...", "Файлы CSV (*.csv)", "csv"),
              curveCsv(window.curves[curve]));
}

}  // namespace station
