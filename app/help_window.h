#pragma once
// The operator's guide in a window of its own ("Tarvik Справка").
#include <QTextBrowser>

namespace app {

class THelpForm : public QTextBrowser {
    Q_OBJECT
public:
    // Opens the guide file `path`; a missing file shows a short notice instead.
    explicit THelpForm(const QString& path, QWidget* parent = nullptr);
};

}  // namespace app
