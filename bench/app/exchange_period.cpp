// The exchange period of the real program against the press simulator on a pseudo-terminal
// while the load chart holds 32 767 points per series and is redrawn ten times a second.
// Prints the median and the 99th percentile of the interval between requests as the
// simulator received them.
//
//   exchange_period [exchanges] [--redraw | --slow-laboratory | --stress]
//
// exchanges defaults to 2000. With --redraw a point is added to the chart every 100 ms, so
// the full chart is redrawn ten times a second besides the display ticks (a harder load
// than a real run, whose recording stops once the series hold 32 767 points). With
// --slow-laboratory the settings name a laboratory server that takes connections and never
// answers: a record is written every two seconds, so the delivery keeps trying, and the
// laboratory view is shown, so its reads keep waiting too. With --stress the machine is made
// busy as a laboratory PC can be: two busy processes of normal priority (one per core of a
// two-core machine), the full chart redrawn ten times a second, a journal record written every
// two seconds (with its disk sync) and a print preview of the chart open over the window.
#include <QApplication>
#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "chart_page.h"
#include "chart_view.h"
#include "journal_files.h"
#include "main_form.h"
#include "modal_answerer.h"
#include "station_lock.h"

namespace {

// The "steal" column of /proc/stat: ticks during which a virtual machine's processors were
// ready to run but the hypervisor ran something else. -1 where the file cannot be read.
long long stolenTicks() {
    std::FILE* stat = std::fopen("/proc/stat", "r");
    if (stat == nullptr) return -1;
    long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    const int fields = std::fscanf(stat, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &user, &nice, &system, &idle,
                                   &iowait, &irq, &softirq, &steal);
    std::fclose(stat);
    return fields == 8 ? steal : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int exchanges = argc > 1 ? std::max(100, std::atoi(argv[1])) : 2000;
    const bool stress = argc > 2 && std::strcmp(argv[2], "--stress") == 0;
    const bool redrawing = stress || (argc > 2 && std::strcmp(argv[2], "--redraw") == 0);
    const bool slowLaboratory = argc > 2 && std::strcmp(argv[2], "--slow-laboratory") == 0;
    const bool writingRecords = stress || slowLaboratory;

    QProcess sim;
    sim.setProgram(QStringLiteral(PRESS_PROGRAM_DIR "/press-sim"));
    sim.setArguments({QStringLiteral("--verbose")});
    sim.start();
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "press-sim did not start\n");
        return 1;
    }
    const QByteArray device = sim.readLine().trimmed().split(' ').last();

    test_support::ModalAnswerer modals;
    QTemporaryDir folder;
    // A server that takes connections (the kernel completes them) and never answers.
    const int silentServer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (silentServer < 0 || ::bind(silentServer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(silentServer, 64) != 0 ||
        ::getsockname(silentServer, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "no listening socket\n");
        return 1;
    }
    {
        QFile ini(folder.filePath(QStringLiteral("TarvikVerez.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        ini.write("[CONFIG]\r\nLINK_PORT=COM1\r\nCOM1_DEVICE=" + device + "\r\n");
        if (slowLaboratory) {
            ini.write("[LABORATORY]\r\nCONNECTION=host=127.0.0.1 port=" + QByteArray::number(ntohs(address.sin_port)) +
                      " dbname=laboratory user=press1\r\nSTATION=Bench\r\n");
        }
        {
            // Both journals, so that the start-up asks nothing.
            const std::filesystem::path root(folder.path().toStdString());
            for (const auto journal : {station::Journal::Gost10180, station::Journal::Gost12801}) {
                test_support::makeJournal(root, journal);
            }
        }
    }
    // Two busy processes of normal priority, as many as this machine's two cores.
    std::vector<std::unique_ptr<QProcess>> busy;
    if (stress) {
        for (int i = 0; i < 2; ++i) {
            auto spinner = std::make_unique<QProcess>();
            spinner->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            spinner->waitForStarted(5000);
            busy.push_back(std::move(spinner));
        }
    }
    auto form = std::make_unique<app::TMainForm>(folder.path());
    form->resize(1280, 800);
    form->show();

    // A recorded loading: force rising with deformation and time, with a little noise.
    station::LoadChart& chart = form->station().chart;
    const auto addLoadingPoint = [&chart](int i) {
        const double deformation = i * 0.0001;
        const double force = 100.0 * (1.0 - std::exp(-deformation)) + 0.05 * ((i * 7919) % 11 - 5);
        app::StationAccess station;
        chart.addTestPoint(deformation, force, i * 0.05);
    };
    for (int i = 0; i < 32767; ++i) {
        addLoadingPoint(i);
    }
    {
        app::StationAccess station;
        chart.setLeft(0, 100, 10);
        chart.setBottom(0, 4, 0.5);
    }
    form->chart().refresh();
    // The chart's print preview, open over the window for the whole run.
    QPrinter printer(QPrinter::HighResolution);
    std::unique_ptr<QPrintPreviewDialog> preview;
    if (stress) {
        preview = std::make_unique<QPrintPreviewDialog>(&printer, form.get());
        QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, [&form](QPrinter* target) {
            app::paintChartPage(*target, {"Бенчмарк"}, [&form](QPainter& painter, const QRect& area) {
                painter.drawPixmap(area, form->chart().toPixmap(1100, 700, 1.0));
            });
        });
        preview->setModal(true);
        preview->show();
    }
    int next = 32767;
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, [&] {
        addLoadingPoint(next++);
        form->chart().refresh();
    });
    if (redrawing) {
        redraw.start(100);
    }
    QTimer writing;
    int written = 0;
    QObject::connect(&writing, &QTimer::timeout, [&] {
        station::JournalRecord record = station::JournalRecord::blank(station::Journal::Gost12801);
        record["Date"] = std::string("13.12.2026");
        record["TestType"] = "запись " + std::to_string(++written);
        form->platform().appendJournalRecord(station::Journal::Gost12801, record);
        if (slowLaboratory) form->platform().showLaboratory(station::Journal::Gost12801, true);
    });
    if (writingRecords) {
        writing.start(2000);
    }

    // The requests as the simulator reports them, read as they arrive; the main thread is
    // left to the program (the port worker's handovers, the ticks, the redraws).
    std::vector<long long> times;
    QByteArray buffer;
    QEventLoop loop;

    // The machine's own pace during the same run: a thread that does nothing but sleep
    // 50 ms at a time, the best any 50 ms loop could do here. Whatever delays it (a
    // virtual machine paused by its host, say) delays the exchange's threads too.
    std::vector<long long> probeLateUs;
    std::atomic<bool> probing{true};
    std::thread probe([&] {
        while (probing) {
            const auto before = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            probeLateUs.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count() -
                50000);
        }
    });
    const long long stealBefore = stolenTicks();
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] {
        buffer += sim.readAllStandardOutput();
        int nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            if (line.startsWith("<- t=")) {
                times.push_back(line.mid(5).split(' ').first().toLongLong());
            }
        }
        if (static_cast<int>(times.size()) > exchanges) loop.quit();
    });
    QTimer::singleShot(1000 * (30 + exchanges / 10), &loop, &QEventLoop::quit);
    loop.exec();
    if (static_cast<int>(times.size()) <= exchanges) {
        app::StationAccess station;
        std::fprintf(stderr, "only %zu requests; status bar: %s | %s\n", times.size(),
                     form->station().panel.statusPanels[0].c_str(), form->station().panel.statusPanels[2].c_str());
        return 1;
    }
    const long long stolen = stolenTicks() - stealBefore;
    probing = false;
    probe.join();
    redraw.stop();
    writing.stop();
    const auto laboratory = form->platform().laboratoryStatus();
    preview.reset();
    for (auto& spinner : busy) {
        spinner->kill();
        spinner->waitForFinished(2000);
    }
    busy.clear();
    form->close();
    form.reset();
    ::close(silentServer);
    sim.write("quit\n");
    sim.waitForFinished(2000);

    std::vector<long long> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double q) { return gaps[static_cast<std::size_t>(q * static_cast<double>(gaps.size() - 1))]; };
    std::sort(probeLateUs.begin(), probeLateUs.end());
    const auto lateMs = [&](double q) {
        return static_cast<double>(probeLateUs[static_cast<std::size_t>(q * static_cast<double>(probeLateUs.size() - 1))]) /
               1000.0;
    };
    std::printf("this machine during the run: a bare 50 ms sleep wakes late by median %.1f ms, p99 %.1f ms, p99.9 %.1f ms, "
                "max %.1f ms; time stolen by the hypervisor: %lld ticks\n",
                lateMs(0.5), lateMs(0.99), lateMs(0.999), lateMs(1.0), stolen);
    std::printf("exchanges: %zu   chart: 3 x %d points%s\n", gaps.size(), next,
                redrawing ? ", one point added and redrawn every 100 ms" : "");
    if (stress) {
        std::printf("stressed: two busy processes, a journal record every 2 s (%d written), a print preview open\n",
                    written);
    }
    if (slowLaboratory) {
        std::printf("laboratory server that never answers: %d records written meanwhile; %s\n", written,
                    laboratory ? station::laboratoryStatusText(*laboratory).c_str() : "not connected");
    }
    std::printf("interval between requests, ms: median %lld   p90 %lld   p99 %lld   min %lld   max %lld\n", at(0.5),
                at(0.9), at(0.99), gaps.front(), gaps.back());
    return 0;
}
