#include "chart_view.h"

#include "station_lock.h"

#include <algorithm>

#include "panel_binder.h"

namespace app {

namespace {

// Labels spaced for the axis's size at every replot (a resized window, a printed page):
// the station's increment where it reads well, else a 1-2-5 step that keeps about five to
// ten labels apart; four minor ticks between labels.
class ReadableTicker : public QCPAxisTicker {
public:
    explicit ReadableTicker(QCPAxis* axis) : axis_(axis) {}
    void setPreferredStep(double step) { preferredStep_ = step; }

protected:
    double getTickStep(const QCPRange& range) override {
        const QFontMetricsF metrics(axis_->tickLabelFont());
        station::AxisLabelRoom room;
        room.vertical = axis_->orientation() == Qt::Vertical;
        // The ticks are made before the layout places the axis rectangle, so its size is
        // taken from the plot's size less the margins of the last layout (which hardly
        // change), not from the rectangle as the previous size left it.
        const QRect plot = axis_->parentPlot()->viewport();
        const QMargins margins = axis_->axisRect()->margins();
        room.lengthPixels = room.vertical ? plot.height() - margins.top() - margins.bottom()
                                          : plot.width() - margins.left() - margins.right();
        room.digitPixels = metrics.horizontalAdvance(QLatin1Char('0'));
        room.lineHeightPixels = metrics.height();
        return station::readableLabelStep({range.lower, range.upper}, preferredStep_, room);
    }
    int getSubTickCount(double) override { return 4; }

private:
    QCPAxis* axis_;
    double preferredStep_ = 0;
};

}  // namespace

void styleChartAxis(QCPAxis* axis, Qt::PenStyle gridStyle) {
    axis->setTicker(QSharedPointer<ReadableTicker>::create(axis));
    axis->setSubTicks(true);
    axis->grid()->setVisible(true);
    axis->grid()->setPen(QPen(QColor(150, 150, 150), 0, gridStyle));
    axis->grid()->setZeroLinePen(Qt::NoPen);
    axis->grid()->setSubGridVisible(false);
    axis->setLabelFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    axis->setTickLabelFont(QFont(QStringLiteral("DejaVu Sans"), 8));
}

void applyChartAxis(QCPAxis* axis, const station::ChartAxis& model) {
    const station::AxisRange range = station::drawnRange(model);
    axis->setRange(range.minimum, range.maximum);
    static_cast<ReadableTicker*>(axis->ticker().data())->setPreferredStep(station::axisLabelStep(model));
    axis->setLabel(QString::fromStdString(model.title));
}

namespace {

bool samePoint(const station::ChartPoint& a, const station::ChartPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

ChartView::ChartView(station::StationFace& face, QWidget* parent)
    : QCustomPlot(parent), face_(face), station_(face.station()) {
    setObjectName(QStringLiteral("chrtSignTraces"));
    setUpLook();
    const station::ChartView views[] = {station::ChartView::ForceDeformation, station::ChartView::ForceTime,
                                        station::ChartView::DeformationTime};
    for (std::size_t i = 0; i < series_.size(); ++i) {
        // Points without lines. A graph keeps its points ordered by X, which a plot of
        // markers does not show, and draws only one marker where many fall on the same
        // pixels, so a full series of 32 767 points redraws quickly.
        auto* curve = new QCPGraph(xAxis, yAxis);
        curve->setLineStyle(QCPGraph::lsNone);
        curve->setAdaptiveSampling(true);
        curve->setAntialiasedScatters(false);
        series_[i] = {views[i], curve, {}};
    }
    refresh();
}

void ChartView::setUpLook() {
    setBackground(Qt::white);
    axisRect()->setBackground(Qt::white);
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);
    styleChartAxis(xAxis, Qt::DashDotDotLine);
    styleChartAxis(yAxis, Qt::SolidLine);
    legend->setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    legend->setBrush(QColor(255, 255, 255, 220));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    // The station owns the ranges: no dragging or wheel zoom of the component's own; a
    // dragged rectangle is handed to the station as a zoom.
    setInteractions(QCP::Interactions());
    setSelectionRectMode(QCP::srmCustom);
    connect(selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& rect, QInputEvent*) { zoomTo(rect); });
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);
    // The series draw on a layer with a buffer of its own, so that new points redraw that
    // layer alone.
    pointsLayer_ = layer(QStringLiteral("main"));
    if (pointsLayer_) {
        pointsLayer_->setMode(QCPLayer::lmBuffered);
    }
    setMouseTracking(true);
}

bool ChartView::syncPoints(SeriesView& view, bool checkDrawn) {
    const auto& points = station_.chart.series(view.view).points;
    const bool stillPrefix = points.size() >= view.drawn.size() &&
                             (!checkDrawn || std::equal(view.drawn.begin(), view.drawn.end(), points.begin(), samePoint));
    std::size_t from = view.drawn.size();
    if (!stillPrefix) {
        view.curve->data()->clear();
        view.drawn.clear();
        from = 0;
    }
    if (from == points.size()) {
        return !stillPrefix;
    }
    QVector<double> keys;
    QVector<double> values;
    const auto count = static_cast<qsizetype>(points.size() - from);
    keys.reserve(count);
    values.reserve(count);
    bool sorted = view.drawn.empty() || points[from].x >= view.drawn.back().x;
    for (std::size_t i = from; i < points.size(); ++i) {
        keys.push_back(points[i].x);
        values.push_back(points[i].y);
        sorted = sorted && (i == from || points[i].x >= points[i - 1].x);
    }
    view.curve->addData(keys, values, sorted);
    view.drawn.insert(view.drawn.end(), points.begin() + static_cast<std::ptrdiff_t>(from), points.end());
    return true;
}

void ChartView::syncLook() {
    const station::LoadChart& chart = station_.chart;
    applyChartAxis(yAxis, chart.left);
    applyChartAxis(xAxis, chart.bottom);
    legend->clearItems();
    for (SeriesView& view : series_) {
        const station::ChartSeries& model = chart.series(view.view);
        const QColor colour = colourOf(model.colour);
        view.curve->setPen(QPen(colour));
        view.curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, colour, 4));
        view.curve->setName(QString::fromStdString(model.title));
        view.curve->setVisible(model.active);
        if (model.active) {
            view.curve->addToLegend();
        }
    }
    legend->setVisible(chart.legendShown);
}

void ChartView::refresh() {
    // The new points and the look are copied under the station lock; the drawing comes after
    // it has been let go.
    bool newRevision = false;
    bool changed = false;
    {
        StationAccess station;
        newRevision = !lookDrawn_ || station_.chart.revision != drawnRevision_;
        for (SeriesView& view : series_) {
            changed = syncPoints(view, newRevision) || changed;
        }
        if (newRevision) {
            syncLook();
            drawnRevision_ = station_.chart.revision;
            lookDrawn_ = true;
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    if (newRevision || !pointsLayer_) {
        replot(QCustomPlot::rpQueuedReplot);
    } else {
        // Only points were added: redraw the series' own layer over the unchanged axes,
        // grid and legend.
        pointsLayer_->replot();
    }
}

std::size_t ChartView::drawnPoints(station::ChartView series) const {
    for (const SeriesView& view : series_) {
        if (view.view == series) {
            return static_cast<std::size_t>(view.curve->dataCount());
        }
    }
    return 0;
}

bool ChartView::seriesShown(station::ChartView series) const {
    for (const SeriesView& view : series_) {
        if (view.view == series) {
            return view.curve->visible();
        }
    }
    return false;
}

void ChartView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    {
        StationAccess station;
        face_.chartWheel(delta > 0);
    }
    event->accept();
    afterCommand();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    const QPointF at = event->position();
    const double x = xAxis->pixelToCoord(at.x());
    const double y = yAxis->pixelToCoord(at.y());
    station::PointerShape shape;
    {
        StationAccess station;
        shape = face_.chartPointerAt(x, y);
    }
    setCursor(shape == station::PointerShape::CrossHair ? Qt::CrossCursor : Qt::ArrowCursor);
    afterCommand();
}

void ChartView::zoomTo(const QRect& pixels) {
    const QRect r = pixels.normalized();
    if (r.width() < 3 || r.height() < 3) {
        return;  // a click, not a rectangle
    }
    const double x0 = xAxis->pixelToCoord(r.left());
    const double x1 = xAxis->pixelToCoord(r.right());
    const double y0 = yAxis->pixelToCoord(r.bottom());
    const double y1 = yAxis->pixelToCoord(r.top());
    {
        StationAccess station;
        face_.chartZoom({std::min(y0, y1), std::max(y0, y1)}, {std::min(x0, x1), std::max(x0, x1)});
    }
    afterCommand();
}

void ChartView::afterCommand() {
    if (afterCommand_) {
        afterCommand_();
    } else {
        refresh();
    }
}

}  // namespace app
