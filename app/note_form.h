#pragma once
// The notes window "Tarvik Журнал": the station's notes log shown one note per line, a
// button that fixes the current values and one that clears the log. It lives as long as
// the main window, which shows and hides it after the station's notesWindowVisible. The
// window holds layout and rendering only: its buttons go to the station's notes commands.
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>

#include "station/station_face.h"

class QPlainTextEdit;
class QPushButton;

namespace app {

class TnoteForm : public QWidget {
    Q_OBJECT
public:
    // A tool window of `owner` (the main window): it stays above its owner, so a note just
    // fixed with Insert stays in sight while the operator works there, yet never above the
    // boxes and dialogs the program opens over the main window, which are the owner's too.
    // It remains a window of its own for the keyboard.
    explicit TnoteForm(station::StationFace& face, QWidget* owner = nullptr);

    // Runs after each of the window's commands (the main window re-applies its Panel and
    // this window there).
    void setAfterCommand(std::function<void()> afterCommand) { afterCommand_ = std::move(afterCommand); }

    // Brings the log on screen up to the station's notes (new lines are appended, a cleared
    // log is drawn afresh) and the window's visibility up to notesWindowVisible.
    void refresh();

protected:
    // The operator's close button hides the window; the station then knows it is hidden,
    // so that the next "Открыть Журнал" shows it again.
    void closeEvent(QCloseEvent* event) override;
    // The pointer turns into the arrow wherever it moves over the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshLog();
    void afterCommand();

    station::StationFace& face_;
    station::Station& station_;
    QPlainTextEdit* noteMemo_ = nullptr;
    QPushButton* btLock_ = nullptr;
    QPushButton* bitBtn2_ = nullptr;
    std::size_t shownLines_ = 0;  // notes on screen
    std::string lastShown_;       // the last of them, to notice a log cleared and refilled
    std::function<void()> afterCommand_;
};

}  // namespace app
