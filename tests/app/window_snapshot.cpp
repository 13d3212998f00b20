// Hand tool: opens the main window, optionally runs a training-mode hand run for some
// seconds, and saves a picture of the window with one of its mode tabs shown. Message boxes
// of the start-up are answered with OK. The program folder is the build's, or the one
// PRESS_SNAPSHOT_DIR names. Usage:
//   window-snapshot <out.png> [seconds-of-training-run] [width] [height] [tab 0|1|2]
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "chart_view.h"
#include "serve_events.h"
#include "main_form.h"

using test_support::serveEvents;

namespace {

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window-snapshot <out.png> [seconds] [width] [height]\n");
        return 2;
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    const int width = argc > 3 ? std::atoi(argv[3]) : 1280;
    const int height = argc > 4 ? std::atoi(argv[4]) : 800;
    const int tab = argc > 5 ? std::atoi(argv[5]) : 2;
    const char* folder = std::getenv("PRESS_SNAPSHOT_DIR");

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("message: %s\n", box->text().toStdString().c_str());
            box->accept();
        }
    });
    answer.start(20);

    app::TMainForm form(folder != nullptr ? QString::fromLocal8Bit(folder) : QStringLiteral(PRESS_PROGRAM_DIR));
    form.resize(width, height);
    form.show();
    form.findChild<QTabWidget*>(QStringLiteral("pcMode"))->setCurrentIndex(tab);
    serveEvents(300);
    if (seconds > 0) {
        // A hand run in training mode, through the window as the operator makes it:
        // training mode, the hand programme, Accept, Start, up, then five steps of 1 kN/s.
        const auto click = [&form](const char* name) {
            form.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
            serveEvents(250);
        };
        form.findChild<QAction*>(QStringLiteral("mnModelMode"))->trigger();
        serveEvents(300);
        click("btFREEhand");
        click("btFREEnew");
        click("btPlay");
        click("btUp");
        for (int i = 0; i < 5; ++i) {
            click("btPLUS");
        }
        serveEvents(seconds * 1000);
    }
    form.chart().replot();
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s %s\n", saved ? "saved" : "could not save", argv[1]);
    return saved ? 0 : 1;
}
