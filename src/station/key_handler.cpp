#include "station/key_handler.h"

#include "core/actions.h"

namespace station {

namespace {

void nextHandSpeedIncrement(Station& station) {
    std::uint8_t& step = station.state.drive.handSpeedStep;
    step = step >= 2 ? 0 : static_cast<std::uint8_t>(step + 1);
    static constexpr Control Panel::* kIncrementButtons[] = {&Panel::bt10X, &Panel::bt1X, &Panel::bt01X};
    performAction(station, kIncrementButtons[step]);
}

void startOrStop(Station& station) {
    const Panel& panel = station.panel;
    if (!panel.btPlay.down) {
        performAction(station, &Panel::btPlay);
    } else if (!panel.btStop.down) {
        performAction(station, &Panel::btStop);
    }
}

}  // namespace

bool applicationKeyDown(Station& station, Key key) {
    const Panel& panel = station.panel;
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
        case Key::Insert:
        case Key::Other:
            return false;
    }
    return false;
}

}  // namespace station
