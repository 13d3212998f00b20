#pragma once
// The main window: the station's controls laid out as an instrument panel. The window
// holds layout and rendering only; every click goes to the station by the control's name
// and the station's Panel is copied back into the widgets after each command and tick.
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "core/station.h"
#include "station/station_face.h"
#include "qt_platform.h"

class QLabel;
class QGroupBox;
class QToolButton;
class QTimer;

namespace app {

class ChartView;
class JournalPane;
class PanelBinder;
class TnoteForm;
class TKVThredTimer;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `programDir` is the folder the program runs from (its Res images, help and settings);
    // empty means the executable's own folder.
    explicit TMainForm(const QString& programDir = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    station::Station& station() { return station_; }
    QtPlatform& platform() { return platform_; }
    PanelBinder& binder() { return *binder_; }
    ChartView& chart() { return *chart_; }
    // The notes window "Tarvik Журнал", created hidden with the main window.
    TnoteForm& notesWindow() { return *notesForm_; }

    // Copies the Panel into the widgets and brings the chart up to date.
    void applyPanel();

    // One display tick and one training tick, each with the station held, as the timers'
    // threads run them (tests run them by hand with the timers held). On the window's thread
    // the display tick is shown at once.
    void onDisplayTick();
    void onTrainingTick();

    // A termination signal, on the signals' thread: performs Return now if the press works.
    void returnOnTermination();
    // Closes the window as a termination signal asks: whatever box is open closes, no
    // question is asked, and the press is returned first if it works.
    void closeOnTermination();
    // The close sequence has run (read from any thread).
    bool closed() const { return closed_; }

    // The image a drive button was given at start ("play1" ... "down2"); null when the
    // file could not be read.
    QPixmap glyph(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The application-wide key handler and the window's own key command see key presses
    // before any control.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildIndicators();
    QWidget* buildModeTabs();
    QWidget* buildFreeTab();
    QWidget* buildGostTab();
    QWidget* buildG12801Tab();
    QGroupBox* buildResults();
    QWidget* buildGostSeriesRows(QWidget* parent);
    QGroupBox* buildGostJournal(QWidget* parent);
    // A journal's grids (this station's and the laboratory's) with the choice between them.
    JournalPane* journalPane(const QString& name, station::Journal journal, QWidget* parent);
    // The laboratory's place in the status bar and the panes' choice, as the platform has them.
    void showLaboratoryState();
    QGroupBox* buildG12801Journal(QWidget* parent);
    QWidget* buildG12801Rows(QWidget* parent);
    QGroupBox* buildControlColumn();
    QWidget* buildHandControl();
    void buildMenu();
    void buildStatusBar();
    void loadGlyphs();
    void stopTimers();
    // Sizes and places the window inside the primary screen's free area.
    void placeOnScreen();
    void placeNotesWindow();

    QString programDir_;
    QtPlatform platform_;
    station::Station station_;
    station::StationFace face_{station_};  // everything the window hands to the station

    ChartView* chart_ = nullptr;
    PanelBinder* binder_ = nullptr;
    std::array<QLabel*, 5> statusPanels_{};
    QLabel* laboratoryPanel_ = nullptr;
    QTimer* laboratoryTimer_ = nullptr;
    std::vector<JournalPane*> journalPanes_;
    std::array<QPixmap, 10> glyphs_;
    std::unique_ptr<TnoteForm> notesForm_;
    // Asks the window's thread to show what the station now holds; never waits for it.
    void requestRender();

    std::atomic<bool> closed_{false};
    std::atomic<bool> renderQueued_{false};
    bool notesPlaced_ = false;  // the notes window has had its first place
    bool closing_ = false;      // a close is being prepared (the question or the return)
    bool terminating_ = false;  // the close cannot be refused
};

}  // namespace app
