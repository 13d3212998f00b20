#pragma once
// What a window's binder needs of the logic behind the window: its controls by name, the
// action of a click on one, and the keystroke rules of its fields. The main window and each
// dialog have a model of their own over a panel of their own; one binder serves them all.
#include <functional>
#include <optional>
#include <string_view>

#include "core/panel.h"

namespace station {

class PanelModel {
public:
    using ControlVisitor = std::function<void(std::string_view name, Control& control)>;

    virtual ~PanelModel() = default;

    // Visits every control with its name in the window.
    virtual void forEachControl(const ControlVisitor& visit) = 0;

    // Performs the action of a click on the named control, as the operator's click does.
    // False for a control without an action (a check box the logic only reads): the
    // widget's own state is then the operator's choice.
    virtual bool perform(std::string_view name) = 0;

    // A character typed into the named field whose text is `field.text`: the character the
    // field inserts, or nothing when it is dropped. A filter may also change the field's
    // text (one that empties the field).
    virtual std::optional<char32_t> keyPress(std::string_view /*name*/, Control& /*field*/, char32_t typed) {
        return typed;
    }
    // A key was released in the named field; a filter may change the field's text.
    virtual void keyRelease(std::string_view /*name*/, Control& /*field*/) {}

    // The operator changed the named field's text (typing, deleting, pasting); true when a
    // command ran on it (a journal filter follows its fields).
    virtual bool textChanged(std::string_view /*name*/) { return false; }

    // The most characters the named field holds; nothing for no limit.
    virtual std::optional<int> maxLength(std::string_view /*name*/) const { return std::nullopt; }
};

}  // namespace station
