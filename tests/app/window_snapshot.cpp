// Hand tool: opens the main window, optionally runs a training-mode hand run for a few
// seconds, and saves a picture of the window. Usage:
//   window-snapshot <out.png> [seconds-of-training-run] [width] [height]
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "core/hand_run_setup.h"
#include "chart_view.h"
#include "main_form.h"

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
    app::TMainForm form(QStringLiteral(PRESS_PROGRAM_DIR));
    form.resize(width, height);
    form.show();
    if (seconds > 0) {
        station::startTrainingHandRun(form.station(), " 5.00");
        form.applyPanel();
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300 + seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    form.chart().replot();
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s %s\n", saved ? "saved" : "could not save", argv[1]);
    return saved ? 0 : 1;
}
