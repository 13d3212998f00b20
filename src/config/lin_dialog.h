#pragma once
// The linearizer dialog "Tarvik Voziz Линеаризатор": the force corrections of both zones,
// shown as errors in newtons at 10 %, 50 % and 100 % of the zone's full scale, and the
// switch of each zone, and beside the fields what one step of the zone's force channel is in
// newtons (the corrections are whole steps). OK checks the zones whose linearizer is on and
// lists every problem of both in one message; only when there is none does it store both
// zones and save the settings file; the corrections take effect at the next measurement. A
// field the operator left as shown keeps its stored correction exactly.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/dialog_model.h"
#include "config/force_error_units.h"
#include "core/station.h"

namespace station {

#define STATION_LIN_CONTROLS(X)                                                        \
    X(GroupBox1) X(cbLinEn) X(gbLin) X(edE1) X(edE2) X(edE3) X(lbStep)                \
    X(GroupBox2) X(cbLinEn2) X(gbLin2) X(ed2E1) X(ed2E2) X(ed2E3) X(lbStep2)          \
    X(btLinOK) X(btLinCancel)

struct LinPanel {
#define STATION_LIN_MEMBER(name) Control name;
    STATION_LIN_CONTROLS(STATION_LIN_MEMBER)
#undef STATION_LIN_MEMBER
};

class LinearizerDialog : public DialogModel {
public:
    static constexpr int kMaxFieldLength = 5;

    // Opening: each zone's corrections shown in newtons, its switch and the look of its
    // fields (white while the switch is on, silver while it is off).
    explicit LinearizerDialog(Station& station);

    LinPanel panel;

    void forEachControl(const ControlVisitor& visit) override;
    bool perform(std::string_view name) override;
    std::optional<char32_t> keyPress(std::string_view name, Control& field, char32_t typed) override;
    std::optional<int> maxLength(std::string_view name) const override;

    // OK: each zone whose linearizer is on is checked (whole numbers, within the limits of
    // its scale, none zero); every problem of both zones is listed in one message by zone,
    // the first field at fault takes the focus and the dialog stays open with nothing
    // changed. A zone switched off is not checked: its fields are stored where they hold a
    // whole number within its limits, otherwise it keeps its corrections. Nothing at fault:
    // both zones stored, the file saved, the dialog closed.
    void btLinOKClick();
    // Cancel and the close box: nothing changes.
    void btLinCancelClick();
    // A zone's switch: its inner group and fields follow.
    void cbLinEnClick(int zone);

private:
    // What the dialog showed for one zone when it opened.
    struct Opened {
        std::array<std::int16_t, 3> codes{};
        std::array<long, 3> shown{};
    };
    // One zone's checked values, ready to store.
    struct Checked {
        std::array<std::int16_t, 3> codes{};
        bool enabled = false;
    };

    // One zone's values ready to store; its problems appended to `problems`, the first
    // field at fault to `firstFault`.
    Checked checkZone(int zone, std::vector<std::string>& problems, std::string& firstFault) const;
    void showSwitch(int zone);

    Station& station_;
    std::array<Opened, 2> opened_;
};

}  // namespace station
