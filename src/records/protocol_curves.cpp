/*
 * Lays out the printed protocol's curves sheet: a centred heading and record line, then up to six
 * specimen charts in two columns of three rows. Each chart is scaled by the main chart's own fit
 * applied to that curve alone. Long curves are thinned by keeping each bucket's lowest and highest
 * load, so peaks survive printing. A record whose curves could not be read gets the same heading
 * with the reason instead of charts.
 */
#include "records/protocol_curves.h"

#include <algorithm>

#include "measure/chart_scaling.h"
#include "records/curves_window.h"

namespace station {

namespace {

// Sheet geometry in millimetres. A column or row step is the chart size plus a 5 mm gap, so the
// third row ends at 30 + 2·85 + 80 = 280 mm.
constexpr double kLeftMm = 10;
constexpr double kTopMm = 30;
constexpr double kColumnMm = 95;
constexpr double kRowMm = 85;
constexpr double kChartWidthMm = 90;
constexpr double kChartHeightMm = 80;

// The axis as the main chart's fit would set it, with a label step that reads at the size
// it is printed (about 1.5 mm a digit, 3.5 mm a line at 7 points).
PageAxis pageAxis(const ChartAxis& axis, double lengthMm, bool vertical) {
    const AxisRange range = drawnRange(axis);
    AxisLabelRoom room;
    // Lengths are passed as tenths of a millimetre, so the 1.5 mm digit and 3.5 mm line become 15
    // and 35.
    room.lengthPixels = lengthMm * 10;
    room.digitPixels = 15;
    room.lineHeightPixels = 35;
    room.vertical = vertical;
    return {range.minimum, range.maximum, readableLabelStep(range, axisLabelStep(axis), room), axis.title};
}

}  // namespace

std::vector<PageChart::Point> printedPoints(const std::vector<PageChart::Point>& points) {
    // A curve of up to 2·kPrintedBuckets points is printed as it is.
    if (points.size() <= 2 * kPrintedBuckets) return points;
    std::vector<PageChart::Point> out;
    out.reserve(2 * kPrintedBuckets);
    const std::size_t n = points.size();
    for (std::size_t b = 0; b < kPrintedBuckets; ++b) {
        // Integer division spreads the remainder over the buckets: 10 points in 4 buckets would
        // give [0,2), [2,5), [5,7) and [7,10).
        const std::size_t from = b * n / kPrintedBuckets;
        const std::size_t to = (b + 1) * n / kPrintedBuckets;
        if (from >= to) continue;
        std::size_t low = from;
        std::size_t high = from;
        for (std::size_t i = from; i < to; ++i) {
            if (points[i].y < points[low].y) low = i;
            if (points[i].y > points[high].y) high = i;
        }
        // The two extremes go out in their original order, so the line still runs forward. A
        // bucket whose first point is both its lowest and highest gives one point.
        out.push_back(points[std::min(low, high)]);
        if (low != high) out.push_back(points[std::max(low, high)]);
    }
    return out;
}

namespace {

// The sheet's heading and the record's line.
PageSheet headedSheet(const JournalRecord& record) {
    // Only GOST 10180 records count as concrete; every other journal is printed as GOST 12801,
    // with load against deformation.
    const bool concrete = record.journal == Journal::Gost10180;
    PageSheet sheet;
    PageText heading;
    heading.xMm = kLeftMm;
    heading.yMm = 12;
    heading.widthMm = 190;
    heading.align = TextAlign::Centre;
    heading.font = "Arial";
    heading.points = 14;
    heading.bold = true;
    heading.text = concrete ? "Кривые нагружения образцов (нагрузка - время)"
                            : "Кривые нагружения образцов (нагрузка - деформация)";
    sheet.texts.push_back(heading);
    PageText line = heading;
    line.yMm = 20;
    line.points = 11;
    line.bold = false;
    // The two journals keep the test date in different fields.
    const std::string date = textOf(record[concrete ? "DateIsp" : "Date"]);
    line.text = std::string("ГОСТ ") + (concrete ? "10180" : "12801") + ", запись №" + std::to_string(record.key) +
                " от " + date;
    line.fromRecord = true;
    sheet.texts.push_back(line);
    return sheet;
}

}  // namespace

void addUnreadCurvesSheet(ProtocolPage& page, const JournalRecord& record, const std::string& reason) {
    PageSheet sheet = headedSheet(record);
    // The note copies the record line's font and size and sits below it.
    PageText note = sheet.texts.back();
    note.yMm = 32;
    note.widthMm = 0;  // as long as the reason is, never cut
    note.align = TextAlign::Left;
    note.text = "Кривые этой записи не прочитаны: " + reason;
    sheet.texts.push_back(note);
    page.sheets.push_back(std::move(sheet));
}

void addCurvesSheet(ProtocolPage& page, const JournalRecord& record, const std::vector<SpecimenCurve>& curves) {
    // A record without curves gets no sheet at all.
    if (curves.empty()) return;
    const bool concrete = record.journal == Journal::Gost10180;
    const ChartView view = concrete ? ChartView::ForceTime : ChartView::ForceDeformation;
    PageSheet sheet = headedSheet(record);

    std::size_t place = 0;
    for (const SpecimenCurve& curve : curves) {
        // Curves past the sixth are left off the sheet.
        if (place >= 6) break;
        PageChart chart;
        // Places fill left to right, then downward: place 3 sits at x = 105 mm, y = 115 mm.
        chart.xMm = kLeftMm + static_cast<double>(place % 2) * kColumnMm;
        chart.yMm = kTopMm + static_cast<double>(place / 2) * kRowMm;
        chart.widthMm = kChartWidthMm;
        chart.heightMm = kChartHeightMm;
        chart.rejected = curve.rejected;
        chart.title = "Образец №" + std::to_string(curve.specimen) + (curve.rejected ? " (брак)" : "");
        // The axes by the main chart's fit on this curve alone.
        LoadChart frame;
        frame.showOnly(view);
        frame.setAxisTitles(view);
        frame.series(view).points = curveChartPoints(curve, view);
        fitToData(frame);
        // Each axis gets the chart's size less room for labels and titles: 74 mm across and 62 mm
        // up.
        chart.x = pageAxis(frame.bottom, kChartWidthMm - 16, false);
        chart.y = pageAxis(frame.left, kChartHeightMm - 18, true);
        std::vector<PageChart::Point> all;
        all.reserve(frame.series(view).points.size());
        for (const ChartPoint& p : frame.series(view).points) all.push_back({p.x, p.y});
        // The thinned points are taken from the fitted frame, so they are exactly what the axes
        // were fitted to.
        chart.points = printedPoints(all);
        sheet.charts.push_back(std::move(chart));
        ++place;
    }
    page.sheets.push_back(std::move(sheet));
}

}  // namespace station
