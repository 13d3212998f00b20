// The chart's axes stay readable: for ranges from 0.01 to 5000 units and chart sizes from
// the smallest window to a large screen, each axis shows about five to ten labels and no
// two labels touch, whatever increment the station set.
#include <QFontMetricsF>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "chart_view.h"
#include "station/station_face.h"
#include "support/simulated_clock.h"

namespace {

struct Labels {
    int count = 0;
    bool overlap = false;
    QString shown;
};

// The labels an axis drew in its last replot, and whether any two of them overlap.
Labels drawnLabels(QCPAxis* axis) {
    Labels result;
    const QFontMetricsF metrics(axis->tickLabelFont());
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> texts = axis->tickVectorLabels();
    double previousEnd = -1e9;
    for (int i = 0; i < ticks.size(); ++i) {
        if (!axis->range().contains(ticks[i])) continue;
        const double centre = axis->coordToPixel(ticks[i]);
        const bool vertical = axis->orientation() == Qt::Vertical;
        const double half = (vertical ? metrics.height() : metrics.horizontalAdvance(texts[i])) / 2;
        // Vertical pixels grow downwards: walk both axes from their low end.
        const double from = vertical ? -centre - half : centre - half;
        result.overlap = result.overlap || from < previousEnd;
        previousEnd = (vertical ? -centre : centre) + half;
        ++result.count;
        result.shown += texts[i] + QLatin1Char(' ');
    }
    return result;
}

TEST(ChartAxes, AboutFiveToTenLabelsThatNeverOverlapAtEverySize) {
    station::SimulatedPlatform platform;
    auto station = std::make_unique<station::Station>(platform);
    station::StationFace face(*station);
    app::ChartView view(face);
    const double spans[] = {0.01, 0.05, 0.2, 0.5, 1, 2, 6.6, 10, 37, 250, 1000, 5000};
    const QSize sizes[] = {{300, 220}, {420, 300}, {700, 480}, {1200, 760}};
    for (const QSize size : sizes) {
        view.resize(size);
        for (const double span : spans) {
            // Increments as the station sets them, some far too fine for the axis: the
            // deformation axis after "очистить" is 0 .. 2 mm in steps of 0.05.
            station->chart.setLeft(0, span, span / 40);
            station->chart.setBottom(0, span, span / 40);
            view.refresh();
            view.replot();
            for (QCPAxis* axis : {view.xAxis, view.yAxis}) {
                const Labels labels = drawnLabels(axis);
                const std::string where = "span " + std::to_string(span) + " at " + std::to_string(size.width()) + "x" +
                                          std::to_string(size.height()) + (axis == view.xAxis ? " bottom: " : " left: ") +
                                          labels.shown.toStdString();
                EXPECT_FALSE(labels.overlap) << where;
                EXPECT_GE(labels.count, 4) << where;
                EXPECT_LE(labels.count, 11) << where;
            }
        }
    }
}

}  // namespace
