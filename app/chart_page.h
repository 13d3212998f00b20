#pragma once
// The free-loading printout page: the title lines above the load chart on a landscape page
// of any paged device, a printer (the print dialog may also send it to a PDF file) or a
// PDF writer.
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Draws the load chart into a rectangle of a painter.
using ChartPainter = std::function<void(QPainter&, const QRect&)>;

// Draws the page in landscape: the title lines left-aligned in bold 8 pt sans, one per
// line, then the chart over the rest of the page. The device gets back the orientation it
// had. False when the device could not be painted on (a printer that failed, a file that
// cannot be written).
bool paintChartPage(QPagedPaintDevice& device, const std::vector<std::string>& titleLines,
                    const ChartPainter& paintChart);

}  // namespace app
