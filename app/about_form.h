#pragma once
// The about box: white, fixed size, centred, two pictures and the program's name and
// version; a click on it closes it.
#include <QDialog>

namespace app {

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace app
