#pragma once
// The points of the load chart: force against deformation, force against time and
// deformation against time. Every recorded test point goes into all three series, so
// switching the view never loses data.
#include <vector>

#include "core/panel.h"

namespace station {

struct ChartPoint {
    double x = 0;
    double y = 0;
};

struct ChartSeries {
    Colour colour = Colour::Default;
    std::vector<ChartPoint> points;
};

struct LoadChart {
    ChartSeries forceDeformation{Colour::Red, {}};  // srsRed: x deformation mm, y force kN
    ChartSeries forceTime{Colour::Blue, {}};        // srsFT: x time s, y force kN
    ChartSeries deformationTime{Colour::Green, {}};  // srsLT: x time s, y deformation mm

    // Adds one recorded test point to the three series.
    void addTestPoint(double deformationMm, double forceKn, double timeS);
    void clearPoints();
};

}  // namespace station
