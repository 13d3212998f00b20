/*
 * Adapts the Station to the binder's PanelModel interface. A click is first checked against the
 * run lock, a mode tab then goes to selectModeTab, and every other control goes to the action
 * table. Keystroke filtering and field lengths come from the field input rules.
 */
#include "station/main_window_model.h"

#include "station/actions.h"
#include "measure/key_filters.h"
#include "measure/mode_tabs.h"
#include "measure/run_lock.h"

namespace station {

namespace {

// Only these three names are mode tabs. Any other name yields nullopt and goes to the action
// table.
std::optional<ModeTab> modeTabOf(std::string_view name) {
    if (name == "tabGost") return ModeTab::Gost10180;
    if (name == "tabG12801") return ModeTab::Gost12801;
    if (name == "tabFree") return ModeTab::Free;
    return std::nullopt;
}

}  // namespace

void MainWindowModel::forEachControl(const ControlVisitor& visit) {
    station_.panel.forEachControl([&](std::string_view name, Control& control) { visit(name, control); });
}

bool MainWindowModel::perform(std::string_view name) {
    if (commandLocked(station_, name)) {
        // Returning true tells the binder the click was handled, even though no command ran.
        return true;  // locked while the press moves: the click does nothing
    }
    if (const auto tab = modeTabOf(name)) {
        // The strip shows the chosen page already; the station decides whether it stays.
        selectModeTab(station_, *tab);
        return true;
    }
    return performAction(station_, name);
}

std::optional<char32_t> MainWindowModel::keyPress(std::string_view name, Control& field, char32_t typed) {
    return filterFieldKeystroke(name, field.text, typed);
}

std::optional<int> MainWindowModel::maxLength(std::string_view name) const {
    // A field with no input rule gets no length limit from here.
    if (const auto rule = fieldInputRule(name)) return rule->maxLength;
    return std::nullopt;
}

bool MainWindowModel::textChanged(std::string_view name) { return performTextChange(station_, name); }

}  // namespace station
