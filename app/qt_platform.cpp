#include "qt_platform.h"

#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QThread>
#include <algorithm>

#include "event_pump.h"
#include "help_window.h"
#include "qt_path.h"
#include "station_lock.h"
#include "thread_timer.h"

namespace app {

namespace {

constexpr int kDisplayPeriodMs = 100;
constexpr int kTrainingPeriodMs = 10;

}  // namespace

namespace {

using Column = JournalModel::Column;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft;

// The grids' columns as the journals define them.
std::vector<Column> columnsOf(station::Journal journal) {
    std::vector<Column> columns;
    for (const station::JournalColumn& c : station::journalColumns(journal)) {
        columns.push_back({c.field.data(), QString::fromUtf8(c.title.data(), static_cast<qsizetype>(c.title.size())),
                           c.widthPx, c.centred ? kCentre : kLeft});
    }
    return columns;
}

}  // namespace

QtPlatform::QtPlatform() : programFolder_(QCoreApplication::applicationDirPath()) {
    counter_.start();
    journals_[0] = std::make_unique<JournalModel>(Journal::Gost10180, columnsOf(Journal::Gost10180));
    journals_[1] = std::make_unique<JournalModel>(Journal::Gost12801, columnsOf(Journal::Gost12801));
    laboratories_[0] = std::make_unique<LaboratoryModel>(Journal::Gost10180, columnsOf(Journal::Gost10180));
    laboratories_[1] = std::make_unique<LaboratoryModel>(Journal::Gost12801, columnsOf(Journal::Gost12801));
    for (std::size_t i = 0; i < journals_.size(); ++i) {
        QObject::connect(journals_[i].get(), &JournalModel::cursorMoved, [this, i] { reportJournalView(i); });
        QObject::connect(laboratories_[i].get(), &LaboratoryModel::cursorMoved, [this, i] { reportJournalView(i); });
    }
}

QtPlatform::~QtPlatform() {
    // Workers stop before anything their callbacks reach goes away.
    for (auto& timer : timers_) {
        timer.reset();
    }
    delete helpWindow_.data();
}

station::DateTime QtPlatform::now() const {
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime c = t.time();
    return {d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), c.msec()};
}

std::uint32_t QtPlatform::milliseconds() const {
    // The counter wraps at 2^32 like the system's tick count.
    return static_cast<std::uint32_t>(static_cast<quint64>(counter_.elapsed()) & 0xFFFFFFFFu);
}

bool QtPlatform::onWindowThread() {
    return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void QtPlatform::wait(int milliseconds) {
    // The station is let go for the wait, so the exchange runs on meanwhile. On the window's
    // thread the window keeps repainting between short sleeps.
    StationReleased released;
    QElapsedTimer waited;
    waited.start();
    const bool window = onWindowThread();
    if (window) runPendingEvents();
    while (waited.elapsed() < milliseconds) {
        const qint64 left = milliseconds - waited.elapsed();
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 5)));
        if (window) runPendingEvents();
    }
}

void QtPlatform::processPendingEvents() {
    // Only the window's thread has a user interface to let run; the exchange's threads
    // never run it.
    if (!onWindowThread()) return;
    StationReleased released;
    runPendingEvents();
}

std::filesystem::path QtPlatform::programFolder() const {
    return pathFromQString(QDir::toNativeSeparators(programFolder_));
}

void QtPlatform::setTimerCallback(StationTimer timer, std::function<void()> callback) {
    timerCallbacks_[slot(timer)] = std::move(callback);
    if (timers_[slot(timer)]) {
        timers_[slot(timer)]->setCallback(timerCallbacks_[slot(timer)]);
    }
}

TKVThredTimer* QtPlatform::timer(StationTimer timer) const { return timers_[slot(timer)].get(); }

void QtPlatform::createTimer(StationTimer timer) {
    auto created = std::make_unique<TKVThredTimer>();
    created->setPeriod(timer == StationTimer::Display ? kDisplayPeriodMs : kTrainingPeriodMs);
    created->setCallback(timerCallbacks_[slot(timer)]);
    // In training mode the training tick is the exchange: it keeps the same priority.
    created->setTimeCritical(timer == StationTimer::Training);
    timers_[slot(timer)] = std::move(created);
}

void QtPlatform::setTimerEnabled(StationTimer timer, bool enabled) {
    // With the station held no callback is under way, and the worker checks `enabled` under
    // the same lock: once this returns a disabled timer runs none.
    StationAccess station;
    if (timers_[slot(timer)]) {
        timers_[slot(timer)]->setEnabled(enabled);
    }
}

void QtPlatform::destroyTimer(StationTimer timer) {
    StationReleased released;
    timers_[slot(timer)].reset();
}

}  // namespace app
