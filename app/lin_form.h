#pragma once
// The linearizer dialog "Tarvik Voziz Линеаризатор": the view of the station's
// LinearizerDialog, a group per zone side by side; OK and Cancel carry pictures only.
#include "config/lin_dialog.h"
#include "dialog_form.h"

namespace app {

class TLinForm : public DialogForm {
    Q_OBJECT
public:
    TLinForm(station::Station& station, QWidget* parent = nullptr);

    station::LinearizerDialog& model() { return model_; }

private:
    station::LinearizerDialog model_;
};

}  // namespace app
