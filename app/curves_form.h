#pragma once
// The curves window: a record's specimens' load curves (station::CurvesWindow) drawn with
// QCustomPlot in the main chart's look. On the left the specimens, each with its colour
// and figures, and "Все образцы" for all overlaid; above the plot the views F(t) and F(D)
// and "Auto XY"; below it the pointer's read-out and the two saves of the selected curve.
// The wheel, a dragged zoom rectangle and the pointer go to the station's curve commands.
#include <QPointer>
#include <QWidget>
#include <vector>

#include "records/curves_window.h"

class QCPCurve;
class QCustomPlot;
class QLabel;
class QListWidget;
class QPushButton;

namespace app {

class CurvesPlot;

class CurvesForm : public QWidget {
    Q_OBJECT
public:
    CurvesForm(station::Station& station, QWidget* parent = nullptr);
    ~CurvesForm() override;

    // Shows this record's window in place of the last one.
    void showWindow(station::CurvesWindow window);

    // For tests: the model as shown, the plot and the curves drawn in it.
    const station::CurvesWindow& model() const { return window_; }
    QCustomPlot* plot() const;
    // Points drawn for each curve (0 for one hidden).
    std::vector<int> drawnPoints() const;

private:
    void build();
    void redraw();
    void applyAxes();
    void select(int row);
    void pointerAt(double x, double y);
    std::optional<std::size_t> selectedCurve() const { return window_.selected; }

    station::Station& station_;
    station::CurvesWindow window_;
    CurvesPlot* plot_ = nullptr;
    std::vector<QCPCurve*> curves_;
    QListWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* readX_ = nullptr;
    QLabel* readY_ = nullptr;
    QPushButton* viewFt_ = nullptr;
    QPushButton* viewFd_ = nullptr;
    QPushButton* saveKvd_ = nullptr;
    QPushButton* saveCsv_ = nullptr;

    friend class CurvesPlot;
};

}  // namespace app
