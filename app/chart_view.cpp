#include "chart_view.h"

#include "panel_binder.h"

namespace app {

namespace {

void styleAxis(QCPAxis* axis, Qt::PenStyle gridStyle) {
    axis->setSubTicks(true);
    axis->grid()->setVisible(true);
    axis->grid()->setPen(QPen(QColor(140, 140, 140), 0, gridStyle));
    axis->grid()->setSubGridVisible(false);
    axis->setLabelFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    axis->setTickLabelFont(QFont(QStringLiteral("DejaVu Sans"), 8));
}

// The fixed ticker draws 4 minor ticks between labels.
class FourSubTicks : public QCPAxisTickerFixed {
protected:
    int getSubTickCount(double) override { return 4; }
};

}  // namespace

ChartView::ChartView(station::Station& station, QWidget* parent) : QCustomPlot(parent), station_(station) {
    setObjectName(QStringLiteral("chrtSignTraces"));
    setUpLook();
    const std::array<const station::ChartSeries*, 3> models{
        &station_.chart.forceDeformation, &station_.chart.forceTime, &station_.chart.deformationTime};
    for (std::size_t i = 0; i < series_.size(); ++i) {
        QCPGraph* graph = addGraph(xAxis, yAxis);
        graph->setLineStyle(QCPGraph::lsNone);
        const QColor colour = colourOf(models[i]->colour);
        graph->setPen(QPen(colour));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, colour, 4));
        graph->setAdaptiveSampling(true);
        series_[i] = {models[i], graph, 0};
    }
    refresh();
    replot();
}

void ChartView::setUpLook() {
    setBackground(Qt::white);
    axisRect()->setBackground(Qt::white);
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);
    styleAxis(xAxis, Qt::DashDotDotLine);
    styleAxis(yAxis, Qt::SolidLine);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        auto ticker = QSharedPointer<FourSubTicks>::create();
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        axis->setTicker(ticker);
    }
    yAxis->setLabel(QStringLiteral("Нагрузка, кН"));
    xAxis->setLabel(QStringLiteral("Деформация, мм"));
    yAxis->setRange(0, 1);
    xAxis->setRange(0, 1);
    qSharedPointerCast<QCPAxisTickerFixed>(yAxis->ticker())->setTickStep(0.5);
    qSharedPointerCast<QCPAxisTickerFixed>(xAxis->ticker())->setTickStep(0.5);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);
}

bool ChartView::syncSeries(SeriesView& view) {
    const auto& points = view.model->points;
    bool cleared = false;
    if (points.size() < view.drawn) {
        // The series was cleared (and may have new points already): draw it afresh.
        view.graph->data()->clear();
        view.drawn = 0;
        cleared = true;
    }
    if (points.size() == view.drawn) {
        return cleared;
    }
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(static_cast<qsizetype>(points.size() - view.drawn));
    values.reserve(keys.capacity());
    for (std::size_t i = view.drawn; i < points.size(); ++i) {
        keys.push_back(points[i].x);
        values.push_back(points[i].y);
    }
    view.graph->addData(keys, values);
    view.drawn = points.size();
    return true;
}

void ChartView::refresh() {
    bool changed = false;
    for (SeriesView& view : series_) {
        changed = syncSeries(view) || changed;
    }
    if (changed) {
        replot(QCustomPlot::rpQueuedReplot);
    }
}

std::size_t ChartView::drawnPoints(int series) const {
    if (series < 0 || series >= static_cast<int>(series_.size())) {
        return 0;
    }
    return static_cast<std::size_t>(series_[static_cast<std::size_t>(series)].graph->dataCount());
}

}  // namespace app
