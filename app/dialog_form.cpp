/*
 * Implements the shared base of the parameter dialogs. bindPanel() connects the model's show-panel
 * callback and a PanelBinder to the widgets built so far. afterCommand() refreshes the widgets,
 * moves the focus to any field the model requests, and closes the dialog once the model's result
 * is no longer Open. reject() sends Esc and the close box through the closing control.
 */
#include "dialog_form.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "panel_binder.h"

namespace app {

DialogForm::DialogForm(station::DialogModel& model, const QString& closingControl, QWidget* parent)
    : QDialog(parent), model_(model), closingControl_(closingControl) {
    // The model is a member of the derived form, not built yet: it is touched from
    // bindPanel() on.
    setModal(true);
}

void DialogForm::bindPanel() {
    model_.setShowPanel([this] { binder_->apply(); });
    binder_ = new PanelBinder(model_, this);
    binder_->setAfterCommand([this] { afterCommand(); });
    binder_->apply();
}

void DialogForm::afterCommand() {
    binder_->apply();
    const std::string focus = model_.takeFocusRequest();
    if (!focus.empty()) {
        if (auto* field = findChild<QWidget*>(QString::fromStdString(focus))) {
            field->setFocus(Qt::OtherFocusReason);
            // A line edit that takes the focus also has its whole text selected, so typing
            // replaces it.
            if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
        }
    }
    switch (model_.result()) {
        case station::DialogModel::Result::Open:
            break;
        case station::DialogModel::Result::Ok:
            done(QDialog::Accepted);
            break;
        case station::DialogModel::Result::Cancel:
            done(QDialog::Rejected);
            break;
    }
}

void DialogForm::reject() {
    // Before bindPanel() there is no binder, so the plain QDialog rejection closes the window.
    if (binder_ == nullptr) {
        QDialog::reject();
        return;
    }
    binder_->click(closingControl_);
}

QLineEdit* DialogForm::edit(const char* name, int widthChars) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    const QFontMetrics metrics(field->font());
    // The width is widthChars zero digits plus 16 pixels. For example, 8 characters with 7-pixel
    // digits give 72 pixels.
    field->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('0')) * widthChars + 16);
    return field;
}

QLabel* DialogForm::label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace app
