/*
 * Decides which key presses the application consumes, in a fixed order: first the emergency key,
 * then Space or Enter on a focused drive button, then the hand-control keys. The hand-control keys
 * work only while free loading is selected, btFREEhand is down and btBack is up. Every press goes
 * through performAction, so a key does exactly what a click on the same control does.
 */
#include "station/key_handler.h"

#include <utility>

#include "station/actions.h"

namespace station {

namespace {

void nextHandSpeedIncrement(Station& station) {
    std::uint8_t& step = station.state.drive.handSpeedStep;
    // Cycles 0, 1, 2, 0 and presses bt10X, bt1X and bt01X in turn: from step 2, Page Down gives
    // step 0 and presses bt10X. Any step above 2 also wraps to 0.
    step = step >= 2 ? 0 : static_cast<std::uint8_t>(step + 1);
    static constexpr Control Panel::* kIncrementButtons[] = {&Panel::bt10X, &Panel::bt1X, &Panel::bt01X};
    performAction(station, kIncrementButtons[step]);
}

void startOrStop(Station& station) {
    const Panel& panel = station.panel;
    // Start is pressed when btPlay is up. Stop is pressed when btPlay is down and btStop is up.
    // When both are down, nothing is pressed.
    if (!panel.btPlay.down) {
        performAction(station, &Panel::btPlay);
    } else if (!panel.btStop.down) {
        performAction(station, &Panel::btStop);
    }
}

// The buttons that Space and Enter press when they have the focus.
constexpr std::pair<std::string_view, Control Panel::*> kDriveButtons[] = {
    {"btPlay", &Panel::btPlay}, {"btStop", &Panel::btStop}, {"btBack", &Panel::btBack}, {"btEM", &Panel::btEM}};

bool isDriveButton(std::string_view controlName) {
    for (const auto& [name, member] : kDriveButtons) {
        if (name == controlName) return true;
    }
    return false;
}

}  // namespace

bool applicationKeyDown(Station& station, Key key, std::string_view focused) {
    if (key == Key::Emergency) {
        performAction(station, &Panel::btEM);
        return true;
    }
    const Panel& panel = station.panel;
    if ((key == Key::Space || key == Key::Enter) && isDriveButton(focused)) {
        // The key is the focused button's: it never reaches hand control's Start/Stop. A
        // button the operator could not click (hidden, disabled) does nothing.
        for (const auto& [name, member] : kDriveButtons) {
            const Control& button = panel.*member;
            if (name == focused && usable(button) && button.visible) {
                performAction(station, member);
            }
        }
        return true;
    }
    // Returning false passes the key on, for example to mainWindowKeyDown in StationFace::keyDown.
    if (station.state.run.testProgram != TestProgram::FreeLoading || !panel.btFREEhand.down || panel.btBack.down) {
        return false;
    }
    switch (key) {
        case Key::Up:
            performAction(station, &Panel::btUp);
            return true;
        case Key::Down:
            performAction(station, &Panel::btDown);
            return true;
        case Key::Left:
            performAction(station, &Panel::btMINUS);
            return true;
        case Key::Right:
            performAction(station, &Panel::btPLUS);
            return true;
        case Key::PageDown:
            nextHandSpeedIncrement(station);
            return true;
        case Key::Space:
            startOrStop(station);
            return true;
        case Key::Enter:
        // Enter without a focused drive button passes on, and so does Insert; the notes window
        // acts on Insert.
        case Key::Insert:
        case Key::Emergency:
        case Key::Other:
            return false;
    }
    return false;
}

}  // namespace station
