#pragma once
// What the three parameter dialogs share: a model over a panel of their own, how the dialog
// was closed, the field that should take the focus after a failed check, and a way to have
// the window show the panel in the middle of a long command (a transfer that waits).
#include <functional>
#include <string>
#include <utility>

#include "core/panel_model.h"

namespace station {

class DialogModel : public PanelModel {
public:
    enum class Result {
        Open,    // still open
        Ok,      // closed by its accepting button
        Cancel,  // closed without accepting
    };

    Result result() const { return result_; }

    // The field a failed check pointed at (its control name), once; empty when none.
    std::string takeFocusRequest() { return std::exchange(focus_, {}); }

    // Runs whenever the panel changed in the middle of a command that waits; the window
    // copies the panel into its widgets there.
    void setShowPanel(std::function<void()> show) { showPanel_ = std::move(show); }

protected:
    void close(Result result) { result_ = result; }
    void focus(std::string name) { focus_ = std::move(name); }
    void showPanel() {
        if (showPanel_) showPanel_();
    }

private:
    Result result_ = Result::Open;
    std::string focus_;
    std::function<void()> showPanel_;
};

}  // namespace station
