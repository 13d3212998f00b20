#pragma once
// The configuration dialog "Tarvik  Конфигурация": user and machine data, the force and
// displacement full scales of both zones and the serial port of the link; from it the
// linearizer dialog. Opening it loads the settings file afresh; its save button checks every
// field first and stores nothing unless all of them pass, then saves the file and closes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/dialog_model.h"
#include "core/station.h"

namespace station {

#define STATION_CONFIG_CONTROLS(X)                                                    \
    X(edUserName) X(edMachineName) X(edSerNum)                                        \
    X(edFscale) X(edLscale) X(edFscale2) X(edLscale2)                                 \
    X(cbLinkPort) X(ComboBox2) X(btLin) X(btConfigSave) X(btConfigExit)

struct ConfigPanel {
#define STATION_CONFIG_MEMBER(name) Control name;
    STATION_CONFIG_CONTROLS(STATION_CONFIG_MEMBER)
#undef STATION_CONFIG_MEMBER
};

// The link ports every machine has, first in the port list (the system's own devices follow).
inline constexpr std::array<std::string_view, 3> kLinkPortNames = {"COM1", "COM2", "COM3"};
// The baud-rate list: shown, never changed, never read.
inline constexpr std::array<std::string_view, 4> kBaudRates = {"57600", "38400", "19200", "115200"};

// A full scale the dialog accepts, in kN or mm.
inline constexpr int kMinScale = 10;
inline constexpr int kMaxScale = 5000;

class ConfigurationDialog : public DialogModel {
public:
    // Opening: loads the settings file (values changed in memory and never saved are
    // dropped) and fills the fields. The port list offers COM1, COM2, COM3 and then the
    // system's serial devices given (link/port_selection.h), a device COM1…COM3 already
    // stands for left out.
    ConfigurationDialog(Station& station, const std::vector<std::string>& systemPorts = {});

    ConfigPanel panel;

    void forEachControl(const ControlVisitor& visit) override;
    bool perform(std::string_view name) override;
    std::optional<char32_t> keyPress(std::string_view name, Control& field, char32_t typed) override;
    std::optional<int> maxLength(std::string_view name) const override;

    // Save (Enter): every field checked, then stored and saved; the main window's hand
    // speed back to 0 with its limit; the dialog closes with Ok. A field that fails shows
    // its message and the dialog stays open with nothing stored.
    void btConfigSaveClick();
    // Exit (Esc, the close box): closes without storing anything.
    void btConfigExitClick();
    // The linearizer dialog, over this one, which stays open.
    void btLinClick();
    // A port chosen in the list.
    void cbLinkPortChange();

private:
    void fill();
    Station& station_;
};

}  // namespace station
