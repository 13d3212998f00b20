// The laboratory journal on a real PostgreSQL server started for the run (as the tests
// start theirs): a GOST 12801 journal of 1 000 000 records from 10 stations, and
//   - the laboratory view opened on its last record: from asking until the first page is
//     ready to show;
//   - one keystroke in a filter edit: from the new filter until its first page is ready;
//   - the delivery of 10 000 records waiting in a station's outbox, in records per second.
// Prints the figures (median and worst of the repeated ones).
//
//   laboratory_bench [records]
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "laboratory_delivery_worker.h"
#include "laboratory_model.h"
#include "outbox_fill.h"
#include "postgres_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using station::Journal;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Serves the answers of the reader until the model has its page.
bool waitForPage(app::LaboratoryModel& model) {
    const auto deadline = Clock::now() + 30s;
    while (model.loading()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return model.lastError().isEmpty();
}

void report(const char* what, std::vector<double> times, const char* goal) {
    std::sort(times.begin(), times.end());
    std::printf("%-58s median %7.2f ms   worst %7.2f ms   (%zu runs; goal %s)\n", what, times[times.size() / 2],
                times.back(), times.size(), goal);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int records = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    constexpr int kStations = 10;

    std::vector<labtest::PostgresServer::Station> stations;
    for (int i = 1; i <= kStations; ++i) {
        stations.push_back({"press" + std::to_string(i), "Пресс " + std::to_string(i), "secret" + std::to_string(i)});
    }
    std::string whyNot;
    auto started = Clock::now();
    auto server = labtest::PostgresServer::start(PRESS_LABORATORY_SCHEMA, stations, whyNot);
    if (!server) {
        std::fprintf(stderr, "no server: %s\n", whyNot.c_str());
        return 1;
    }
    std::printf("server started in %.0f ms\n", msSince(started));

    // Years of ten stations' work, as the server holds it after their deliveries: dates over
    // six years, kinds of test and sampling dates repeating, addresses with Cyrillic text.
    started = Clock::now();
    const std::string fill =
        "INSERT INTO db12801 (record_uid, station, \"RecNo\", \"UserName\", \"MachineName\", \"Date\", \"Time\", "
        "\"TestType\", \"TestTypeNum\", \"SampleType\", \"SampleSize\", \"Square\", \"F1\", \"D1\", \"T1\", \"F2\", "
        "\"D2\", \"T2\", \"F3\", \"D3\", \"T3\", \"Rcalc\", \"TypeMix\", \"SerNum\", \"TSample\", \"MarkMix\", "
        "\"SerDate\") "
        "SELECT gen_random_uuid(), 'Пресс ' || (1 + i % " + std::to_string(kStations) + "), i / " +
        std::to_string(kStations) +
        ", 'Лаборатория дорог', 'ПГМ-500', to_char(date '2020-01-01' + (i / 500), 'DD.MM.YYYY'), '10:15:00', "
        "(ARRAY['п.13 Сжатие','п.15 Изгиб','п.16 Раскалывание','п.14 Водостойкость'])[1 + i % 4], i % 5, "
        "'цилиндр', '71.4', '4000', '12.5', '1.2', '35', '12.7', '1.3', '36', '12.1', '1.1', '34', '3.15', "
        "'тип ' || (i % 7), 'км ' || (i % 900), '20', 'марка ' || (i % 3), "
        "to_char(date '2019-12-20' + (i / 520), 'DD.MM.YYYY') FROM generate_series(1, " +
        std::to_string(records) + ") AS i; ANALYZE db12801;";
    if (auto failure = server->execute(fill)) {
        std::fprintf(stderr, "fill: %s\n", failure->c_str());
        return 1;
    }
    std::printf("laboratory journal: %d records from %d stations, filled in %.1f s\n", records, kStations,
                msSince(started) / 1000.0);

    app::LaboratoryReader reader(server->connectionString("press1"));
    app::LaboratoryModel model(Journal::Gost12801, {{"Date", QStringLiteral("Дата"), 69, Qt::AlignLeft},
                                                    {"SerDate", QStringLiteral("Дата отбора"), 77, Qt::AlignLeft},
                                                    {"TestType", QStringLiteral("Вид испытания"), 197, Qt::AlignLeft}});
    // The first opening also connects; it is shown apart.
    started = Clock::now();
    model.setReader(&reader);
    if (!waitForPage(model)) {
        std::fprintf(stderr, "the view did not open: %s\n", model.lastError().toStdString().c_str());
        return 1;
    }
    std::printf("%-58s %7.2f ms\n", "first opening, with the connection to the server", msSince(started));

    std::vector<double> openings;
    for (int i = 0; i < 30; ++i) {
        started = Clock::now();
        model.refresh();
        if (!waitForPage(model)) return 1;
        openings.push_back(msSince(started));
    }
    report("the view opened on its last record", openings, "< 50 ms");

    // The operator types a date, a kind of test and a sampling date into the three edits.
    std::vector<double> keystrokes;
    const auto type = [&](const char* field, const std::string& text, station::JournalFilter others) {
        std::string typed;
        for (std::size_t i = 0; i < text.size(); ++i) {
            typed += text[i];
            // A Cyrillic letter is two bytes, one keystroke.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0xC0 && i + 1 < text.size()) typed += text[++i];
            station::JournalFilter filter = others;
            filter.push_back({field, typed});
            started = Clock::now();
            model.setFilter(filter);
            if (!waitForPage(model)) std::exit(1);
            keystrokes.push_back(msSince(started));
        }
    };
    type("Date", "15.06.2023", {});
    type("TestType", "п.15 Изгиб", {{"Date", "15.06.2023"}});
    type("SerDate", "0", {{"Date", "15.06.2023"}, {"TestType", "п.15 Изгиб"}});
    type("TestType", "п.16", {});
    type("SerDate", "31.12.2021", {});
    type("TestType", "нет такого", {});
    report("one filter keystroke until the first page", keystrokes, "< 20 ms");

    // A station back on line after a long cut-off.
    constexpr int kWaiting = 10000;
    char pattern[] = "/tmp/laboratory-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path folder = pattern;
    const auto file = test_support::journalWithWaitingRecords(folder, Journal::Gost12801, kWaiting, [](int i) {
        station::JournalRecord r = station::JournalRecord::blank(Journal::Gost12801);
        r["Date"] = std::string("13.12.2026");
        r["TestType"] = std::string("п.13 Сжатие");
        r["SerNum"] = "км " + std::to_string(i);
        r["Rcalc"] = std::string("3.15");
        return r;
    });
    auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
    started = Clock::now();
    {
        app::LaboratoryDelivery delivery({server->connectionString("press2"), "Пресс 2"}, {{Journal::Gost12801, file}});
        for (;;) {
            const auto counts = opened.database->outbox().counts();
            if (counts && counts->waiting == 0) break;
            if (Clock::now() - started > 120s) {
                std::fprintf(stderr, "delivery stalled: %s\n", station::laboratoryStatusText(delivery.status()).c_str());
                return 1;
            }
            std::this_thread::sleep_for(2ms);
        }
    }
    const double seconds = msSince(started) / 1000.0;
    std::printf("%-58s %7.0f records/s   (%d records in %.2f s)\n", "delivery of waiting records", kWaiting / seconds,
                kWaiting, seconds);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
