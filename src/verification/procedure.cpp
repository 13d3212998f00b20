/*
 * Runs a force verification as a phase machine whose state lives in station.verification.
 * readVerificationSetup checks the operator's form and gives a setup; verificationStart switches
 * to the setup's zone, arms free loading's hand control, builds the steps from percentages of the
 * zone's scale and begins the first step. verificationStep must then be called once per
 * measurement: it counts measurements in the current phase and moves from Loading to Settling to
 * Reading, or from AwaitReturn or Returning to the zero reading. The reading calls move the run on
 * to the next step; after the last step of a series the press returns, the zero is read and the
 * next series starts. Interrupt, resume and abandon move any active phase to Interrupted, and a
 * resume takes up again at the same step.
 */
#include "verification/procedure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/number_text.h"
#include "core/link_types.h"
#include "measure/display_tick.h"
#include "measure/mode_tabs.h"
#include "measure/control_press.h"
#include "measure/drive_commands.h"
#include "procedures/free_loading.h"
#include "measure/drive_set_point.h"

namespace station {

namespace {

using verification::Method;
using verification::Reading;

constexpr int kSettleMeasurements = 40;     // 2 s at the step before its reading is taken
constexpr int kZeroMeasurements = 60;       // 3 s of return before the zero is read
constexpr int kZeroPatienceMeasurements = 600;  // 30 s: the zero is read even if the force stays on
constexpr int kLoadingPatienceMeasurements = 4200;  // 3.5 min: the full scale takes 50 s
constexpr double kForceOffFraction = 0.02;  // the force counts as off below 2 % of the scale
constexpr double kReachSeconds = 0.4;       // the step counts as reached 0.4 s of loading before it
constexpr double kReadingTolerance = 0.10;  // a reference reading further off is a typing error
// Bounds that readVerificationSetup enforces: 5 to 12 steps, each between 20 % and 100 % of the
// zone's scale.
constexpr std::size_t kLeastSteps = 5;
constexpr std::size_t kMostSteps = 12;
constexpr double kLowestStepPercent = 20;

// Every refusal in this file goes through here, an error beep and then a warning box; the caller
// returns nullopt or false right after it.
void refuse(Station& station, const std::string& text) {
    station.platform.errorBeep();
    station.platform.warningBox(text);
}

std::string fieldMessage(std::string_view field, const std::string& what) {
    return "Поле «" + std::string(field) + "»: " + what;
}

// A decimal number: blanks around it, a sign, digits with one "." or ","; nothing else.
std::optional<double> parseDecimal(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Blank text, and text over 32 characters, is refused before anything is copied.
    if (text.empty() || text.size() > 32) return std::nullopt;
    std::string plain(text);
    // A comma is turned into a point before the character check, so "1,5" and "1.5" both pass.
    std::replace(plain.begin(), plain.end(), ',', '.');
    std::size_t i = 0;
    // At most one leading sign; a sign anywhere else fails the loop below.
    if (plain[i] == '-' || plain[i] == '+') ++i;
    bool digits = false;
    bool point = false;
    for (std::size_t j = i; j < plain.size(); ++j) {
        if (plain[j] >= '0' && plain[j] <= '9') {
            digits = true;
        } else if (plain[j] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Text with no digit at all, such as "-", "." or "+.", is refused.
    if (!digits) return std::nullopt;
    // The conversion runs only on text that has passed the character check above.
    return readLenientDecimal(plain);
}

// ДД.ММ.ГГГГ as a number yyyymmdd, for a real calendar date.
std::optional<long> parseDate(std::string_view text) {
    // Only the exact ДД.ММ.ГГГГ shape is taken: ten characters, points at positions 2 and 5,
    // digits everywhere else.
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
    for (std::size_t i : {0U, 1U, 3U, 4U, 6U, 7U, 8U, 9U}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const int day = (text[0] - '0') * 10 + (text[1] - '0');
    const int month = (text[3] - '0') * 10 + (text[4] - '0');
    const int year = std::atoi(std::string(text.substr(6)).c_str());
    if (month < 1 || month > 12 || day < 1 || year < 1900) return std::nullopt;
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
    return static_cast<long>(year) * 10000 + month * 100 + day;
}

// Only spaces are trimmed. Text that is all spaces becomes empty, which the length checks then
// refuse.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

double fullScaleOf(const Station& station, int zone) {
    return zone == 2 ? station.settings.z2ForceScale : station.settings.forceScale;
}

// One step of the indication in kN: the display's last digit, or one force code where
// that is coarser.
double resolutionOf(const Station& station) {
    // z.forceScale is used as kN per force code, as simulatedReference multiplies codes by it.
    const ZoneState& z = station.state.zone;
    // Zero is formatted with the display's own format, and the digits after the point give its
    // last step: "0.00" gives 0.01 kN, and no point gives 1 kN.
    const std::string shown = formatNumber(forceFormat(z.forceFullScale), 0.0);
    const auto point = shown.find('.');
    const double displayStep = point == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(shown.size() - point - 1));
    // The coarser of the two wins: a display step of 0.01 with 0.02 kN per code gives 0.02.
    return std::max(displayStep, z.forceScale);
}

// The indicated force now, as the display shows it.
double indicatedNow(const Station& station) {
    const double step = resolutionOf(station);
    // The value is rounded to the resolution so that a recorded indication equals the shown one: a
    // step of 0.01 and a force of 12.3456 give 12.35.
    return std::round(station.state.measure.forceAvg20 / step) * step;
}

VerificationRun& run(Station& station) { return station.verification; }

// Series are numbered 0 up to 3; index 3 exists only with a decreasing series, so decreasingNow is
// true only then.
int seriesCount(const VerificationRun& r) { return r.setup.decreasingSeries ? 4 : 3; }
bool decreasingNow(const VerificationRun& r) { return r.series == 3; }

// The index in data.steps of the step the run stands at.
std::size_t stepIndex(const VerificationRun& r) {
    const std::size_t n = r.data.steps.size();
    const std::size_t k = static_cast<std::size_t>(r.step);
    // The decreasing series walks the steps from the top down: with 5 steps, r.step 0 is index 4
    // and r.step 4 is index 0.
    return decreasingNow(r) ? n - 1 - k : k;
}

std::string stepName(const VerificationRun& r) {
    const auto& step = r.data.steps[stepIndex(r)];
    return "Серия " + std::to_string(r.series + 1) + (decreasingNow(r) ? " (убывающая)" : "") + ", ступень " +
           std::to_string(r.step + 1) + " — " + formatNumber("%.1f", step.nominal) + " кН";
}

// The count is reset so that each phase's waits (settle, zero, patience) run from the moment it is
// entered.
void enter(VerificationRun& r, VerificationPhase phase, std::string message) {
    r.phase = phase;
    r.phaseMeasurements = 0;
    r.message = std::move(message);
}

// Free loading's hand control, accepted: the drive the procedure loads the press with and
// the operator drives by hand. Chosen and accepted here unless another programme is armed.
bool handControlArmed(const Station& station) {
    // All four must hold. verificationStep reads a false result in the middle of a series as
    // АВАРИЯ.
    const RunState& run = station.state.run;
    return run.testProgram == TestProgram::FreeLoading && run.freeProgram == FreeProgram::Hand && run.testRunning &&
           station.panel.btLoopF.down;
}

bool armHandControl(Station& station) {
    if (handControlArmed(station)) return true;
    const RunState& run = station.state.run;
    // A test that is already accepted or interrupted is never taken over; the operator must reset
    // it first.
    if (run.testRunning || run.seriesInterrupted) {
        refuse(station, "Поверка: сначала завершите испытание, которое принято («Сброс»)");
        return false;
    }
    // The Free tab is opened only when another programme is chosen; a refused tab switch ends the
    // attempt.
    if (run.testProgram != TestProgram::FreeLoading && !selectModeTab(station, ModeTab::Free)) {
        refuse(station, "Поверка: не удалось открыть вкладку «Произвольно»");
        return false;
    }
    press(station, &Panel::btFREEhand, btFREEhandClick);
    // The panels follow the programme button as the display tick would show them (the
    // return state holds the press, so the tick's switch applies).
    if (!station.panel.btBack.down) press(station, &Panel::btBack, btBackClick);
    switchFreeProgrammePanels(station);
    // Order matters: the hand programme, the return state, the panels following it, "new", and
    // then the loop button that accepts it.
    press(station, &Panel::btFREEnew, btFREEnewClick);
    if (!station.panel.btLoopF.down) press(station, &Panel::btLoopF, btLoopFClick);
    // Any of the presses above may be refused by its own handler, so the result is checked again
    // rather than assumed.
    if (!handControlArmed(station)) {
        refuse(station, "Поверка: ручное управление не принято");
        return false;
    }
    return true;
}

// Loads toward the step's force at the run's rate, up or down.
void driveToStep(Station& station) {
    VerificationRun& r = run(station);
    const double target = r.data.steps[stepIndex(r)].nominal;
    // The direction comes from the present force, so a decreasing series, or a step overshot,
    // drives down.
    const bool up = station.state.measure.forceAvg20 < target;
    DriveState& drive = station.state.drive;
    Panel& p = station.panel;
    drive.handSpeed = r.rate;
    drive.directionUp = up;
    p.btUp.down = up;
    p.btDown.down = !up;
    // The set point is shown with its sign: a rate of 2 loading down shows "-2.00".
    showDriveSetPoint(drive, p, formatNumber("%5.2f", up ? r.rate : -r.rate));
    // The new direction and speed go out with the next exchange.
    station.state.link.pendingDriveCommand = true;
    // From here on, any Return is the operator's and interrupts the series.
    r.ownReturn = false;
    press(station, &Panel::btPlay, btPlayClick);
    enter(r, VerificationPhase::Loading, stepName(r) + ": пресс нагружается");
}

void awaitReading(Station& station) {
    VerificationRun& r = run(station);
    // With constant indicated force the press holds the step and the reference is typed in. With
    // constant true force the operator loads the press by the reference and only the indication is
    // recorded.
    if (r.setup.method == Method::ConstantIndicated) {
        enter(r, VerificationPhase::Reading, stepName(r) + ": введите показание эталона, кН");
    } else {
        enter(r, VerificationPhase::Reading,
              stepName(r) + ": нагрузите пресс до этой силы по эталону и нажмите «Записать»");
    }
}

void beginStep(Station& station) {
    // Only the constant indicated method drives the press itself; with the other method the step
    // starts straight in Reading.
    if (run(station).setup.method == Method::ConstantIndicated) {
        driveToStep(station);
    } else {
        awaitReading(station);
    }
}

void returnPress(Station& station) {
    VerificationRun& r = run(station);
    // Marks the coming Back as the procedure's own, so verificationStep does not take it as an
    // interruption.
    r.ownReturn = true;
    press(station, &Panel::btBack, btBackClick);
    enter(r, VerificationPhase::Returning, "Серия " + std::to_string(r.series + 1) + ": пресс возвращается, нуль");
}

// The step's reading is taken: on to the next step, or the series ends.
void stepTaken(Station& station) {
    VerificationRun& r = run(station);
    ++r.step;
    // Steps remain in this series: the next one begins at once.
    if (r.step < static_cast<int>(r.data.steps.size())) {
        beginStep(station);
        return;
    }
    // With constant true force the operator brought the load on, and the series waits in
    // AwaitReturn for the operator's own Return.
    if (r.setup.method == Method::ConstantIndicated) {
        returnPress(station);
    } else {
        enter(r, VerificationPhase::AwaitReturn,
              "Серия " + std::to_string(r.series + 1) + " снята: снимите нагрузку («в Исходное»), затем нуль");
    }
}

void zeroTaken(Station& station) {
    VerificationRun& r = run(station);
    // The zero is the displayed indication after the return, rounded as the display rounds it.
    r.data.zeros.push_back(indicatedNow(station));
    r.ownReturn = false;
    ++r.series;
    r.step = 0;
    // Series are counted up to seriesCount, 3 or 4; the last zero completes the run.
    if (r.series < seriesCount(r)) {
        beginStep(station);
        return;
    }
    // In training the simulated dynamometer is unloaded, and the class is computed only for the
    // closing message.
    station.model.loadDynamometer(false);
    const auto figures = verification::computeFigures(r.data);
    enter(r, VerificationPhase::Complete, "Поверка завершена: класс " + verification::className(figures.overall));
}

void record(Station& station, Reading reading) {
    VerificationRun& r = run(station);
    auto& step = r.data.steps[stepIndex(r)];
    // A decreasing series holds one reading per step, so a repeated one overwrites it.
    if (decreasingNow(r)) {
        step.decreasing = reading;
    } else {
        // A resumed series takes the step again: its reading replaces the one of this series.
        const std::size_t series = static_cast<std::size_t>(r.series);
        // For example, series 1 resumed at a step that already has readings from series 0 and 1:
        // the list is cut to 1 and the new reading makes it 2 again.
        if (step.increasing.size() > series) step.increasing.resize(series);
        step.increasing.push_back(reading);
    }
    stepTaken(station);
}

// Only the phases in which the press is at a step or going to one; AwaitReturn and Returning are
// handled on their own by the callers.
bool interruptible(VerificationPhase phase) {
    return phase == VerificationPhase::Loading || phase == VerificationPhase::Settling ||
           phase == VerificationPhase::Reading;
}

// The message keeps the step's name, because a resume begins at this same step.
void interrupted(Station& station, const char* why) {
    VerificationRun& r = run(station);
    enter(r, VerificationPhase::Interrupted,
          std::string(why) + ": поверка прервана на шаге «" + stepName(r) + "»; «Продолжить» — с этой ступени");
}

}  // namespace

std::optional<VerificationSetup> readVerificationSetup(Station& station, const VerificationInput& input, int zone,
                                                       verification::Method method, bool decreasingSeries) {
    namespace f = verification_fields;
    VerificationSetup setup;
    // Any zone other than 2 is taken as zone 1.
    setup.zone = zone == 2 ? 2 : 1;
    setup.method = method;
    setup.decreasingSeries = decreasingSeries;
    setup.stepPercents.clear();

    std::string steps = input.steps;
    // Semicolons and spaces both separate steps; runs of blanks give empty words, which are
    // skipped.
    std::replace(steps.begin(), steps.end(), ';', ' ');
    std::size_t pos = 0;
    while (pos < steps.size()) {
        const std::size_t end = steps.find(' ', pos);
        const std::string word = steps.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? steps.size() : end + 1;
        if (word.empty()) continue;
        const auto value = parseDecimal(word);
        if (!value) {
            refuse(station, fieldMessage(f::kSteps, "«" + word + "» — не число"));
            return std::nullopt;
        }
        if (*value < kLowestStepPercent || *value > 100) {
            refuse(station, fieldMessage(f::kSteps, "ступень " + word + " % вне пределов 20…100 %"));
            return std::nullopt;
        }
        // Steps must rise strictly: "20 40 40" is refused at the second 40.
        if (!setup.stepPercents.empty() && *value <= setup.stepPercents.back()) {
            refuse(station, fieldMessage(f::kSteps, "ступени должны идти по возрастанию"));
            return std::nullopt;
        }
        setup.stepPercents.push_back(*value);
    }
    // The count is checked only after all words are read, so a wrong word is reported before a
    // wrong count.
    if (setup.stepPercents.size() < kLeastSteps) {
        refuse(station, fieldMessage(f::kSteps, "нужно не меньше пяти ступеней (через пробел)"));
        return std::nullopt;
    }
    if (setup.stepPercents.size() > kMostSteps) {
        refuse(station, fieldMessage(f::kSteps, "не больше двенадцати ступеней (протокол — одна страница)"));
        return std::nullopt;
    }

    setup.dynamometerName = trimmed(input.dynamometerName);
    setup.dynamometerNumber = trimmed(input.dynamometerNumber);
    setup.certificateUntil = trimmed(input.certificateUntil);
    if (setup.dynamometerName.empty() || setup.dynamometerName.size() > 60) {
        refuse(station, fieldMessage(f::kName, "введите название (до 60 знаков)"));
        return std::nullopt;
    }
    if (setup.dynamometerNumber.empty() || setup.dynamometerNumber.size() > 30) {
        refuse(station, fieldMessage(f::kNumber, "введите номер (до 30 знаков)"));
        return std::nullopt;
    }
    const auto until = parseDate(setup.certificateUntil);
    if (!until) {
        refuse(station, fieldMessage(f::kCertificate, "дата в виде ДД.ММ.ГГГГ"));
        return std::nullopt;
    }
    const DateTime today = station.platform.now();
    // The certificate holds through its own date: a date equal to today passes.
    if (*until < static_cast<long>(today.year) * 10000 + today.month * 100 + today.day) {
        refuse(station, fieldMessage(f::kCertificate, "срок свидетельства истёк: эталон не годится для поверки"));
        return std::nullopt;
    }
    return setup;
}

bool verificationStart(Station& station, const VerificationSetup& setup) {
    const double full = fullScaleOf(station, setup.zone);
    // A zone with a scale of zero or less has no steps to build.
    if (!(full > 0)) {
        refuse(station, "Поверка: шкала зоны не задана");
        return false;
    }
    // The zone is switched by its menu click, and checked again because the click does not change
    // the zone while a test is accepted.
    if (station.state.zone.loadZone != setup.zone) {
        setup.zone == 2 ? press(station, &Panel::mnZ2, mnZ2Click) : press(station, &Panel::mnZ1, mnZ1Click);
        if (station.state.zone.loadZone != setup.zone) {
            refuse(station, "Поверка: зону нельзя сменить, пока принято испытание");
            return false;
        }
    }
    // Hand control is armed before the run is built, so a refusal leaves the previous run as it
    // was.
    if (!armHandControl(station)) return false;

    VerificationRun r;
    r.setup = setup;
    r.data.method = setup.method;
    r.data.fullScale = full;
    r.data.resolution = resolutionOf(station);
    for (double percent : setup.stepPercents) {
        verification::StepReadings step;
        // For example, a 100 kN scale at 20 % gives a step of 20 kN.
        step.nominal = full * percent / 100.0;
        r.data.steps.push_back(step);
    }
    // Full scale in 50 s: each 20 % step in 10 s; within the hand drive's limit of a tenth
    // of the scale per second.
    r.rate = std::max(full / 50.0, 0.1);
    // The new run replaces any earlier one, with all its readings and zeros.
    station.verification = r;
    if (station.state.link.trainingMode) station.model.loadDynamometer(true);
    beginStep(station);
    // Read after beginStep, so that a Back already down when the step begins is not seen as a new
    // press.
    station.verification.backWasDown = station.panel.btBack.down;
    return true;
}

bool verificationReading(Station& station, std::string_view text) {
    VerificationRun& r = run(station);
    // Typed readings are taken only while a step waits in Reading under the constant indicated
    // method.
    if (r.phase != VerificationPhase::Reading || r.setup.method != Method::ConstantIndicated) {
        refuse(station, "Поверка: сейчас показание эталона не ожидается");
        return false;
    }
    const auto value = parseDecimal(text);
    if (!value) {
        refuse(station, fieldMessage(verification_fields::kReading, "«" + std::string(text) + "» — не число"));
        return false;
    }
    const double indicated = indicatedNow(station);
    // With the press showing 40.00 kN, readings from 36.000 to 44.000 kN are taken.
    const double low = indicated * (1.0 - kReadingTolerance);
    const double high = indicated * (1.0 + kReadingTolerance);
    // Zero and negative readings are refused even when the indication is zero, where the band
    // would admit zero.
    if (!(*value > 0) || *value < low || *value > high) {
        refuse(station, fieldMessage(verification_fields::kReading,
                                     formatNumber("%.3f", *value) + " кН вне пределов " + formatNumber("%.3f", low) +
                                         "…" + formatNumber("%.3f", high) + " кН (±10 % от показания пресса)"));
        return false;
    }
    // The typed reference is the true force and the displayed force is the indication; record then
    // moves the run on.
    record(station, Reading{*value, indicated});
    return true;
}

bool verificationRecordIndicated(Station& station) {
    VerificationRun& r = run(station);
    if (r.phase != VerificationPhase::Reading || r.setup.method != Method::ConstantTrue) {
        refuse(station, "Поверка: сейчас показание не записывается");
        return false;
    }
    const double nominal = r.data.steps[stepIndex(r)].nominal;
    // With constant true force, the step's nominal is the true force, since the operator loaded
    // the press to it by the reference.
    record(station, Reading{nominal, indicatedNow(station)});
    return true;
}

double simulatedReference(const Station& station) {
    // The training model's true force in codes, converted to kN with the zone's kN per code.
    return station.model.trueForceCodes() * station.state.zone.forceScale;
}

void verificationInterrupt(Station& station) {
    VerificationRun& r = run(station);
    // Phases that are not active (Idle, Interrupted, Complete) are left as they are.
    if (!interruptible(r.phase) && r.phase != VerificationPhase::AwaitReturn && r.phase != VerificationPhase::Returning) {
        return;
    }
    // The Back pressed here is marked as the procedure's own, so it is not counted a second time
    // as an interruption.
    r.ownReturn = true;
    press(station, &Panel::btBack, btBackClick);
    // Once every reading of the series is taken, the return is its own and its zero follows;
    // nothing is lost.
    if (r.phase == VerificationPhase::AwaitReturn || r.phase == VerificationPhase::Returning) {
        // The series' readings are all taken: the return is the series' own, its zero follows.
        enter(r, VerificationPhase::Returning, "Серия " + std::to_string(r.series + 1) + ": пресс возвращается, нуль");
        return;
    }
    interrupted(station, "«Прервать»");
}

bool verificationResume(Station& station) {
    VerificationRun& r = run(station);
    if (r.phase != VerificationPhase::Interrupted) return false;
    // Hand control is armed again, since АВАРИЯ or another programme may have disarmed it.
    if (!armHandControl(station)) return false;
    if (station.state.link.trainingMode) station.model.loadDynamometer(true);
    // A decreasing series must come down from its top: it is taken again from there.
    if (decreasingNow(r)) r.step = 0;
    beginStep(station);
    // As at start, a Back already down when the step begins counts for nothing.
    r.backWasDown = station.panel.btBack.down;
    return true;
}

void verificationAbandon(Station& station) {
    station.model.loadDynamometer(false);
    VerificationRun& r = run(station);
    // A press the procedure itself loaded is not left under load without it.
    if (interruptible(r.phase) && r.setup.method == Method::ConstantIndicated && !station.panel.btBack.down) {
        r.ownReturn = true;
        press(station, &Panel::btBack, btBackClick);
    }
    // Any active phase ends as Interrupted; Idle, Complete and Interrupted runs keep their phase.
    if (interruptible(r.phase) || r.phase == VerificationPhase::AwaitReturn || r.phase == VerificationPhase::Returning) {
        enter(r, VerificationPhase::Interrupted, "Поверка прервана");
    }
}

bool verificationUnderWay(const Station& station) {
    const VerificationPhase phase = station.verification.phase;
    // An interrupted run still counts as under way.
    return phase != VerificationPhase::Idle && phase != VerificationPhase::Complete;
}

verification::Figures verificationFigures(const Station& station) {
    return verification::computeFigures(station.verification.data);
}

void verificationStep(Station& station) {
    VerificationRun& r = run(station);
    // No phase counting happens while the run is idle, complete or interrupted.
    if (r.phase == VerificationPhase::Idle || r.phase == VerificationPhase::Complete ||
        r.phase == VerificationPhase::Interrupted) {
        return;
    }
    ++r.phaseMeasurements;
    const Panel& p = station.panel;
    // The operator's Return (pressed since the last step) or АВАРИЯ (which disarms hand
    // control) in the middle of a series. A press already at rest when a step begins is no
    // interruption.
    const bool backPressed = p.btBack.down && !r.backWasDown;
    r.backWasDown = p.btBack.down;
    // A Return the procedure made itself (ownReturn) does not interrupt; losing hand control
    // always does.
    if (interruptible(r.phase) && ((backPressed && !r.ownReturn) || !handControlArmed(station))) {
        // handControlArmed is asked again to name the cause: while it still holds, the cause was
        // the Return.
        interrupted(station, handControlArmed(station) ? "«в Исходное»" : "АВАРИЯ");
        return;
    }
    const double force = station.state.measure.forceAvg20;
    switch (r.phase) {
        case VerificationPhase::Loading: {
            const double target = r.data.steps[stepIndex(r)].nominal;
            // With a 100 kN scale the rate is 2 kN/s and the lead is 0.8 kN, so loading up to 40
            // kN stops at 39.2 kN and the press coasts the rest of the way.
            const double lead = kReachSeconds * r.rate;
            const bool up = p.btUp.down;
            if ((up && force >= target - lead) || (!up && force <= target + lead)) {
                press(station, &Panel::btStop, btStopClick);
                enter(r, VerificationPhase::Settling, stepName(r) + ": выдержка");
            } else if (r.phaseMeasurements > kLoadingPatienceMeasurements) {
                // The step's force is not reached (a stop level, a press that cannot load):
                // the press returns and the run waits at the step.
                r.ownReturn = true;
                press(station, &Panel::btBack, btBackClick);
                interrupted(station, "Сила ступени не достигнута за 3.5 мин");
            }
            break;
        }
        case VerificationPhase::Settling:
            // After 40 measurements at the step the reading is asked for.
            if (r.phaseMeasurements >= kSettleMeasurements) awaitReading(station);
            break;
        case VerificationPhase::AwaitReturn:
            // Any press of Back counts here, the operator's included, since the series' readings
            // are all taken.
            if (p.btBack.down) {
                r.ownReturn = true;
                enter(r, VerificationPhase::Returning,
                      "Серия " + std::to_string(r.series + 1) + ": пресс возвращается, нуль");
            }
            break;
        case VerificationPhase::Returning: {
            // With a 100 kN scale the force counts as off below 2 kN. The zero is read after 60
            // measurements in Returning once the force is off, or after 600 in any case, both
            // counted from the phase's start.
            const bool off = force < kForceOffFraction * r.data.fullScale;
            if ((off && r.phaseMeasurements >= kZeroMeasurements) || r.phaseMeasurements >= kZeroPatienceMeasurements) {
                zeroTaken(station);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace station
