#pragma once
// The regulator parameters dialog "Tarvik   Параметры управления": the controller's
// feedback gains of both zones and its sensor-inversion flags, read from the controller,
// edited, reset to the defaults and written back, each transfer logged line by line.
//
// The inversion flags cannot be edited: the boxes show what the controller returned (on
// opening as on Read) and a write sends what they show, so a write never reverses the sign
// of a feedback loop behind the operator's back. While a transfer waits, the buttons are
// disabled and a close is put off until the transfer has ended.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/dialog_model.h"
#include "core/station.h"

namespace station {

#define STATION_REGULATOR_CONTROLS(X)                                                   \
    X(edKF0) X(cbINVF0) X(edKL0) X(cbINVL0) X(edKZ0)                                    \
    X(edKF1) X(cbINVF1) X(edKL1) X(cbINVL1) X(edKZ1)                                    \
    X(Memo1) X(SpeedButton1) X(SpeedButton2) X(btDefault) X(SpeedButton3)

struct RegulatorPanel {
#define STATION_REGULATOR_MEMBER(name) Control name;
    STATION_REGULATOR_CONTROLS(STATION_REGULATOR_MEMBER)
#undef STATION_REGULATOR_MEMBER
};

// The log's lines.
inline constexpr std::string_view kReadRequestLine = "> Запрос параметров из БРУ";
inline constexpr std::string_view kReadDoneLine = "< Параметры получены";
inline constexpr std::string_view kWriteRequestLine = "> Передача параметров в БРУ";
inline constexpr std::string_view kWriteDoneLine = "< Параметры переданы";
inline constexpr std::string_view kNoAnswerLine = "ОШИБКА:  БРУ не отвечает ! ";
inline constexpr std::string_view kMemoryErrorLine = "ОШИБКА: ошибка памяти БРУ !";
inline constexpr std::string_view kSeparatorLine = "-------------------------------------------------";

// A gain the controller takes: the fields hold two digits.
inline constexpr long kMinGain = 1;
inline constexpr long kMaxGain = 99;

class RegulatorDialog : public DialogModel {
public:
    static constexpr int kGainLength = 2;

    // Builds the dialog with the defaults shown; the read of opening is open().
    explicit RegulatorDialog(Station& station);

    RegulatorPanel panel;

    void forEachControl(const ControlVisitor& visit) override;
    bool perform(std::string_view name) override;
    // Gain fields: digits and Backspace only, no "0" into an empty field.
    std::optional<char32_t> keyPress(std::string_view name, Control& field, char32_t typed) override;
    // Gain fields: a text that begins with "0" is emptied.
    void keyRelease(std::string_view name, Control& field) override;
    std::optional<int> maxLength(std::string_view name) const override;

    // Opening, once the window is up: the defaults, then a read.
    void open();
    // "Принять из БРУ": the gains and the inversion flags as the controller returns them.
    void SpeedButton1Click();
    // "Загрузить в БРУ": the gains as shown (each 1…99, or the write stops with a message)
    // and the flags as shown.
    void SpeedButton2Click();
    // "По умолчанию": the default gains, flags off; nothing is sent.
    void btDefaultClick();
    // "Выход" (Esc, the close box): closes; during a transfer, once it has ended.
    void SpeedButton3Click();

    // A transfer is waiting for the controller.
    bool transferRunning() const { return transferRunning_; }

private:
    void log(std::string_view line);
    void read();
    void beginTransfer();
    void endTransfer();

    Station& station_;
    bool transferRunning_ = false;
    bool closeAfterTransfer_ = false;
};

}  // namespace station
