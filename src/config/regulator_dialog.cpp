/*
 * Each gain field and each inversion box is tied by a table to its byte in the RegulatorBlock, so
 * a read fills the panel from regulatorBlockIn and a write builds a block from the panel using the
 * same offsets. Every transfer is wrapped in beginTransfer and endTransfer, which set
 * transferRunning_ and disable the four buttons. perform and SpeedButton3Click consult
 * transferRunning_, so an exit during a transfer is recorded and carried out by endTransfer. Log
 * lines are appended to Memo1 and shown at once, while the transfer is still waiting.
 */
#include "config/regulator_dialog.h"

#include <string>

#include "config/regulator_transfer.h"
#include "core/field_reading.h"
#include "measure/key_filters.h"

namespace station {

namespace {

constexpr const char* kGainOutOfRange = "Ошибка: коэффициент усиления должен быть от 1 до 99 ! ";

// One gain: its field name (used to filter keys and to place the focus), its offset in the block,
// the text btDefaultClick puts back, and the caption used in messages.
struct Gain {
    const char* name;
    Control RegulatorPanel::*field;
    std::size_t byte;  // in the RegulatorBlock
    const char* byDefault;
    const char* caption;  // the field as the dialog shows it: zone, group, label
};

// In the order they are read from the fields for a write.
constexpr Gain kGains[] = {
    {"edKF0", &RegulatorPanel::edKF0, 2, "16", "Зона 1, канал измерения нагрузки: коэфф. усил. обратной связи"},
    {"edKL0", &RegulatorPanel::edKL0, 3, "25", "Зона 1, канал измерения перемещения: коэфф. усил. обратной связи"},
    {"edKZ0", &RegulatorPanel::edKZ0, 8, "30", "Зона 1, возврат в исходное положение: коэфф. усил. обратной связи"},
    {"edKF1", &RegulatorPanel::edKF1, 5, "12",
     "Зона 2 ( малая ), канал измерения нагрузки: коэфф. усил. обратной связи"},
    {"edKL1", &RegulatorPanel::edKL1, 6, "25",
     "Зона 2 ( малая ), канал измерения перемещения: коэфф. усил. обратной связи"},
    {"edKZ1", &RegulatorPanel::edKZ1, 9, "30",
     "Зона 2 ( малая ), возврат в исходное положение: коэфф. усил. обратной связи"},
};

// One inversion flag: its box and its byte in the block, where it is sent as 0 or 1.
struct Flag {
    Control RegulatorPanel::*box;
    std::size_t byte;
};

constexpr Flag kFlags[] = {
    {&RegulatorPanel::cbINVF0, 10},
    {&RegulatorPanel::cbINVL0, 11},
    {&RegulatorPanel::cbINVF1, 12},
    {&RegulatorPanel::cbINVL1, 13},
};

// SpeedButton3 is disabled as well, yet perform still handles it before it looks at
// transferRunning_.
constexpr Control RegulatorPanel::*kButtons[] = {&RegulatorPanel::SpeedButton1, &RegulatorPanel::SpeedButton2,
                                                 &RegulatorPanel::btDefault, &RegulatorPanel::SpeedButton3};

// Matches against kGains only, so the log and the boxes are never filtered as gain fields.
bool isGainField(std::string_view name) {
    for (const Gain& gain : kGains) {
        if (name == gain.name) return true;
    }
    return false;
}

}  // namespace

// No transfer starts here; open() does the first read once the window is up.
RegulatorDialog::RegulatorDialog(Station& station) : station_(station) {
    for (const Flag& flag : kFlags) {
        (panel.*(flag.box)).enabled = false;  // they show the controller's flags only
    }
    btDefaultClick();
}

void RegulatorDialog::forEachControl(const ControlVisitor& visit) {
#define STATION_REGULATOR_VISIT(name) visit(#name, panel.name);
    STATION_REGULATOR_CONTROLS(STATION_REGULATOR_VISIT)
#undef STATION_REGULATOR_VISIT
}

// SpeedButton3 comes first so that an exit during a transfer is recorded rather than swallowed
// with the other buttons.
bool RegulatorDialog::perform(std::string_view name) {
    if (name == "SpeedButton3") {
        SpeedButton3Click();
        return true;
    }
    if (transferRunning_) {
        // The buttons are disabled while a transfer waits; a click that still arrives (a
        // key, a queued event) must not start a second wait inside the first.
        return true;
    }
    if (name == "SpeedButton1") {
        SpeedButton1Click();
    } else if (name == "SpeedButton2") {
        SpeedButton2Click();
    } else if (name == "btDefault") {
        btDefaultClick();
    } else {
        return false;
    }
    return true;
}

// Returning nothing drops the key. For example, '0' into an empty field is dropped, while "1"
// followed by '0' gives "10".
std::optional<char32_t> RegulatorDialog::keyPress(std::string_view name, Control& field, char32_t typed) {
    if (!isGainField(name)) return typed;
    if (typed == kBackspace) return typed;  // it deletes, as in every field
    if (typed < U'0' || typed > U'9') return std::nullopt;
    if (typed == U'0' && field.text.empty()) return std::nullopt;
    return typed;
}

// keyPress judges each character alone, so deleting the "1" of "10" leaves "0"; this empties that
// field.
void RegulatorDialog::keyRelease(std::string_view name, Control& field) {
    if (isGainField(name) && !field.text.empty() && field.text.front() == '0') {
        field.text.clear();
    }
}

std::optional<int> RegulatorDialog::maxLength(std::string_view name) const {
    if (isGainField(name)) return kGainLength;
    return std::nullopt;
}

// The newline goes only between lines, so the log never starts with a blank line.
void RegulatorDialog::log(std::string_view line) {
    std::string& text = panel.Memo1.text;
    if (!text.empty()) text += '\n';
    text += line;
    showPanel();
}

// The panel is shown before the blocking wait, so the disabled buttons are visible while it lasts.
void RegulatorDialog::beginTransfer() {
    transferRunning_ = true;
    for (Control RegulatorPanel::*button : kButtons) (panel.*button).enabled = false;
    showPanel();
}

// A close put off by SpeedButton3Click happens only here, after the buttons are enabled again.
void RegulatorDialog::endTransfer() {
    transferRunning_ = false;
    for (Control RegulatorPanel::*button : kButtons) (panel.*button).enabled = true;
    if (closeAfterTransfer_) close(Result::Cancel);
    showPanel();
}

// Without a reply the fields and boxes keep what they showed; only the log reports the failure.
void RegulatorDialog::read() {
    beginTransfer();
    log(kReadRequestLine);
    const bool received = readRegulatorBlock(station_);
    log(received ? kReadDoneLine : kNoAnswerLine);
    log(kSeparatorLine);
    if (received) {
        const RegulatorBlock& block = station_.state.link.regulatorBlockIn;
        for (const Gain& gain : kGains) (panel.*(gain.field)).text = std::to_string(block[gain.byte]);
        for (const Flag& flag : kFlags) (panel.*(flag.box)).down = block[flag.byte] != 0;
    }
    endTransfer();
}

void RegulatorDialog::open() {
    btDefaultClick();
    // Lets the window show the defaults before the read blocks this thread.
    station_.platform.processPendingEvents();
    read();
}

void RegulatorDialog::SpeedButton1Click() { read(); }

// Every field is checked, in kGains order, before beginTransfer, so a bad field stops the write
// with nothing sent and takes the focus.
void RegulatorDialog::SpeedButton2Click() {
    RegulatorBlock block{};
    block[0] = 0x77;
    block[1] = 1;
    block[15] = 0x0A;
    for (const Gain& gain : kGains) {
        const auto value = readIntegerField(station_, panel.*(gain.field), gain.caption);
        if (!value) {
            focus(gain.name);
            return;
        }
        // A pasted "-1" would go out as 255, a 300 as 44: only what the field is for is sent.
        if (*value < kMinGain || *value > kMaxGain) {
            station_.platform.errorBeep();
            station_.platform.warningBox(std::string(kGainOutOfRange) + "\n" + gain.caption + ": введено " +
                                         std::to_string(*value) + ".");
            focus(gain.name);
            return;
        }
        // The range check above makes the cast exact: 1…99 fits in one byte.
        block[gain.byte] = static_cast<std::uint8_t>(*value);
    }
    for (const Flag& flag : kFlags) block[flag.byte] = (panel.*(flag.box)).down ? 1 : 0;

    beginTransfer();
    log(kWriteRequestLine);
    const auto ack = writeRegulatorBlock(station_, block);
    // No acknowledgement means no answer, a nonzero one a memory error, and zero that the block
    // was stored.
    if (!ack) {
        log(kNoAnswerLine);
    } else if (*ack != 0) {
        log(kMemoryErrorLine);
    } else {
        log(kWriteDoneLine);
    }
    log(kSeparatorLine);
    endTransfer();
}

// Only the panel changes; the controller keeps its parameters until a write.
void RegulatorDialog::btDefaultClick() {
    for (const Gain& gain : kGains) (panel.*(gain.field)).text = gain.byDefault;
    for (const Flag& flag : kFlags) (panel.*(flag.box)).down = false;
}

// During a transfer only the request is noted; endTransfer closes.
void RegulatorDialog::SpeedButton3Click() {
    if (transferRunning_) {
        closeAfterTransfer_ = true;
        return;
    }
    close(Result::Cancel);
}

}  // namespace station
