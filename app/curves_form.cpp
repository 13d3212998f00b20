/*
 * Shows a series of specimen curves in a separate window driven by a CurvesWindow model. The
 * window holds a specimen list headed by an all-specimens row, F(t) and F(D) view buttons, an
 * auto-fit button, two save buttons, and a plot with X and Y read-outs. showWindow replaces the
 * model and makes one QCPCurve per specimen curve, kept in the same order in curves_. Each gesture
 * first changes the model through the station functions; redraw then refills the curves, and
 * applyAxes copies the model's axes and read-outs to the widgets and queues a replot. The two save
 * actions run under the station lock.
 */
#include "curves_form.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPixmap>
#include <QWheelEvent>

#include <qcustomplot.h>

#include "chart_view.h"
#include "measure/chart_scaling.h"
#include "station_lock.h"

namespace app {

namespace {

// The specimens' colours, by their number in the series.
const QColor kSpecimenColours[] = {QColor(220, 0, 0),   QColor(0, 0, 230),   QColor(0, 140, 0),
                                   QColor(200, 120, 0), QColor(150, 0, 170), QColor(0, 150, 160)};

// Colours repeat every six specimens: specimen 1 gives index 0, 6 gives 5, 7 gives 0 again, and
// specimen 0 gives 5.
QColor specimenColour(int specimen) { return kSpecimenColours[static_cast<std::size_t>((specimen - 1 + 6) % 6)]; }

QIcon swatch(const QColor& colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

// The plot: the wheel, a dragged zoom rectangle and the pointer go to the window's model.
class CurvesPlot : public QCustomPlot {
public:
    // The component's own drag and zoom are turned off. A dragged rectangle reaches zoomTo through
    // the custom selection mode, and mouse tracking delivers moves even without a pressed button.
    explicit CurvesPlot(CurvesForm& form) : QCustomPlot(&form), form_(form) {
        setObjectName(QStringLiteral("chrtCurves"));
        setBackground(Qt::white);
        xAxis2->setVisible(false);
        yAxis2->setVisible(false);
        styleChartAxis(xAxis, Qt::DashDotDotLine);
        styleChartAxis(yAxis, Qt::SolidLine);
        setInteractions(QCP::Interactions());
        setSelectionRectMode(QCP::srmCustom);
        connect(selectionRect(), &QCPSelectionRect::accepted, this,
                [this](const QRect& rect, QInputEvent*) { zoomTo(rect); });
        setMouseTracking(true);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        // A zero vertical delta, as from a purely horizontal scroll, is ignored so that the event
        // can pass to the parent.
        const int delta = event->angleDelta().y();
        if (delta == 0) {
            event->ignore();
            return;
        }
        if (delta > 0) {
            station::wheelUp(form_.window_.frame);
        } else {
            station::wheelDown(form_.window_.frame);
        }
        event->accept();
        // The wheel changed only the model's frame, so its axes must be copied back to the plot.
        form_.applyAxes();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        QCustomPlot::mouseMoveEvent(event);
        form_.pointerAt(xAxis->pixelToCoord(event->position().x()), yAxis->pixelToCoord(event->position().y()));
    }

private:
    void zoomTo(const QRect& pixels) {
        const QRect r = pixels.normalized();
        // A rectangle under 3 pixels in either direction counts as a click and leaves the ranges
        // alone.
        if (r.width() < 3 || r.height() < 3) return;
        const double x0 = xAxis->pixelToCoord(r.left());
        const double x1 = xAxis->pixelToCoord(r.right());
        // Pixel y grows downwards, so the bottom edge gives the lower value. min and max still
        // order both pairs before they go to beginZoom, with the Y range first.
        const double y0 = yAxis->pixelToCoord(r.bottom());
        const double y1 = yAxis->pixelToCoord(r.top());
        form_.window_.frame.beginZoom({std::min(y0, y1), std::max(y0, y1)}, {std::min(x0, x1), std::max(x0, x1)});
        form_.applyAxes();
    }

    CurvesForm& form_;
};

// Qt::Window makes the form a top-level window of its own even though it has a parent.
CurvesForm::CurvesForm(station::Station& station, QWidget* parent) : QWidget(parent, Qt::Window), station_(station) {
    setObjectName(QStringLiteral("TCurvesForm"));
    build();
}

CurvesForm::~CurvesForm() = default;

QCustomPlot* CurvesForm::plot() const { return plot_; }

void CurvesForm::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Образцы:"), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lbCurvesSpecimens"));
    list_->setMinimumWidth(240);
    list_->setWordWrap(true);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int r) { select(r); });
    side->addWidget(list_, 1);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("stCurvesNote"));
    note_->setWordWrap(true);
    side->addWidget(note_);
    auto* saves = new QHBoxLayout;
    saveKvd_ = new QPushButton(QStringLiteral("В файл .kvd..."), this);
    saveKvd_->setObjectName(QStringLiteral("btCurveKvd"));
    saveKvd_->setToolTip(QStringLiteral("Сохранить кривую образца в файл результатов..."));
    saveCsv_ = new QPushButton(QStringLiteral("В CSV..."), this);
    saveCsv_->setObjectName(QStringLiteral("btCurveCsv"));
    saveCsv_->setToolTip(QStringLiteral("Сохранить кривую образца в файл CSV..."));
    saves->addWidget(saveKvd_);
    saves->addWidget(saveCsv_);
    side->addLayout(saves);
    row->addLayout(side, 0);

    auto* right = new QVBoxLayout;
    auto* views = new QHBoxLayout;
    viewFt_ = new QPushButton(QStringLiteral("F( t )"), this);
    viewFt_->setObjectName(QStringLiteral("btCurvesFT"));
    viewFd_ = new QPushButton(QStringLiteral("F( D )"), this);
    viewFd_->setObjectName(QStringLiteral("btCurvesFE"));
    // The group makes the two checkable view buttons exclusive.
    auto* group = new QButtonGroup(this);
    for (QPushButton* b : {viewFt_, viewFd_}) {
        b->setCheckable(true);
        group->addButton(b);
        views->addWidget(b);
    }
    auto* fit = new QPushButton(QStringLiteral("Auto XY"), this);
    fit->setObjectName(QStringLiteral("btCurvesAuto"));
    fit->setToolTip(QStringLiteral("АвтоМасштаб"));
    views->addWidget(fit);
    views->addStretch(1);
    right->addLayout(views);
    plot_ = new CurvesPlot(*this);
    plot_->setMinimumSize(320, 240);
    right->addWidget(plot_, 1);
    auto* readout = new QHBoxLayout;
    readX_ = new QLabel(this);
    readX_->setObjectName(QStringLiteral("stCurvesX"));
    readY_ = new QLabel(this);
    readY_->setObjectName(QStringLiteral("stCurvesY"));
    readX_->setMinimumWidth(90);
    readout->addWidget(readX_);
    readout->addWidget(readY_);
    readout->addStretch(1);
    right->addLayout(readout);
    row->addLayout(right, 1);

    connect(viewFt_, &QPushButton::clicked, this, [this] {
        station::showCurvesView(window_, station::ChartView::ForceTime);
        redraw();
    });
    connect(viewFd_, &QPushButton::clicked, this, [this] {
        station::showCurvesView(window_, station::ChartView::ForceDeformation);
        redraw();
    });
    connect(fit, &QPushButton::clicked, this, [this] {
        station::fitCurves(window_);
        applyAxes();
    });
    connect(saveKvd_, &QPushButton::clicked, this, [this] {
        // Both saves do nothing without a selected specimen; redraw also disables their buttons in
        // that case.
        if (!window_.selected) return;
        StationAccess lock;
        station::saveCurveResultsFile(station_, window_, *window_.selected);
    });
    connect(saveCsv_, &QPushButton::clicked, this, [this] {
        if (!window_.selected) return;
        StationAccess lock;
        station::saveCurveCsv(station_, window_, *window_.selected);
    });
    resize(900, 560);
}

void CurvesForm::showWindow(station::CurvesWindow window) {
    window_ = std::move(window);
    setWindowTitle(QString::fromStdString(window_.title));
    // clearPlottables deletes the previous curves, so curves_ is cleared right after to drop the
    // dangling pointers.
    plot_->clearPlottables();
    curves_.clear();
    for (const station::SpecimenCurve& curve : window_.curves) {
        auto* drawn = new QCPCurve(plot_->xAxis, plot_->yAxis);
        drawn->setPen(QPen(specimenColour(curve.specimen), 1.5));
        drawn->setScatterStyle(QCPScatterStyle::ssNone);
        curves_.push_back(drawn);
    }
    // Signals stay blocked while the list is rebuilt and its row is set, so select does not run on
    // each change. redraw is called explicitly further down instead.
    const QSignalBlocker quiet(list_);
    list_->clear();
    if (!window_.curves.empty()) {
        // The all-specimens row exists only when there are curves, so list row r + 1 stands for
        // curve r.
        list_->addItem(QStringLiteral("Все образцы"));
    }
    for (std::size_t i = 0; i < window_.curves.size(); ++i) {
        auto* item = new QListWidgetItem(swatch(specimenColour(window_.curves[i].specimen)),
                                         QString::fromStdString(window_.specimenLines[i]), list_);
        // Rejected specimens are listed in dark red.
        if (window_.curves[i].rejected) item->setForeground(QColor(150, 0, 0));
    }
    // Row 0 selects all specimens; -1 leaves nothing selected when there are no curves.
    list_->setCurrentRow(window_.curves.empty() ? -1 : 0);
    note_->setText(QString::fromStdString(window_.note));
    note_->setVisible(!window_.note.empty());
    redraw();
    // Raising and activating bring an already open window to the front.
    show();
    raise();
    activateWindow();
}

void CurvesForm::select(int row) {
    // Row 0 is "Все образцы"; the specimens follow.
    station::selectCurve(window_, row >= 1 ? std::optional<std::size_t>(static_cast<std::size_t>(row - 1))
                                           : std::nullopt);
    redraw();
}

void CurvesForm::redraw() {
    const station::ChartView view = window_.view;
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        QVector<double> t;
        QVector<double> x;
        QVector<double> y;
        // A hidden curve is given empty data rather than keeping its old points.
        if (station::curveShown(window_, i)) {
            const auto points = station::curveChartPoints(window_.curves[i], view);
            t.reserve(static_cast<qsizetype>(points.size()));
            x.reserve(t.capacity());
            y.reserve(t.capacity());
            for (std::size_t k = 0; k < points.size(); ++k) {
                // k is the curve's parameter key. The keys ascend, which the true sorted flag
                // passed to setData relies on.
                t.push_back(static_cast<double>(k));
                x.push_back(points[k].x);
                y.push_back(points[k].y);
            }
        }
        // In recording order: F(D) steps back in deformation while unloading.
        curves_[i]->setData(t, x, y, true);
        curves_[i]->setVisible(station::curveShown(window_, i));
    }
    viewFt_->setChecked(view == station::ChartView::ForceTime);
    viewFd_->setChecked(view == station::ChartView::ForceDeformation);
    // Saving needs a single selected specimen.
    saveKvd_->setEnabled(window_.selected.has_value());
    saveCsv_->setEnabled(window_.selected.has_value());
    applyAxes();
}

void CurvesForm::applyAxes() {
    applyChartAxis(plot_->yAxis, window_.frame.left);
    applyChartAxis(plot_->xAxis, window_.frame.bottom);
    readX_->setText(QString::fromStdString(window_.readoutX));
    readY_->setText(QString::fromStdString(window_.readoutY));
    // A queued replot merges several requests made in one pass of the event loop into one redraw.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// The read-outs are read back from the model after curvesPointer, and the labels are updated
// without a replot.
void CurvesForm::pointerAt(double x, double y) {
    const station::PointerShape shape = station::curvesPointer(window_, x, y);
    plot_->setCursor(shape == station::PointerShape::CrossHair ? Qt::CrossCursor : Qt::ArrowCursor);
    readX_->setText(QString::fromStdString(window_.readoutX));
    readY_->setText(QString::fromStdString(window_.readoutY));
}

// Gives one count per curve in the model's order; a hidden curve counts as 0.
std::vector<int> CurvesForm::drawnPoints() const {
    std::vector<int> out;
    for (const QCPCurve* c : curves_) out.push_back(c->visible() ? c->dataCount() : 0);
    return out;
}

}  // namespace app
