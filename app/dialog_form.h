#pragma once
// What the parameter dialogs' windows share: a modal dialog over a model of the station's
// logic, its widgets bound by name through the same binder as the main window. After each
// command the panel is copied into the widgets, a field a failed check pointed at takes the
// focus, and the window closes once the model says it is closed. Esc and the close box
// perform the dialog's own closing control, so they follow its rules.
#include <QDialog>
#include <QString>

#include "config/dialog_model.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace app {

class PanelBinder;

class DialogForm : public QDialog {
    Q_OBJECT
public:
    PanelBinder& binder() { return *binder_; }

protected:
    DialogForm(station::DialogModel& model, const QString& closingControl, QWidget* parent);

    // Binds the widgets built so far and shows the panel in them.
    void bindPanel();
    // After a command performed outside the binder (the regulator's opening read).
    void afterCommand();
    void reject() override;

    // Widgets named after their controls.
    QLineEdit* edit(const char* name, int widthChars);
    static QLabel* label(const QString& text, QWidget* parent);

private:
    station::DialogModel& model_;
    QString closingControl_;
    PanelBinder* binder_ = nullptr;
};

}  // namespace app
