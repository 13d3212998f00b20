#include "main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "chart_view.h"
#include "journal_view.h"
#include "laboratory_view.h"
#include "note_form.h"
#include "panel_binder.h"
#include "station_lock.h"
#include "termination_signals.h"
#include "thread_timer.h"

namespace app {

namespace {

// The ten drive-button images in the order they are loaded.
const char* const kGlyphNames[10] = {"play1", "play2", "stop1", "stop2", "back1",
                                     "back2", "up1",   "up2",   "down1", "down2"};

std::optional<station::Key> stationKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
            return station::Key::Up;
        case Qt::Key_Down:
            return station::Key::Down;
        case Qt::Key_Left:
            return station::Key::Left;
        case Qt::Key_Right:
            return station::Key::Right;
        case Qt::Key_PageDown:
            return station::Key::PageDown;
        case Qt::Key_Space:
            return station::Key::Space;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return station::Key::Enter;
        case Qt::Key_F12:
            return station::Key::Emergency;
        case Qt::Key_Insert:
            return station::Key::Insert;
        default:
            return std::nullopt;
    }
}

}  // namespace

TMainForm::TMainForm(const QString& programDir, QWidget* parent)
    : QMainWindow(parent),
      programDir_(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir),
      station_(platform_) {
    // The window is built and the station started with the station held; the exchange's
    // threads it starts wait for the lock until then, or until a wait of the start-up lets
    // it go.
    StationAccess access;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tarvik Voziz v3.69D"));
    platform_.setMainWindow(this);
    platform_.setProgramFolder(programDir_);
    platform_.setStation(&station_);
    // The ticks and the exchange run on their own threads with the station held (the timers
    // and the port take the lock); the window is only asked to show what they left.
    platform_.setTimerCallback(station::Platform::StationTimer::Display, [this] {
        face_.displayTick();
        requestRender();
    });
    platform_.setTimerCallback(station::Platform::StationTimer::Training, [this] { face_.trainingTick(); });
    platform_.setSerialHandlers([this](std::span<const std::uint8_t> frame) { face_.replyIn(frame); },
                                [this] { return face_.nextRequest(); },
                                [this] {
                                    face_.portLost();
                                    requestRender();
                                });
    buildWindow();

    binder_ = new PanelBinder(face_.mainWindow(), this, statusPanels_, &station_.panel.statusPanels);
    binder_->setAfterCommand([this] { applyPanel(); });
    chart_->setAfterCommand([this] { applyPanel(); });
    platform_.setChartPainter([this](QPainter& painter, const QRect& area) {
        // The chart is laid out anew for the page: it fills the whole area below the title,
        // with axis texts the size they have on the screen, and is drawn sharp at the
        // page's resolution.
        constexpr int kLogicalWidth = 1100;
        const int logicalHeight =
            std::max(1, static_cast<int>(kLogicalWidth * static_cast<double>(area.height()) / std::max(1, area.width())));
        const double scale = std::clamp(area.width() / static_cast<double>(kLogicalWidth), 1.0, 8.0);
        const QPixmap picture = chart_->toPixmap(kLogicalWidth, logicalHeight, scale);
        painter.drawPixmap(area, picture);
    });
    loadGlyphs();

    placeOnScreen();
    applyPanel();
    platform_.setLaboratoryObserver([this] { showLaboratoryState(); });
    connect(findChild<QAction*>(QStringLiteral("menuLabSendOld")), &QAction::triggered, this,
            [this] { platform_.sendRecordsFromBefore(); });
    platform_.setJournalViewObserver([this](station::Journal journal, bool hasRecord) {
        StationAccess held;
        face_.journalViewShows(journal, hasRecord);
        requestRender();
    });
    laboratoryTimer_ = new QTimer(this);
    laboratoryTimer_->setInterval(500);
    connect(laboratoryTimer_, &QTimer::timeout, this, [this] {
        platform_.refreshLaboratoryViews();
        showLaboratoryState();
    });
    face_.start();
    // The notes window comes right after the main window, hidden: a tool window of it.
    notesForm_ = std::make_unique<TnoteForm>(face_, this);
    notesForm_->setAfterCommand([this] { applyPanel(); });
    applyPanel();
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
    forgetTerminationWindow(this);
    qApp->removeEventFilter(this);
    // The journal grids go before the journals they show (the platform's), which this
    // window's members outlive only until its widgets are destroyed.
    platform_.setLaboratoryObserver({});
    platform_.setJournalViewObserver({});
    platform_.disconnectLaboratory();
    qDeleteAll(findChildren<JournalPane*>());
    journalPanes_.clear();
    // Without a close the port's worker may still hand replies to this window: stop it first.
    platform_.destroySerialPort();
    stopTimers();
}

void TMainForm::showLaboratoryState() {
    const auto status = platform_.laboratoryStatus();
    for (JournalPane* pane : journalPanes_) {
        pane->showSource(status.has_value(), platform_.showingLaboratory(pane->journal()));
        if (!status) pane->setDeliveryWarning({});
    }
    if (auto* sendOld = findChild<QAction*>(QStringLiteral("menuLabSendOld"))) sendOld->setVisible(status.has_value());
    if (laboratoryPanel_ == nullptr) return;
    laboratoryPanel_->setVisible(status.has_value());
    if (!status) {
        laboratoryTimer_->stop();
        return;
    }
    if (!laboratoryTimer_->isActive()) laboratoryTimer_->start();
    const QString text = QString::fromStdString(station::laboratoryStatusText(*status));
    const bool warning = station::laboratoryStatusIsWarning(*status);
    if (laboratoryPanel_->toolTip() != text) {
        laboratoryPanel_->setText(QString::fromStdString(station::laboratoryStatusPanelText(*status)));
        laboratoryPanel_->setToolTip(text);
        QPalette colours = statusBar()->palette();
        if (warning) colours.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
        laboratoryPanel_->setPalette(colours);
        // A link lost or a record refused stands, with its reason, above the journal grids.
        for (JournalPane* pane : journalPanes_) pane->setDeliveryWarning(warning ? text : QString());
    }
}

void TMainForm::placeOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The window with its frame stays inside the screen's free area: no larger than it
    // (down to the window's own minimum), centred, and never with a corner off the screen.
    const QRect area = screen->availableGeometry();
    constexpr int kFrameAllowance = 40;  // title bar and borders, before the frame exists
    const QSize room(area.width() - 8, area.height() - kFrameAllowance);
    resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    QRect placed(QPoint(0, 0), size() + QSize(8, kFrameAllowance));
    placed.moveCenter(area.center());
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    move(placed.topLeft());
}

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

void TMainForm::stopTimers() {
    // A window destroyed without its close sequence (tests) still stops its workers first.
    for (auto timer : {station::Platform::StationTimer::Display, station::Platform::StationTimer::Training}) {
        platform_.setTimerEnabled(timer, false);
        platform_.destroyTimer(timer);
    }
}

void TMainForm::onDisplayTick() {
    {
        StationAccess access;
        face_.displayTick();
    }
    if (QtPlatform::onWindowThread()) {
        applyPanel();
    } else {
        requestRender();
    }
}

void TMainForm::onTrainingTick() {
    StationAccess access;
    face_.trainingTick();
}

void TMainForm::requestRender() {
    // One rendering waits at a time, however many ticks asked for it; the asking thread
    // never waits for it.
    if (renderQueued_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            renderQueued_ = false;
            applyPanel();
        },
        Qt::QueuedConnection);
}

void TMainForm::applyPanel() {
    binder_->apply();
    chart_->refresh();
    // After the close the notes window stays hidden whatever the station last asked.
    if (notesForm_ && !closed_) {
        bool notesWanted = false;
        {
            StationAccess access;
            notesWanted = station_.state.windows.notesWindowVisible;
        }
        if (!notesPlaced_ && notesWanted) {
            placeNotesWindow();
        }
        notesForm_->refresh();
    }
}

void TMainForm::placeNotesWindow() {
    // The first time it opens, the notes window stands over the chart's upper right corner,
    // beside the indicators rather than over them; afterwards it keeps the place the
    // operator gave it.
    notesPlaced_ = true;
    const QRect chart(chart_->mapToGlobal(QPoint(0, 0)), chart_->size());
    const QRect frame = notesForm_->frameGeometry();
    QPoint at(chart.right() - frame.width() - 8, chart.top() + 8);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - frame.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    notesForm_->move(at);
}

void TMainForm::returnOnTermination() {
    StationAccess access;
    face_.returnOnTermination();
}

void TMainForm::closeOnTermination() {
    terminating_ = true;
    // Whatever box or dialog is open closes as refused, and none opens any more.
    platform_.endForTermination();
    if (closing_) {
        return;  // the close under way goes on without its question (see closeEvent)
    }
    // After the stack of whatever was open has unwound.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->ignore();  // a close already waits for the operator or the press
        return;
    }
    if (!closed_) {
        closing_ = true;
        StationAccess access;
        bool mayClose = face_.prepareClose(!terminating_ && !platform_.terminating());
        if (!mayClose && terminating_) {
            // A termination signal closed the question: the close goes on without it.
            mayClose = face_.prepareClose(false);
        }
        closing_ = false;
        if (!mayClose) {
            event->ignore();
            applyPanel();
            return;
        }
        closed_ = true;
        hide();
        notesForm_->hide();
        face_.close();
        terminationWindowClosed();
    }
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || closed_) {
        return QMainWindow::eventFilter(watched, event);
    }
    // A key press travels from the focused widget up to its window; take it once, at the
    // first widget that receives it.
    auto* target = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (target == nullptr || (focus != nullptr ? target != focus : !target->isWindow())) {
        return false;
    }
    const std::optional<station::Key> key = stationKey(static_cast<QKeyEvent*>(event)->key());
    if (!key) {
        return false;
    }
    // A modal dialog or box keeps its keys, except the emergency key: nothing the operator
    // has opened stands between him and "АВАРИЯ".
    if (QApplication::activeModalWidget() != nullptr && *key != station::Key::Emergency) {
        return false;
    }
    // The control of this window that has the focus, by name: Space and Enter press a
    // focused drive button.
    const std::string focused =
        focus != nullptr && focus->window() == this ? focus->objectName().toStdString() : std::string();
    StationAccess lock;
    // The application-wide handler first, then the key command of the window that has the
    // focus: Insert in the notes window is its button "фиксация значений".
    station::KeyWindow window = station::KeyWindow::Other;
    if (target->window() == this) {
        window = station::KeyWindow::Main;
    } else if (notesForm_ && target->window() == notesForm_.get()) {
        window = station::KeyWindow::Notes;
    }
    const bool used = face_.keyDown(*key, focused, window);
    if (used) {
        applyPanel();
    }
    return used;
}

}  // namespace app
