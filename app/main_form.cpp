#include "main_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "chart_view.h"
#include "link/training_mode.h"
#include "measure/display_tick.h"
#include "panel_binder.h"
#include "thread_timer.h"

namespace app {

namespace {

// The ten drive-button images in the order they are loaded.
const char* const kGlyphNames[10] = {"play1", "play2", "stop1", "stop2", "back1",
                                     "back2", "up1",   "up2",   "down1", "down2"};

}  // namespace

TMainForm::TMainForm(const QString& programDir, QWidget* parent)
    : QMainWindow(parent),
      programDir_(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir),
      station_(platform_) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tarvik Voziz v3.69D"));
    platform_.setDialogParent(this);
    buildWindow();

    binder_ = new PanelBinder(station_, this, statusPanels_);
    binder_->setAfterCommand([this] { applyPanel(); });
    loadGlyphs();

    // Centre on the screen the window opens on.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    startStation();
    applyPanel();
}

TMainForm::~TMainForm() { stopStation(); }

void TMainForm::loadGlyphs() {
    const QDir res(QDir(programDir_).filePath(QStringLiteral("Res")));
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        glyphs_[i].load(res.filePath(QString::fromLatin1(kGlyphNames[i]) + QStringLiteral(".bmp")));
    }
    const station::DisplayState& d = station_.state.display;
    const std::pair<const char*, const bool*> buttons[] = {
        {"btPlay", &d.playLatch}, {"btStop", &d.stopLatch}, {"btBack", &d.backLatch},
        {"btUp", &d.upLatch},     {"btDown", &d.downLatch},
    };
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        binder_->setButtonImages(QString::fromLatin1(buttons[i].first), QIcon(glyphs_[2 * i]),
                                 QIcon(glyphs_[2 * i + 1]), buttons[i].second);
    }
}

QPixmap TMainForm::glyph(const QString& name) const {
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        if (name == QLatin1String(kGlyphNames[i])) {
            return glyphs_[i];
        }
    }
    return {};
}

void TMainForm::startStation() {
    displayTimer_ = std::make_unique<TKVThredTimer>();
    displayTimer_->setPeriod(100);
    displayTimer_->setCallback([this] { onDisplayTick(); });
    trainingTimer_ = std::make_unique<TKVThredTimer>();
    trainingTimer_->setPeriod(10);
    trainingTimer_->setCallback([this] { onTrainingTick(); });

    displayTimer_->setEnabled(true);
    platform_.wait(5);
    trainingTimer_->setEnabled(true);
}

void TMainForm::stopStation() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    // Producers stop first; the pauses let work already handed over complete.
    if (displayTimer_) {
        displayTimer_->setEnabled(false);
    }
    if (trainingTimer_) {
        trainingTimer_->setEnabled(false);
    }
    displayTimer_.reset();
    trainingTimer_.reset();
}

void TMainForm::onDisplayTick() {
    station::displayTick(station_);
    applyPanel();
}

void TMainForm::onTrainingTick() {
    const std::size_t points = station_.chart.forceDeformation.points.size();
    station::trainingTick(station_);
    // Only the chart follows the 10 ms tick; the rest of the window follows the display tick.
    if (station_.chart.forceDeformation.points.size() != points) {
        chart_->refresh();
    }
}

void TMainForm::applyPanel() {
    binder_->apply();
    chart_->refresh();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    hide();
    stopStation();
    event->accept();
}

}  // namespace app
