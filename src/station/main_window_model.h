#pragma once
// The main window as its binder sees it: the station's Panel, the actions of its buttons
// and menu items by name, the mode tabs chosen on the strip, and the keystroke filters of
// its numeric fields.
#include "core/panel_model.h"
#include "core/station.h"

namespace station {

class MainWindowModel : public PanelModel {
public:
    explicit MainWindowModel(Station& station) : station_(station) {}

    void forEachControl(const ControlVisitor& visit) override;
    // A mode tab's page is chosen through the strip's rules (it may be refused); every other
    // control through its button action, unless it is locked while the press moves.
    bool perform(std::string_view name) override;
    std::optional<char32_t> keyPress(std::string_view name, Control& field, char32_t typed) override;
    std::optional<int> maxLength(std::string_view name) const override;
    bool textChanged(std::string_view name) override;

private:
    Station& station_;
};

}  // namespace station
