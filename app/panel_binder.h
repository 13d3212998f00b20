#pragma once
// Binds a window's panel to its widgets by name: every widget's objectName is its control
// name. After each command and tick `apply()` copies into the widgets what has changed since
// the last copy; clicks and menu choices go to the window's model by name; texts typed into
// the fields go back into the panel, each keystroke through the field's filter first. The
// main window and every dialog bind their own model this way.
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/panel_model.h"

class QLabel;
class QTabWidget;
class QWidget;

namespace app {

class PanelBinder : public QObject {
    Q_OBJECT
public:
    // `root` holds every bound widget (menus and their actions included). `statusPanels`
    // are the five labels of the status bar showing `statusTexts` (a window without a
    // status bar passes none).
    PanelBinder(station::PanelModel& model, QWidget* root, std::array<QLabel*, 5> statusPanels = {},
                const std::array<std::string, 5>* statusTexts = nullptr);

    // Runs after every command the binder routed (the window re-applies the Panel and the
    // chart there).
    void setAfterCommand(std::function<void()> afterCommand) { afterCommand_ = std::move(afterCommand); }

    // The normal and pressed images of a drive button and the latch that chooses between
    // them (pressed while the latch is set).
    void setButtonImages(const QString& controlName, const QIcon& normal, const QIcon& pressed, const bool* latch);

    // Copies into the widgets what changed in the Panel since the last copy.
    void apply();

    // Control names of the Panel that found no widget (empty in a complete window).
    const std::vector<std::string>& unboundControls() const { return unbound_; }

    // Performs a control's action as the operator's click on it does, then re-applies.
    void click(const QString& controlName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every bound control gets an accessible name of its own: its caption, else the caption
    // beside it, else its hint.
    void nameForAssistiveTools();
    static QString captionBeside(QWidget* field);
    enum class Kind { Button, Action, Menu, Edit, Memo, Label, TabPage, Combo, Widget };

    struct Binding {
        std::string name;
        QPointer<QObject> object;
        Kind kind = Kind::Widget;
        station::Control* control = nullptr;
        station::Control applied;   // what the widget shows as of the last copy
        bool resync = true;         // copy every property at the next apply
        QPalette ownPalette;        // the widget's own colours, for Colour::Default
    };

    struct ButtonImages {
        QPointer<QObject> button;
        QIcon normal;
        QIcon pressed;
        const bool* latch = nullptr;
        int shown = -1;  // -1 none yet, 0 normal, 1 pressed
    };

    void bindControls(QWidget* root);
    void connectCommands(QWidget* root);
    // Sets a widget to `control`, a copy of its Panel control taken under the station lock.
    void applyBinding(Binding& binding, const station::Control& control);

    bool applying_ = false;       // apply() is copying the Panel into the widgets
    QString toggledByOperator_;   // a button whose check mark the operator just flipped
    void applyColour(Binding& binding, QWidget* widget, station::Colour colour);
    Binding* find(const QString& name);
    void routeClick(const QString& name, bool widgetChecked);
    void afterCommand();
    // Shows a field's text after its filter changed it.
    void showFilteredText(QObject* edit, Binding& binding);

    station::PanelModel& model_;
    const std::array<std::string, 5>* statusTexts_ = nullptr;
    std::vector<Binding> bindings_;
    std::vector<ButtonImages> images_;
    std::array<QLabel*, 5> statusLabels_;
    std::array<std::string, 5> statusApplied_;
    std::vector<std::string> unbound_;
    std::function<void()> afterCommand_;
};

// The colour a Panel colour state is drawn in.
QColor colourOf(station::Colour colour);

}  // namespace app
