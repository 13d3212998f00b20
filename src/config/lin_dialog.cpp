#include "config/lin_dialog.h"

#include <string>

#include "config/settings_file.h"
#include "core/field_reading.h"
#include "core/number_text.h"

namespace station {

namespace {

// Where one zone lives in the settings and in the dialog.
struct Zone {
    std::int16_t Settings::*scale;
    std::array<std::int16_t Settings::*, 3> corrections;
    bool Settings::*enabled;
    Control LinPanel::*step;
    Control LinPanel::*box;
    Control LinPanel::*group;
    std::array<Control LinPanel::*, 3> fields;
    std::array<const char*, 3> fieldNames;
    const char* recommendation;
};

const std::array<Zone, 2> kZones = {{
    {&Settings::forceScale,
     {&Settings::flin10, &Settings::flin50, &Settings::flin100},
     &Settings::forceLinEnable,
     &LinPanel::lbStep,
     &LinPanel::cbLinEn,
     &LinPanel::gbLin,
     {&LinPanel::edE1, &LinPanel::edE2, &LinPanel::edE3},
     {"edE1", "edE2", "edE3"},
     "Рекомендация: вместо нулевой ошибки введите малую величину ( от 1 до 5 ). "},
    {&Settings::z2ForceScale,
     {&Settings::z2Flin10, &Settings::z2Flin50, &Settings::z2Flin100},
     &Settings::z2ForceLinEnable,
     &LinPanel::lbStep2,
     &LinPanel::cbLinEn2,
     &LinPanel::gbLin2,
     {&LinPanel::ed2E1, &LinPanel::ed2E2, &LinPanel::ed2E3},
     {"ed2E1", "ed2E2", "ed2E3"},
     "Рекомендация: вместо нулевой ошибки введите малую величину ( от 1 до 3 ). "},
}};

constexpr std::array<const char*, 3> kTooLarge = {
    "Ошибка: значение ошибки в точке 10% больше допустимой ! ",
    "Ошибка: значение ошибки в точке 50% больше допустимой ! ",
    "Ошибка: значение ошибки в точке 100% больше допустимой ! ",
};
// The zones and the fields as the dialog names them.
constexpr std::array<const char*, 2> kZoneTitles = {"Зона 1", "Зона 2 ( малая )"};
constexpr std::array<const char*, 3> kPointCaptions = {
    "Ошибка в точке 10%, Ньютонов",
    "Ошибка в точке 50%, Ньютонов",
    "Ошибка в точке 100%, Ньютонов",
};
constexpr std::array<const char*, 3> kZero = {
    "Ошибка: значение в точке 10% равно нулю! ",
    "Ошибка: значение в точке 50% равно нулю! ",
    "Ошибка: значение в точке 100% равно нулю! ",
};

// The zone whose error field has this name, and the field's point (0, 1, 2).
std::optional<std::pair<int, int>> errorField(std::string_view name) {
    for (int z = 0; z < 2; ++z) {
        for (int i = 0; i < 3; ++i) {
            if (name == kZones[static_cast<std::size_t>(z)].fieldNames[static_cast<std::size_t>(i)]) {
                return std::pair{z, i};
            }
        }
    }
    return std::nullopt;
}

// What one code of the zone's force channel is in newtons: the corrections are whole codes,
// so a typed error comes back as the nearest multiple of it.
std::string stepText(const ForceErrorUnits& units) {
    return "Шаг канала: " + formatNumber("%.2f", static_cast<double>(units.newtonsPerCode())) +
           " Н (ошибка хранится кратной шагу)";
}

void warn(Platform& platform, const char* text) {
    platform.errorBeep();
    platform.warningBox(text);
}

}  // namespace

LinearizerDialog::LinearizerDialog(Station& station) : station_(station) {
    const Settings& s = station.settings;
    for (std::size_t z = 0; z < kZones.size(); ++z) {
        const Zone& zone = kZones[z];
        const ForceErrorUnits units(s.*(zone.scale));
        for (std::size_t i = 0; i < 3; ++i) {
            const std::int16_t code = s.*(zone.corrections[i]);
            opened_[z].codes[i] = code;
            opened_[z].shown[i] = units.shownError(code);
            (panel.*(zone.fields[i])).text = std::to_string(opened_[z].shown[i]);
        }
        (panel.*(zone.step)).text = stepText(units);
        (panel.*(zone.box)).down = s.*(zone.enabled);
        showSwitch(static_cast<int>(z) + 1);
    }
}

void LinearizerDialog::showSwitch(int zoneNumber) {
    const Zone& zone = kZones[static_cast<std::size_t>(zoneNumber - 1)];
    const bool on = (panel.*(zone.box)).down;
    (panel.*(zone.group)).enabled = on;
    for (Control LinPanel::*field : zone.fields) {
        (panel.*field).colour = on ? Colour::White : Colour::Silver;
    }
}

void LinearizerDialog::forEachControl(const ControlVisitor& visit) {
#define STATION_LIN_VISIT(name) visit(#name, panel.name);
    STATION_LIN_CONTROLS(STATION_LIN_VISIT)
#undef STATION_LIN_VISIT
}

bool LinearizerDialog::perform(std::string_view name) {
    if (name == "btLinOK") {
        btLinOKClick();
    } else if (name == "btLinCancel") {
        btLinCancelClick();
    } else if (name == "cbLinEn") {
        cbLinEnClick(1);
    } else if (name == "cbLinEn2") {
        cbLinEnClick(2);
    } else {
        return false;
    }
    return true;
}

std::optional<char32_t> LinearizerDialog::keyPress(std::string_view name, Control& field, char32_t typed) {
    const auto which = errorField(name);
    if (!which) return typed;
    // Each zone's fields take as many digits as its own full scale needs.
    const ForceErrorUnits units(station_.settings.*(kZones[static_cast<std::size_t>(which->first)].scale));
    return filterErrorKeystroke(field.text, typed, units.digitLimit());
}

std::optional<int> LinearizerDialog::maxLength(std::string_view name) const {
    if (errorField(name)) return kMaxFieldLength;
    return std::nullopt;
}

void LinearizerDialog::cbLinEnClick(int zone) {
    Control& box = panel.*(kZones[static_cast<std::size_t>(zone - 1)].box);
    box.down = !box.down;
    showSwitch(zone);
}

LinearizerDialog::Checked LinearizerDialog::checkZone(int zoneNumber, std::vector<std::string>& problems,
                                                      std::string& firstFault) const {
    const std::size_t z = static_cast<std::size_t>(zoneNumber - 1);
    const Zone& zone = kZones[z];
    const ForceErrorUnits units(station_.settings.*(zone.scale));
    const bool on = (panel.*(zone.box)).down;
    const std::array<long, 3> limits = {units.limit10(), units.limit50(), units.limit100()};

    Checked checked;
    checked.enabled = on;
    bool zero = false;
    const auto fault = [&](std::size_t i, std::string problem) {
        problems.push_back(std::move(problem));
        if (firstFault.empty()) firstFault = zone.fieldNames[i];
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const Control& field = panel.*(zone.fields[i]);
        const std::optional<long> error = parseWholeNumber(field.text);
        const bool inRange = error && *error <= limits[i] && *error >= -limits[i];
        // Newtons are coarser than codes on a small press and finer on a large one, so a
        // shown error converted back can land on another code: a field still showing what
        // it showed at opening keeps the code it showed.
        checked.codes[i] = opened_[z].codes[i];
        if (inRange && *error != opened_[z].shown[i]) checked.codes[i] = units.storedCorrection(*error);
        if (!on) continue;  // a zone switched off blocks nothing; what does not fit stays as stored
        if (!error) {
            fault(i, notAWholeNumberMessage(kPointCaptions[i], field.text));
        } else if (!inRange) {
            fault(i, std::string(kTooLarge[i]) + "(введено " + std::to_string(*error) + " Н, допустимо от " +
                         std::to_string(-limits[i]) + " до " + std::to_string(limits[i]) + " Н)");
        } else if (*error == 0) {
            fault(i, kZero[i]);
            zero = true;
        }
    }
    if (zero) problems.push_back(zone.recommendation);
    return checked;
}

void LinearizerDialog::btLinOKClick() {
    // Both zones pass, or nothing changes: a Zone 1 stored before a Zone 2 failure would
    // be in force without the operator having accepted it.
    std::string message;
    std::string firstFault;
    std::array<Checked, 2> checked;
    for (int zone = 1; zone <= 2; ++zone) {
        std::vector<std::string> problems;
        checked[static_cast<std::size_t>(zone - 1)] = checkZone(zone, problems, firstFault);
        if (problems.empty()) continue;
        if (!message.empty()) message += "\n";
        message += std::string(kZoneTitles[static_cast<std::size_t>(zone - 1)]) + ":";
        for (const std::string& problem : problems) message += "\n" + problem;
    }
    if (!message.empty()) {
        warn(station_.platform, message.c_str());
        focus(firstFault);
        return;
    }

    Settings& s = station_.settings;
    for (std::size_t z = 0; z < kZones.size(); ++z) {
        for (std::size_t i = 0; i < 3; ++i) {
            s.*(kZones[z].corrections[i]) = checked[z].codes[i];
        }
        s.*(kZones[z].enabled) = checked[z].enabled;
    }
    const SaveResult saved = SettingsFile(station_.platform.programFolder()).save(s, station_.heldSettingsLines);
    if (!saved.ok) {
        // The corrections are in force; the save at close tries the file again.
        station_.platform.errorBeep();
        station_.platform.warningBox(saved.message);
    }
    close(Result::Ok);
}

void LinearizerDialog::btLinCancelClick() { close(Result::Cancel); }

}  // namespace station
