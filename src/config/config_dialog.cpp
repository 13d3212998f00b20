#include "config/config_dialog.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/settings_file.h"
#include "config/settings_keys.h"
#include "core/field_reading.h"
#include "link/port_selection.h"
#include "measure/key_filters.h"
#include "measure/drive_set_point.h"

namespace station {

namespace {

constexpr const char* kBadForceScale = "Ошибка: недопустимое значение шкалы нагрузки! ";
constexpr const char* kBadLengthScale = "Ошибка: недопустимое значение перемещения! ";
constexpr const char* kBadPort = "Ошибка: порт связи должен быть одним из списка! ";
constexpr const char* kSerialNumberCaption = "Заводской номер";

constexpr int kUserNameLength = 40;
constexpr int kMachineNameLength = 32;
constexpr int kSerialNumberLength = 16;
constexpr int kScaleLength = 4;

// A force-loop speed limit after the configuration is the Zone 1 full scale; in the
// displacement loop it is 50 mm/s.
constexpr std::int16_t kDisplacementSpeedLimit = 50;

struct ScaleField {
    const char* name;
    Control ConfigPanel::*field;
    std::int16_t Settings::*value;
    const char* message;
    const char* zone;     // the column heading
    const char* channel;  // the row caption, without its unit
    const char* unit;
};

// In the order they are checked.
constexpr ScaleField kScaleFields[] = {
    {"edFscale", &ConfigPanel::edFscale, &Settings::forceScale, kBadForceScale, "Зона 1",
     "шкала канала измерения нагрузки", "кН"},
    {"edLscale", &ConfigPanel::edLscale, &Settings::lenScale, kBadLengthScale, "Зона 1",
     "шкала канала измерения перемещения", "мм"},
    {"edFscale2", &ConfigPanel::edFscale2, &Settings::z2ForceScale, kBadForceScale, "Зона 2 ( малая )",
     "шкала канала измерения нагрузки", "кН"},
    {"edLscale2", &ConfigPanel::edLscale2, &Settings::z2LenScale, kBadLengthScale, "Зона 2 ( малая )",
     "шкала канала измерения перемещения", "мм"},
};

// The field as the dialog shows it: its zone's column, its row caption with the unit.
std::string captionOf(const ScaleField& scale) {
    return std::string(scale.zone) + ": " + scale.channel + ", " + scale.unit;
}

// The documented refusal, then the field, what was typed and the range allowed.
std::string outOfRangeMessage(const ScaleField& scale, long typed) {
    return std::string(scale.message) + "\n" + scale.zone + ", " + scale.channel + ": введено " + std::to_string(typed) +
           " " + scale.unit + ", допустимо от " + std::to_string(kMinScale) + " до " + std::to_string(kMaxScale) + " " +
           scale.unit + ".";
}

bool isScaleField(std::string_view name) {
    return std::any_of(std::begin(kScaleFields), std::end(kScaleFields),
                       [&](const ScaleField& scale) { return name == scale.name; });
}

void warn(Platform& platform, const std::string& text) {
    platform.errorBeep();
    platform.warningBox(text);
}

}  // namespace

ConfigurationDialog::ConfigurationDialog(Station& station, const std::vector<std::string>& systemPorts)
    : station_(station) {
    SettingsFile file(station.platform.programFolder());
    Settings loaded;
    const LoadOutcome outcome = file.load(loaded);
    // A file that exists but cannot be read would turn every value into its default: the
    // values in force stay (a save then reports the file).
    if (outcome == LoadOutcome::Read || outcome == LoadOutcome::Absent) {
        station.settings = loaded;
        // The lines the saves keep as the operator wrote them are those of this load; a file
        // of another version, which the start-up could not set aside, keeps all of them.
        station.heldSettingsLines = loaded.verIniFile == Settings::kCurrentVersion ? heldLines(file.replacedValues())
                                                                                  : holdEveryKey(loaded);
    }
    // The list: COM1…COM3, then the system's devices none of them stands for.
    std::vector<std::string>& ports = panel.cbLinkPort.items;
    ports.assign(kLinkPortNames.begin(), kLinkPortNames.end());
    std::vector<std::string> covered;
    for (const std::string_view com : kLinkPortNames) covered.push_back(serialDeviceName(station.settings, std::string(com)));
    for (const std::string& device : systemPorts) {
        if (std::find(covered.begin(), covered.end(), device) == covered.end() &&
            std::find(ports.begin(), ports.end(), device) == ports.end()) {
            ports.push_back(device);
        }
    }
    // A device chosen before and unplugged now stays offered, so that a save without
    // touching the list keeps it.
    const std::string& stored = station.settings.linkPort;
    if (isLinkPortName(stored) && std::find(ports.begin(), ports.end(), stored) == ports.end()) {
        ports.push_back(stored);
    }
    fill();
}

void ConfigurationDialog::fill() {
    const Settings& s = station_.settings;
    ConfigPanel& p = panel;
    p.edUserName.text = s.name;
    p.edMachineName.text = s.machine;
    p.edSerNum.text = s.serNum;
    p.edFscale.text = std::to_string(s.forceScale);
    p.edLscale.text = std::to_string(s.lenScale);
    p.edFscale2.text = std::to_string(s.z2ForceScale);
    p.edLscale2.text = std::to_string(s.z2LenScale);

    // A port name the list does not hold shows as COM1, which a save then stores.
    const std::vector<std::string>& ports = p.cbLinkPort.items;
    const auto port = std::find(ports.begin(), ports.end(), s.linkPort);
    p.cbLinkPort.itemIndex = port == ports.end() ? 0 : static_cast<int>(port - ports.begin());
    p.cbLinkPort.text = ports[static_cast<std::size_t>(p.cbLinkPort.itemIndex)];

    p.ComboBox2.itemIndex = 0;
    p.ComboBox2.text = std::string(kBaudRates[0]);
    p.ComboBox2.enabled = false;
}

void ConfigurationDialog::forEachControl(const ControlVisitor& visit) {
#define STATION_CONFIG_VISIT(name) visit(#name, panel.name);
    STATION_CONFIG_CONTROLS(STATION_CONFIG_VISIT)
#undef STATION_CONFIG_VISIT
}

bool ConfigurationDialog::perform(std::string_view name) {
    if (name == "btConfigSave") {
        btConfigSaveClick();
    } else if (name == "btConfigExit") {
        btConfigExitClick();
    } else if (name == "btLin") {
        btLinClick();
    } else if (name == "cbLinkPort") {
        cbLinkPortChange();
    } else {
        return false;
    }
    return true;
}

std::optional<char32_t> ConfigurationDialog::keyPress(std::string_view name, Control& field, char32_t typed) {
    // The scales take digits and Backspace, as the main window's numeric fields do, and no
    // second leading zero.
    if (isScaleField(name)) return filterKeystroke(KeyFilter::Digits, field.text, typed);
    return typed;
}

std::optional<int> ConfigurationDialog::maxLength(std::string_view name) const {
    if (name == "edUserName") return kUserNameLength;
    if (name == "edMachineName") return kMachineNameLength;
    if (name == "edSerNum") return kSerialNumberLength;
    if (isScaleField(name)) return kScaleLength;
    return std::nullopt;
}

void ConfigurationDialog::cbLinkPortChange() {
    Control& port = panel.cbLinkPort;
    if (port.itemIndex >= 0 && port.itemIndex < static_cast<int>(port.items.size())) {
        port.text = port.items[static_cast<std::size_t>(port.itemIndex)];
    }
}

void ConfigurationDialog::btConfigSaveClick() {
    Platform& platform = station_.platform;
    Settings& s = station_.settings;

    // Every field is read and checked before anything is stored. A field that is no
    // integer stops the check there; a scale outside its range shows its message, gets the
    // value in force back and the other fields are still checked.
    const auto serialNumber = readIntegerField(station_, panel.edSerNum, kSerialNumberCaption);
    if (!serialNumber) {
        focus("edSerNum");
        return;
    }
    std::int16_t scales[std::size(kScaleFields)] = {};
    bool passed = true;
    for (std::size_t i = 0; i < std::size(kScaleFields); ++i) {
        const ScaleField& scale = kScaleFields[i];
        Control& field = panel.*(scale.field);
        const auto value = readIntegerField(station_, field, captionOf(scale));
        if (!value) {
            focus(scale.name);
            return;
        }
        if (*value < kMinScale || *value > kMaxScale) {
            field.text = std::to_string(s.*(scale.value));
            warn(platform, outOfRangeMessage(scale, *value));
            passed = false;
            continue;
        }
        scales[i] = static_cast<std::int16_t>(*value);
    }
    const std::string& port = panel.cbLinkPort.text;
    const std::vector<std::string>& offered = panel.cbLinkPort.items;
    if (std::find(offered.begin(), offered.end(), port) == offered.end()) {
        warn(platform, kBadPort);
        passed = false;
    }
    if (!passed) {
        return;
    }

    s.name = panel.edUserName.text;
    s.machine = panel.edMachineName.text;
    s.serNum = std::to_string(*serialNumber);  // plain decimal: 007 becomes 7
    for (std::size_t i = 0; i < std::size(kScaleFields); ++i) {
        s.*(kScaleFields[i].value) = scales[i];
    }
    s.linkPort = port;
    const SaveResult saved = SettingsFile(platform.programFolder()).save(s, station_.heldSettingsLines);
    if (!saved.ok) {
        // The values stay in force; the save at close tries the file again.
        warn(platform, saved.message);
    }

    DriveState& drive = station_.state.drive;
    showDriveSetPoint(drive, station_.panel, "0");
    drive.handSpeed = 0;
    drive.handSpeedMax = station_.panel.btLoopF.down ? s.forceScale : kDisplacementSpeedLimit;
    close(Result::Ok);
}

void ConfigurationDialog::btConfigExitClick() { close(Result::Cancel); }

void ConfigurationDialog::btLinClick() { station_.platform.showLinearizerDialog(); }

}  // namespace station
