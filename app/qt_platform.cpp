#include "qt_platform.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QThread>

namespace app {

QtPlatform::QtPlatform() { counter_.start(); }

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

void QtPlatform::setSerialExchangeEnabled(bool enabled) { serialExchangeEnabled_ = enabled; }

void QtPlatform::wait(int milliseconds) {
    // Short sleeps with the event loop run in between, so that the workers' handovers to
    // the main thread are served while the caller waits.
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (waited.elapsed() < milliseconds) {
        const qint64 left = milliseconds - waited.elapsed();
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 5)));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void QtPlatform::processPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtPlatform::errorBeep() { QApplication::beep(); }

void QtPlatform::questionBeep() { QApplication::beep(); }

void QtPlatform::warningBox(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"), QString::fromStdString(text),
                    QMessageBox::Ok, dialogParent_);
    box.exec();
}

bool QtPlatform::confirmBox(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent_);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace app
