/*
 * Builds the verification protocol as one page of positioned texts and horizontal rules, with all
 * coordinates in millimetres. verificationProtocolPage reads the run's set-up and readings from
 * the station, computes the figures afresh from those readings, and passes each line to a local
 * PageWriter, which appends text or rule entries to the page in call order. The header rows sit at
 * fixed heights. Below them a running y grows by one table line per readings row and per figures
 * row, so the class, better-class and signature lines move down as the number of steps grows.
 * Strings taken from the settings or typed into the set-up are flagged fromRecord.
 */
#include "verification/protocol.h"

#include <string>

#include "core/number_text.h"
#include "verification/figures.h"

namespace station {

namespace {

// Every rule spans kLeft to kRight, and every monospaced line starts at kLeft; kLine is the
// vertical step between table lines.
constexpr double kLeft = 20.0;
constexpr double kRight = 195.0;
constexpr double kLine = 5.2;  // a table line in 9-point Courier New

// Zero-pads to two digits: 7 gives "07", 12 stays "12".
std::string twoDigits(int value) { return formatInteger("%02ld", value); }

// Day and month padded to two digits, then the year padded to four: day 5, month 3 gives "05.03."
// followed by the year.
std::string dateText(const DateTime& d) {
    return twoDigits(d.day) + "." + twoDigits(d.month) + "." + formatInteger("%04ld", d.year);
}

// Any method other than ConstantIndicated is printed as the constant true force method.
std::string methodText(verification::Method method) {
    return method == verification::Method::ConstantIndicated ? "постоянной показываемой силы"
                                                             : "постоянной действительной силы";
}

// Seven characters wide with two decimals, so the figures columns line up in Courier: 1.5 gives "
// 1.50".
std::string figureText(double value) { return formatNumber("%7.2f", value); }

// Holds a reference to the page, so it must not outlive it; entries appear on the page in the
// order of the calls.
class PageWriter {
public:
    explicit PageWriter(ProtocolPage& page) : page_(page) {}

    // Arial text at any position; item tags the entry and stays empty unless given.
    void text(double x, double y, std::string text, double points = 11, bool bold = false, std::string item = {},
              bool fromRecord = false) {
        PageText t;
        t.item = std::move(item);
        t.xMm = x;
        t.yMm = y;
        t.font = "Arial";
        t.points = points;
        t.bold = bold;
        t.text = std::move(text);
        t.fromRecord = fromRecord;
        page_.texts.push_back(std::move(t));
    }
    // Always 9-point Courier New at the left margin, not bold, with fromRecord left at its
    // default.
    void mono(double y, std::string text, std::string item) {
        PageText t;
        t.item = std::move(item);
        t.xMm = kLeft;
        t.yMm = y;
        t.font = "Courier New";
        t.points = 9;
        t.text = std::move(text);
        page_.texts.push_back(std::move(t));
    }
    // A horizontal rule from kLeft to kRight at height y; the first member is left
    // value-initialised.
    void rule(double y) { page_.rules.push_back({{}, kLeft, kRight, y}); }

private:
    ProtocolPage& page_;
};

}  // namespace

ProtocolPage verificationProtocolPage(const Station& station) {
    const VerificationRun& run = station.verification;
    const Settings& s = station.settings;
    const DateTime today = station.platform.now();
    // Recomputed on every call, so a protocol printed mid-run shows the figures of the readings
    // taken so far.
    const verification::Figures figures = verification::computeFigures(run.data);

    ProtocolPage page;
    page.title = "Протокол поверки силоизмерителя";
    // For zone 2 the name starts "Поверка_зона2_", followed by today's year, month and day joined
    // by hyphens.
    page.fileName = "Поверка_зона" + std::to_string(run.setup.zone) + "_" + formatInteger("%04ld", today.year) + "-" +
                    twoDigits(today.month) + "-" + twoDigits(today.day);
    PageWriter w(page);

    w.text(kLeft, 11, "Протокол поверки силоизмерителя от " + dateText(today), 14, true, "title");
    w.rule(20);
    w.text(kLeft, 24, "Организация");
    w.text(75, 24, s.name, 11, true, "userName", true);
    w.text(kLeft, 30, "Испытательная машина");
    w.text(75, 30, s.machine, 11, true, "machineName", true);
    w.text(140, 30, "зав. №");
    w.text(155, 30, s.serNum, 11, true, "serNum", true);
    w.text(kLeft, 36, "Зона");
    // Any zone other than 2 is printed as zone 1.
    w.text(75, 36, run.setup.zone == 2 ? "Зона 2 ( малая )" : "Зона 1", 11, true, "zone");
    w.text(120, 36, "шкала, кН");
    w.text(155, 36, formatNumber("%.0f", run.data.fullScale), 11, true, "scale");
    w.rule(43);
    w.text(kLeft, 46, "Эталонный динамометр");
    w.text(75, 46, run.setup.dynamometerName, 11, true, "dynamometer", true);
    w.text(140, 46, "№");
    w.text(147, 46, run.setup.dynamometerNumber, 11, true, "dynamometerNumber", true);
    w.text(kLeft, 52, "Свидетельство действительно до");
    w.text(85, 52, run.setup.certificateUntil, 11, true, "certificate", true);
    w.text(kLeft, 58, "Метод: " + methodText(run.setup.method) + ";  цена деления r = " +
                          formatNumber("%.3f", run.data.resolution) + " кН");
    w.rule(65);

    double y = 69;
    const bool fourth = run.setup.decreasingSeries;
    // The heading gets its suffix only when the set-up asked for the decreasing series.
    w.mono(y, std::string("Ступень,кН  Эталон / показание по сериям, кН") + (fourth ? " (4-я убывающая)" : ""),
           "readingsHead");
    y += kLine;
    int row = 0;
    // One line per step: the nominal force, then a true/indicated pair for each increasing series
    // recorded, then the decreasing pair if it exists; a step with no readings shows only its
    // nominal. The rows are tagged reading1, reading2 and so on.
    for (const auto& step : run.data.steps) {
        std::string line = formatNumber("%9.2f ", step.nominal);
        for (const auto& r : step.increasing) {
            line += formatNumber(" %8.3f", r.trueForce) + "/" + formatNumber("%-8.3f", r.indicated);
        }
        if (step.decreasing) {
            line += formatNumber(" %8.3f", step.decreasing->trueForce) + "/" +
                    formatNumber("%-8.3f", step.decreasing->indicated);
        }
        w.mono(y, line, "reading" + std::to_string(++row));
        y += kLine;
    }
    y += 2;
    w.mono(y, "   F, кН     Fi, кН     q, %    b, %    v, %    a, %", "figuresHead");
    y += kLine;
    row = 0;
    for (const auto& f : figures.steps) {
        // When v is absent, a dash of the same width as figureText keeps the last column in place.
        std::string line = formatNumber("%8.3f", f.meanTrue) + formatNumber("  %9.3f", f.meanIndicated) + " " +
                           figureText(f.q) + " " + figureText(f.b) + " " + (f.v ? figureText(*f.v) : "      —") +
                           " " + figureText(f.a);
        w.mono(y, line, "figures" + std::to_string(++row));
        y += kLine;
    }
    y += 2;
    std::string zeros = "Нуль после серий, кН:";
    for (double z : run.data.zeros) zeros += formatNumber(" %.3f", z);
    // f0 is appended only when the figures provide one.
    if (figures.f0) zeros += ";  f0 = " + formatNumber("%.3f", *figures.f0) + " %";
    w.mono(y, zeros, "zeros");
    y += kLine + 3;
    w.rule(y);
    y += 4;
    // The class is printed only once the phase is Complete; before that the line states that no
    // class is set.
    const bool complete = run.phase == VerificationPhase::Complete;
    w.text(kLeft, y,
           complete ? "Класс точности: " + verification::className(figures.overall)
                    : "Поверка не завершена: класс не установлен",
           13, true, "class");
    y += 7;
    for (const auto& better : figures.better) {
        // Breaks on the first pass when the run is incomplete, so no better-class lines are
        // printed.
        if (!complete) break;
        w.text(kLeft, y,
               "Класс " + verification::className(better.cls) + " — от " + formatNumber("%.1f", better.fromForce) + " кН",
               11, false, "classFrom" + verification::className(better.cls));
        y += 6;
    }
    y += 10;
    w.text(kLeft, y, "Поверку провёл (а) ______________________________   Дата ____________", 11, false, "signature");
    y += 12;
    w.text(kLeft, y, "Подпись ______________________________", 11, false, "signature2");
    return page;
}

}  // namespace station
