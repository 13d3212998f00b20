/*
 * Keeps the three chart series in step: each test point is appended to all of them, and clearing
 * empties all three together.
 */
#include "measure/load_chart.h"

namespace station {

void LoadChart::addTestPoint(double deformationMm, double forceKn, double timeS) {
    forceDeformation.points.push_back({deformationMm, forceKn});
    forceTime.points.push_back({timeS, forceKn});
    deformationTime.points.push_back({timeS, deformationMm});
}

void LoadChart::clearPoints() {
    forceDeformation.points.clear();
    forceTime.points.clear();
    deformationTime.points.clear();
}

}  // namespace station
