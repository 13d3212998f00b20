#pragma once
// The regulator parameters dialog "Tarvik   Параметры управления": the view of the
// station's RegulatorDialog, fixed at 712 × 462. Once the window is up it reads the
// controller's block; Esc and the close box wait for a running transfer to end.
#include "config/regulator_dialog.h"
#include "dialog_form.h"

namespace app {

class TFormRegulator : public DialogForm {
    Q_OBJECT
public:
    TFormRegulator(station::Station& station, QWidget* parent = nullptr);

    station::RegulatorDialog& model() { return model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    station::RegulatorDialog model_;
    bool opened_ = false;
};

}  // namespace app
