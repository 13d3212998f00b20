#pragma once
// The widgets the main window's pages are built of: buttons, fields, lists and labels that
// carry their control's name, and the small rows the journals share.
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QTimer>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace app::layout {

extern const QColor kIndicatorYellow;
extern const QColor kRateSilver;

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent, bool checkable = false);

QToolButton* makeImageButton(const QString& name, const QString& hint, QWidget* parent, bool checkable);

QLineEdit* makeEdit(const QString& name, QWidget* parent, int width, const QString& hint = {});

QCheckBox* makeCheck(const QString& name, const QString& text, QWidget* parent);

// The emergency button's face: a red mushroom head on a yellow ring.
QIcon emergencyIcon();

// A tab page whose content scrolls when the window is too low or narrow for it; returns
// the widget to lay the content out on. The page itself stays the tab strip's page.
QWidget* scrollingContent(QWidget* page);

// "Принять" and "Сброс" under a page's scrolling content, always in sight.
void addAcceptRow(QWidget* page, const char* acceptName, const char* resetName);

// A round lamp, grey for a button that is up and green for one that is down.
QIcon pumpLampIcon();

// A closed list: the operator chooses one of its items (the panel's) and cannot type another.
QComboBox* makeList(const QString& name, const std::vector<std::string>& items, QWidget* parent);

// A field of free text for the journal, left-aligned.
QLineEdit* textEdit(const char* name, int maxLength, QWidget* parent);

// A number the logic computes, in a sunken box.
QLabel* valueLabel(const char* name, QWidget* parent, int width = 56);

QLabel* unitCaption(const QString& text, QWidget* parent);

// A list whose items the station fills; long items do not widen the page.
QComboBox* makeList(const char* name, const char* hint, QWidget* parent);

// A static text in a sunken frame, as the dimensions and the specimen rows show.
QLabel* makeStatic(const char* name, QWidget* parent, const char* hint = "");

// A text field whose whole text is selected when it is clicked into, so that the operator
// types over the placeholder "(...)" at once.
class SelectAllOnClick : public QObject {
public:
    explicit SelectAllOnClick(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* edit = static_cast<QLineEdit*>(watched);
            // After the toolkit has placed the cursor for the click.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

// The row of a journal's commands: calculate, write and protocol of the series on the
// left, the export on the right.
QHBoxLayout* journalCommands(QWidget* parent, std::initializer_list<std::pair<const char*, const char*>> series,
                             const char* exportName);

// The row under a journal's commands: its curves window for the highlighted record (a
// line of its own, so the commands above keep their room on a small screen).
QHBoxLayout* curvesCommand(QWidget* parent, const char* name);

QLineEdit* filterEdit(const char* name, int maxLength, QWidget* parent);

// A journal's frame on its tab, named and titled, with its commands on top: calculate,
// write and protocol (the write's and the protocol's hints), the export, and the curves
// command under them. Returns the frame's column, for the journal's view and what follows.
struct JournalCommands {
    const char* calculate;
    const char* write;
    const char* writeText;
    const char* writeHint;
    const char* protocol;
    const char* exportName;
    const char* curves;
};
QVBoxLayout* journalFrame(QGroupBox* box, const JournalCommands& commands);

}  // namespace app::layout
