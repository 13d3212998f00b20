#pragma once
// The window "Поверка силоизмерителя": the view of the station's VerificationWindow. Not
// modal: the main window stays usable beside it (Return, АВАРИЯ, the hand controls), and
// the window shows the procedure's progress on a refresh of its own while it is open.
#include <QTimer>
#include <QWidget>

#include "verification/verification_window.h"

namespace app {

class PanelBinder;

class TVerificationForm : public QWidget {
    Q_OBJECT
public:
    TVerificationForm(station::Station& station, QWidget* parent = nullptr);

    station::VerificationWindow& model() { return model_; }
    PanelBinder& binder() { return *binder_; }
    // One refresh now (tests; the timer does it every 200 ms).
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keys typed into this window's fields stay in the field: the application's hand-control
    // keys (arrows, Space, Page Down) never drive the press from a reading being typed. The
    // emergency key F12 passes on and acts as always.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    station::VerificationWindow model_;
    PanelBinder* binder_ = nullptr;
    QTimer refreshTimer_;
};

}  // namespace app
