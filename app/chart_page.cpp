#include "chart_page.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace app {

namespace {

// The title lines in a face that reads easily at arm's length on the printed page.
QFont titleFont() {
    QFont font(QStringLiteral("Arial"), 11, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void drawPage(QPainter& painter, const QRect& page, const std::vector<std::string>& titleLines,
              const ChartPainter& paintChart) {
    painter.setPen(Qt::black);
    painter.setFont(titleFont());
    const QFontMetrics metrics = painter.fontMetrics();
    int top = page.top();
    for (const std::string& line : titleLines) {
        const QRect lineArea(page.left(), top, page.width(), metrics.lineSpacing());
        painter.drawText(lineArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(line));
        top += metrics.lineSpacing();
    }
    top += metrics.lineSpacing() / 2;  // a little air between the title and the chart
    const QRect chartArea(page.left(), top, page.width(), page.bottom() - top + 1);
    if (paintChart && chartArea.height() > 0) {
        paintChart(painter, chartArea);
    }
}

}  // namespace

bool paintChartPage(QPagedPaintDevice& device, const std::vector<std::string>& titleLines,
                    const ChartPainter& paintChart) {
    const QPageLayout::Orientation before = device.pageLayout().orientation();
    device.setPageOrientation(QPageLayout::Landscape);
    bool painted = false;
    {
        QPainter painter;
        if (painter.begin(&device)) {
            // The paintable area of the page, inside the device's margins.
            drawPage(painter, QRect(0, 0, device.width(), device.height()), titleLines, paintChart);
            painted = painter.end();
        }
    }
    device.setPageOrientation(before);
    return painted;
}

}  // namespace app
