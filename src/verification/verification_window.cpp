/*
 * Drives the verification window. Its controls are plain fields of panel: perform() maps a
 * control's name to a handler and then calls refresh(), which recomputes every enable flag and
 * text from station.verification. The stepping itself goes through the procedure functions. The
 * window keeps only proposal_, the last proposed linearizer corrections, and closed_. Corrections
 * can be proposed only after a complete run, and stored only when the proposal is within the
 * linearizer limits and the operator confirms. In training mode the model's force-sensor error can
 * be set and a reference reading simulated.
 */
#include "verification/verification_window.h"

#include <cctype>
#include <cmath>
#include <string>

#include "core/number_text.h"
#include "verification/procedure.h"
#include "verification/protocol.h"
#include "measure/control_press.h"
#include "measure/drive_commands.h"

namespace station {

namespace {

// The bound holds in both directions for the model's error fields, matching the "−5 to 5" message.
constexpr double kLargestModelErrorPercent = 5.0;

// A plain-text counterpart of the protocol's tables for the window's memo. The figures block is
// omitted while no step has figures, and the zeros line is omitted until a zero has been read.
std::string readingsTable(const VerificationRun& run) {
    std::string out = "Ступень, кН | эталон / показание по сериям, кН\n";
    for (const auto& step : run.data.steps) {
        out += formatNumber("%9.2f   |", step.nominal);
        for (const auto& r : step.increasing) {
            out += formatNumber(" %.3f", r.trueForce) + "/" + formatNumber("%.3f", r.indicated);
        }
        if (step.decreasing) {
            out += "  убыв. " + formatNumber("%.3f", step.decreasing->trueForce) + "/" +
                   formatNumber("%.3f", step.decreasing->indicated);
        }
        out += "\n";
    }
    // Computed again on every refresh from the readings so far.
    const verification::Figures figures = verification::computeFigures(run.data);
    if (!figures.steps.empty()) {
        out += "\n    F, кН     q, %    b, %    v, %    a, %\n";
        for (const auto& f : figures.steps) {
            out += formatNumber("%9.3f", f.meanTrue) + formatNumber(" %7.2f", f.q) + formatNumber(" %7.2f", f.b) +
                   (f.v ? formatNumber(" %7.2f", *f.v) : std::string("       —")) + formatNumber(" %7.2f", f.a) + "\n";
        }
    }
    if (!run.data.zeros.empty()) {
        out += "\nНуль после серий, кН:";
        for (double z : run.data.zeros) out += formatNumber(" %.3f", z);
        if (figures.f0) out += "  (f0 = " + formatNumber("%.3f", *figures.f0) + " %)";
        out += "\n";
    }
    return out;
}

// The overall class, followed by each better class with the force from which it applies.
std::string classText(const verification::Figures& f) {
    std::string text = "Класс: " + verification::className(f.overall);
    for (const auto& better : f.better) {
        text += "; класс " + verification::className(better.cls) + " — от " + formatNumber("%.1f", better.fromForce) +
                " кН";
    }
    return text;
}

// Lists the three linearizer points in the order of kPoints, then compares q before and after the
// corrections pairwise, up to the shorter of the two step lists.
std::string proposalText(const ProposedCorrections& p) {
    static constexpr const char* kPoints[3] = {"10 %", "50 %", "100 %"};
    std::string out = "Поправки линеаризатора, зона " + std::to_string(p.zone) + ", Н (допустимо ±):\n";
    for (std::size_t i = 0; i < 3; ++i) {
        out += std::string("  в точке ") + kPoints[i] + ": " + std::to_string(p.newtons[i]) + "  (±" +
               std::to_string(p.limits[i]) + ")\n";
    }
    // When this warning shows, refresh keeps btVerStore disabled, because withinLimits is false.
    if (!p.withinLimits) out += "Поправка выходит за пределы линеаризатора: записать нельзя.\n";
    out += "Погрешность q, % — сейчас → с поправками:\n";
    for (std::size_t i = 0; i < p.before.steps.size() && i < p.after.steps.size(); ++i) {
        out += formatNumber("  %8.2f кН: ", p.before.steps[i].meanTrue) + formatNumber("%6.2f", p.before.steps[i].q) +
               " → " + formatNumber("%6.2f", p.after.steps[i].q) + "\n";
    }
    out += classText(p.before) + "  →  с поправками " + classText(p.after);
    return out;
}

// Accepts a comma as the decimal point. The text must hold only digits, spaces and at most one
// point, with a sign allowed only as the first non-space character. "-1,5" becomes "-1.5" and is
// accepted; "1.2.3" fails the points check; empty or all-space text fails because start is npos;
// "6" fails the range check.
std::optional<double> percentField(Station& station, const Control& field, std::string_view caption) {
    std::string text = field.text;
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    const std::size_t start = text.find_first_not_of(' ');
    bool number = start != std::string::npos;
    std::size_t points = 0;
    for (std::size_t i = number ? start : 0; number && i < text.size(); ++i) {
        const char c = text[i];
        const bool sign = (c == '-' || c == '+') && i == start;
        if (c == '.') ++points;
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || sign || c == ' ')) number = false;
    }
    // Parsed even when the text was rejected; the value is used only when every check passes.
    const double value = readLenientDecimal(text);
    if (!number || points > 1 || std::fabs(value) > kLargestModelErrorPercent) {
        station.platform.errorBeep();
        station.platform.warningBox("Поле «" + std::string(caption) + "»: число от −5 до 5");
        return std::nullopt;
    }
    return value;
}

}  // namespace

// The zone is preselected from the current load zone. The dynamometer fields carry over from the
// last run's set-up, while the steps are always reset to the defaults. The model's error fractions
// are shown as percentages: 0.012 becomes "1.20".
VerificationWindow::VerificationWindow(Station& station) : station_(station) {
    panel.cbVerZone.items = {"Зона 1", "Зона 2 ( малая )"};
    panel.cbVerZone.itemIndex = station.state.zone.loadZone == 2 ? 1 : 0;
    panel.cbVerMethod.items = {"постоянной показываемой силы", "постоянной действительной силы"};
    panel.cbVerMethod.itemIndex = 0;
    const VerificationInput defaults;
    panel.edVerSteps.text = defaults.steps;
    const VerificationRun& run = station.verification;
    panel.edVerDynName.text = run.setup.dynamometerName;
    panel.edVerDynNumber.text = run.setup.dynamometerNumber;
    panel.edVerCertificate.text = run.setup.certificateUntil;
    const ForceSensorError& e = station.model.forceSensorError();
    panel.edVerModelScale.text = formatNumber("%.2f", e.scaleError * 100.0);
    panel.edVerModelNonLin.text = formatNumber("%.2f", e.nonLinearity * 100.0);
    panel.memoVerCorrections.text = "";
    refresh();
}

void VerificationWindow::forEachControl(const ControlVisitor& visit) {
// Each name in STATION_VERIFICATION_CONTROLS is visited with its name as a string and the matching
// panel member.
#define STATION_VERIFICATION_VISIT(name) visit(#name, panel.name);
    STATION_VERIFICATION_CONTROLS(STATION_VERIFICATION_VISIT)
#undef STATION_VERIFICATION_VISIT
}

// Unknown names return false without a refresh; every known name, combo changes included, is
// followed by a refresh.
bool VerificationWindow::perform(std::string_view name) {
    if (name == "btVerStart") {
        btVerStartClick();
    } else if (name == "btVerReading") {
        btVerReadingClick();
    } else if (name == "btVerSimulate") {
        btVerSimulateClick();
    } else if (name == "btVerRecord") {
        verificationRecordIndicated(station_);
    } else if (name == "btVerInterrupt") {
        verificationInterrupt(station_);
    } else if (name == "btVerResume") {
        verificationResume(station_);
    } else if (name == "btVerStop") {
        // The window's Стоп, Return and АВАРИЯ forward through press to the main panel's buttons
        // and handlers.
        press(station_, &Panel::btStop, btStopClick);
    } else if (name == "btVerBack") {
        press(station_, &Panel::btBack, btBackClick);
    } else if (name == "btVerEM") {
        press(station_, &Panel::btEM, emergency);
    } else if (name == "btVerModelApply") {
        btVerModelApplyClick();
    } else if (name == "btVerPropose") {
        btVerProposeClick();
    } else if (name == "btVerStore") {
        btVerStoreClick();
    } else if (name == "btVerProtocol") {
        btVerProtocolClick();
    } else if (name == "btVerClose") {
        btVerCloseClick();
    } else if (name == "cbVerZone" || name == "cbVerMethod") {
        // The choice is read when the verification starts.
    } else {
        return false;
    }
    refresh();
    return true;
}

// The set-up controls are locked while a run is under way. A reading is entered in the Reading
// phase, by typing for the constant indicated method or with «Записать» otherwise. Interrupt is
// available while under way and not already interrupted, and the protocol is available in any
// phase but Idle.
void VerificationWindow::refresh() {
    const VerificationRun& run = station_.verification;
    const bool underWay = verificationUnderWay(station_);
    const VerificationPhase phase = run.phase;
    const bool training = station_.state.link.trainingMode;
    const bool indicatedMethod = run.setup.method == verification::Method::ConstantIndicated;

    for (Control* c : {&panel.cbVerZone, &panel.cbVerMethod, &panel.edVerSteps, &panel.cbVerDecreasing,
                       &panel.edVerDynName, &panel.edVerDynNumber, &panel.edVerCertificate, &panel.btVerStart}) {
        c->enabled = !underWay;
    }
    panel.gbVerModel.visible = training;
    panel.btVerSimulate.visible = training;
    const bool reading = phase == VerificationPhase::Reading;
    panel.edVerReading.enabled = reading && indicatedMethod;
    panel.btVerReading.enabled = reading && indicatedMethod;
    panel.btVerSimulate.enabled = reading && indicatedMethod;
    panel.btVerRecord.enabled = reading && !indicatedMethod;
    panel.btVerInterrupt.enabled = underWay && phase != VerificationPhase::Interrupted;
    panel.btVerResume.enabled = phase == VerificationPhase::Interrupted;
    // Shows the default prompt only while the procedure has no message.
    panel.lbVerMessage.text = run.message.empty() ? "Задайте поверку и нажмите «Начать»" : run.message;
    panel.memoVerTable.text = readingsTable(run);
    const bool complete = phase == VerificationPhase::Complete;
    panel.lbVerClass.text = complete ? classText(verification::computeFigures(run.data)) : "Класс: —";
    panel.btVerPropose.enabled = complete;
    panel.btVerStore.enabled = complete && proposal_ && proposal_->withinLimits;
    panel.btVerProtocol.enabled = phase != VerificationPhase::Idle;
}

void VerificationWindow::btVerStartClick() {
    VerificationInput input;
    input.steps = panel.edVerSteps.text;
    input.dynamometerName = panel.edVerDynName.text;
    input.dynamometerNumber = panel.edVerDynNumber.text;
    input.certificateUntil = panel.edVerCertificate.text;
    // Combo index 1 selects zone 2 or ConstantTrue; any other index selects zone 1 or
    // ConstantIndicated.
    const int zone = panel.cbVerZone.itemIndex == 1 ? 2 : 1;
    const auto method = panel.cbVerMethod.itemIndex == 1 ? verification::Method::ConstantTrue
                                                         : verification::Method::ConstantIndicated;
    const auto setup = readVerificationSetup(station_, input, zone, method, panel.cbVerDecreasing.down);
    // readVerificationSetup has already beeped and named the faulty field.
    if (!setup) return;
    // The old proposal belonged to earlier readings, so it is dropped before the new run; if the
    // start is refused, verificationStart shows its own message.
    proposal_.reset();
    panel.memoVerCorrections.text.clear();
    verificationStart(station_, *setup);
}

void VerificationWindow::btVerReadingClick() {
    // The field is cleared only when the reading is accepted, so rejected text stays for
    // correction.
    if (verificationReading(station_, panel.edVerReading.text)) panel.edVerReading.text.clear();
}

void VerificationWindow::btVerSimulateClick() {
    // Only fills the field; the operator still submits it with btVerReading.
    panel.edVerReading.text = formatNumber("%.3f", simulatedReference(station_));
}

void VerificationWindow::btVerModelApplyClick() {
    // The fields are checked in order and the first failure stops; the model receives fractions,
    // so 1.5 % becomes 0.015.
    const auto scale = percentField(station_, panel.edVerModelScale, "Ошибка шкалы модели, %");
    if (!scale) return;
    const auto nonLinearity = percentField(station_, panel.edVerModelNonLin, "Нелинейность модели, %");
    if (!nonLinearity) return;
    station_.model.setForceSensorError({*scale / 100.0, *nonLinearity / 100.0});
}

void VerificationWindow::btVerProposeClick() {
    const VerificationRun& run = station_.verification;
    // An empty result means too few steps, and the memo says so.
    proposal_ = proposeCorrections(station_, run.data, run.setup.zone);
    panel.memoVerCorrections.text = proposal_ ? proposalText(*proposal_) : "Мало ступеней для поправок";
}

void VerificationWindow::btVerStoreClick() {
    if (!proposal_ || !proposal_->withinLimits) return;
    const std::string question = "Записать поправки в линеаризатор зоны " + std::to_string(proposal_->zone) + ": " +
                                 std::to_string(proposal_->newtons[0]) + ", " + std::to_string(proposal_->newtons[1]) +
                                 ", " + std::to_string(proposal_->newtons[2]) + " Н?";
    // Nothing is written unless the operator confirms; if storing fails, the proposal is kept so
    // the store can be tried again.
    if (!station_.platform.confirmBox(question)) return;
    if (storeCorrections(station_, *proposal_)) {
        panel.memoVerCorrections.text += "\nЗаписано в линеаризатор. Проведите поверку снова, чтобы проверить.";
        proposal_.reset();
    }
}

// The page is built at click time from the run as it stands.
void VerificationWindow::btVerProtocolClick() { station_.platform.showProtocol(verificationProtocolPage(station_)); }

void VerificationWindow::btVerCloseClick() {
    // Taking the model's dynamometer out before marking the window closed leaves no run under way.
    verificationAbandon(station_);
    closed_ = true;
}

}  // namespace station
