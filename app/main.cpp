// Program entry of the operator's program for the hydraulic testing press.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "main_form.h"
#include "russian_translations.h"
#include "termination_signals.h"

namespace {

bool displayAvailable() {
#ifdef _WIN32
    return true;  // a Windows session always has its desktop
#endif
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("Нет графического дисплея: программе нужен DISPLAY или WAYLAND_DISPLAY / "
                   "No graphical display: set DISPLAY or WAYLAND_DISPLAY (or QT_QPA_PLATFORM) to run TarvikVoziz.\n",
                   stderr);
        return 1;
    }

    // A higher priority keeps the exchange on time; without the right to raise it the
    // program runs at the normal one.
#ifdef _WIN32
    (void)::SetPriorityClass(::GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
#else
    (void)setpriority(PRIO_PROCESS, 0, -10);
#endif

    QApplication application(argc, argv);
    app::installRussianTranslations(application);
    // The station formats numbers with printf and needs "." as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tarvik Voziz v3.69D"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvik Voziz v3.69D"));

    // One program per workstation: the lock lives as long as this process.
    QLockFile instanceLock(QDir::temp().filePath(QStringLiteral("TarvikVoziz.lock")));
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0)) {
        QMessageBox::warning(nullptr, QStringLiteral(" Внимание: "), QStringLiteral(" Приложение уже запущено ! "));
        return 0;
    }

    app::TMainForm form;
    app::closeOnTerminationSignals(form);
    form.show();
    return QApplication::exec();
}
