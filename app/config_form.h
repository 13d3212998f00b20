#pragma once
// The configuration dialog "Tarvik  Конфигурация": the view of the station's
// ConfigurationDialog. Save is the default button (Enter), Exit the cancel button (Esc).
#include "config/config_dialog.h"
#include "dialog_form.h"

namespace app {

class TConfigForm : public DialogForm {
    Q_OBJECT
public:
    // Opening loads the settings file into the station's settings.
    TConfigForm(station::Station& station, QWidget* parent = nullptr);

    station::ConfigurationDialog& model() { return model_; }

private:
    station::ConfigurationDialog model_;
};

}  // namespace app
