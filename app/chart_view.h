#pragma once
// The load chart `chrtSignTraces` drawn with QCustomPlot: the station's three point series
// (red F(D), blue F(t), green D(t)) as circles without lines, only the active ones shown,
// the left and bottom axes with the ranges, increments and titles the station sets, and the
// legend when the station shows it. New points are appended as they come; axes, titles and
// visibility are redrawn when the chart's revision changes. The wheel, a dragged zoom
// rectangle and the pointer position go to the station's chart commands.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <qcustomplot.h>

#include "station/station_face.h"

namespace app {

// The look of a load chart's axis: labels spaced for the axis's size (the station's
// increment where it reads well), four minor ticks, the grid in the given style.
void styleChartAxis(QCPAxis* axis, Qt::PenStyle gridStyle);
// An axis of the station's chart model onto a styled axis: range, label step and title.
void applyChartAxis(QCPAxis* axis, const station::ChartAxis& model);

class ChartView : public QCustomPlot {
    Q_OBJECT
public:
    ChartView(station::StationFace& face, QWidget* parent = nullptr);

    // Runs after the chart handed an operator's gesture to the station (the window
    // re-applies the Panel there: the read-out fields).
    void setAfterCommand(std::function<void()> afterCommand) { afterCommand_ = std::move(afterCommand); }

    // Brings the drawing up to the station's chart: new points, and on a new revision the
    // axes, titles, visibility and legend.
    void refresh();

    // Points drawn in a series (F(D), F(t), D(t)) and whether it is shown, for tests.
    std::size_t drawnPoints(station::ChartView series) const;
    bool seriesShown(station::ChartView series) const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct SeriesView {
        station::ChartView view;
        QCPGraph* curve = nullptr;
        std::vector<station::ChartPoint> drawn;  // what the curve holds, in recorded order
    };

    void setUpLook();
    // Appends the points beyond those drawn; redraws the whole series when the station's
    // points no longer start with the drawn ones (cleared or replaced).
    bool syncPoints(SeriesView& view, bool checkDrawn);
    void syncLook();
    void zoomTo(const QRect& pixels);
    void afterCommand();

    station::StationFace& face_;
    const station::Station& station_;
    std::array<SeriesView, 3> series_;
    QCPLayer* pointsLayer_ = nullptr;  // where the series draw
    std::uint64_t drawnRevision_ = 0;
    bool lookDrawn_ = false;
    std::function<void()> afterCommand_;
};

}  // namespace app
