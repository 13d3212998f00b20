#pragma once
// The load chart `chrtSignTraces` drawn with QCustomPlot: the station's three point series
// (red F(D), blue F(t), green D(t)) as circles without lines, the left and bottom axes
// with the ranges and increments the station sets. New points are appended as they come;
// the plot is redrawn only when something changed.
#include <array>
#include <cstddef>

#include <qcustomplot.h>

#include "core/station.h"

namespace app {

class ChartView : public QCustomPlot {
    Q_OBJECT
public:
    ChartView(station::Station& station, QWidget* parent = nullptr);

    // Brings the drawing up to the station's chart: new points, axes, visibility.
    void refresh();

    // Points drawn in each series (F(D), F(t), D(t)), for tests.
    std::size_t drawnPoints(int series) const;

private:
    struct SeriesView {
        const station::ChartSeries* model = nullptr;
        QCPGraph* graph = nullptr;
        std::size_t drawn = 0;
    };

    void setUpLook();
    bool syncSeries(SeriesView& view);

    station::Station& station_;
    std::array<SeriesView, 3> series_;
};

}  // namespace app
