#include "panel_binder.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QGridLayout>
#include <QScopedValueRollback>
#include <QWidget>
#include <optional>

#include "core/field_reading.h"
#include "core/keys.h"
#include "station_lock.h"

namespace app {

namespace {

// The mode tabs locked during a loading: the strip and each page's scrolling content, but
// not the "Принять"/"Сброс" row under it, whose buttons follow their own states ("Сброс"
// sends a loading press home first, so it stays within reach).
void setTabsUsable(QTabWidget* tabs, bool usable) {
    tabs->tabBar()->setEnabled(usable);
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        const auto scrolls = page->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        if (scrolls.isEmpty()) {
            page->setEnabled(usable);
        }
        for (QScrollArea* scroll : scrolls) scroll->setEnabled(usable);
    }
}

QTabWidget* tabWidgetOf(QWidget* page) {
    for (QWidget* w = page->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            return tabs;
        }
    }
    return nullptr;
}

// Buttons, menu items and tab pages whose clicks go to the station by name.
bool isCommandName(const QString& name) { return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")); }

// A key press that types a character into a field: a printable character or Backspace.
// Delete, the arrows and shortcuts are not typed characters.
std::optional<char32_t> typedCharacter(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace) {
        return station::kBackspace;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    const QList<uint> code = key.text().toUcs4();
    if (code.size() != 1 || code.front() < 0x20 || code.front() == 0x7F) {
        return std::nullopt;
    }
    return static_cast<char32_t>(code.front());
}

bool sameControl(const station::Control& a, const station::Control& b) {
    // A control locked while the press moves shows disabled, whatever its own enabled says.
    return a.down == b.down && station::usable(a) == station::usable(b) && a.visible == b.visible &&
           a.text == b.text && a.colour == b.colour && a.itemIndex == b.itemIndex && a.items == b.items;
}

}  // namespace

QColor colourOf(station::Colour colour) {
    switch (colour) {
        case station::Colour::White:
            return Qt::white;
        case station::Colour::Yellow:
            return QColor(255, 255, 0);
        case station::Colour::Red:
            return QColor(255, 0, 0);
        case station::Colour::Lime:
            return QColor(0, 255, 0);
        case station::Colour::Silver:
            return QColor(192, 192, 192);
        case station::Colour::Blue:
            return QColor(0, 0, 255);
        case station::Colour::Green:
            return QColor(0, 128, 0);
        case station::Colour::Default:
            break;
    }
    return {};
}

PanelBinder::PanelBinder(station::PanelModel& model, QWidget* root, std::array<QLabel*, 5> statusPanels,
                         const std::array<std::string, 5>* statusTexts)
    : QObject(root), model_(model), statusTexts_(statusTexts), statusLabels_(statusPanels) {
    bindControls(root);
    connectCommands(root);
    nameForAssistiveTools();
}

void PanelBinder::nameForAssistiveTools() {
    for (Binding& b : bindings_) {
        auto* w = qobject_cast<QWidget*>(b.object.data());
        if (w == nullptr || !w->accessibleName().isEmpty()) {
            continue;
        }
        QString name;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            name = button->text().remove(QLatin1Char('&')).trimmed();
        } else if (b.kind == Kind::Edit || b.kind == Kind::Combo) {
            const std::string_view caption = station::fieldCaption(w->objectName().toStdString());
            name = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
            if (name.isEmpty()) {
                name = captionBeside(w);
            }
        }
        if (name.isEmpty()) {
            name = w->toolTip();
        }
        if (!name.isEmpty()) {
            w->setAccessibleName(name);
        }
    }
}

QString PanelBinder::captionBeside(QWidget* field) {
    // The label that names the field: its buddy, else the label left of it in its grid row,
    // else the one right above it.
    QWidget* parent = field->parentWidget();
    if (parent == nullptr) {
        return {};
    }
    for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == field) {
            return label->text().remove(QLatin1Char('&')).trimmed();
        }
    }
    auto* grid = qobject_cast<QGridLayout*>(parent->layout());
    const int at = grid != nullptr ? grid->indexOf(field) : -1;
    if (at < 0) {
        return {};
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    const auto labelAt = [grid](int r, int c) -> QLabel* {
        QLayoutItem* item = grid->itemAtPosition(r, c);
        return item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    };
    for (int c = column - 1; c >= 0; --c) {
        if (QLabel* label = labelAt(row, c)) {
            return label->text().remove(QLatin1Char('&')).trimmed();
        }
    }
    if (QLabel* above = row > 0 ? labelAt(row - 1, column) : nullptr) {
        return above->text().remove(QLatin1Char('&')).trimmed();
    }
    return {};
}

void PanelBinder::bindControls(QWidget* root) {
    StationAccess station;
    model_.forEachControl([&](std::string_view name, station::Control& control) {
        const QString objectName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        QObject* object = root->findChild<QObject*>(objectName);
        if (object == nullptr) {
            unbound_.emplace_back(name);
            return;
        }
        Binding b;
        b.name = std::string(name);
        b.object = object;
        b.control = &control;
        if (qobject_cast<QAction*>(object) != nullptr) {
            b.kind = Kind::Action;
        } else if (qobject_cast<QMenu*>(object) != nullptr) {
            b.kind = Kind::Menu;
        } else if (qobject_cast<QAbstractButton*>(object) != nullptr) {
            b.kind = Kind::Button;
        } else if (qobject_cast<QLineEdit*>(object) != nullptr) {
            b.kind = Kind::Edit;
        } else if (qobject_cast<QPlainTextEdit*>(object) != nullptr) {
            b.kind = Kind::Memo;
        } else if (qobject_cast<QLabel*>(object) != nullptr) {
            b.kind = Kind::Label;
        } else if (qobject_cast<QComboBox*>(object) != nullptr) {
            b.kind = Kind::Combo;
        } else if (auto* w = qobject_cast<QWidget*>(object); w != nullptr && tabWidgetOf(w) != nullptr &&
                                                              tabWidgetOf(w)->indexOf(w) >= 0) {
            b.kind = Kind::TabPage;
        } else {
            b.kind = Kind::Widget;
        }
        if (auto* w = qobject_cast<QWidget*>(object)) {
            b.ownPalette = w->palette();
        }
        bindings_.push_back(std::move(b));
    });
}

void PanelBinder::connectCommands(QWidget* root) {
    // Every button and menu item with a name goes to the station by that name.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        if (!isCommandName(name)) {
            continue;
        }
        // A click runs the command once. A checkable button's check mark flipped without a
        // click (the accessibility toggle of a screen reader) runs it too; the check mark a
        // click flips is followed by that click, which then runs nothing more.
        connect(button, &QAbstractButton::clicked, this, [this, name](bool checked) {
            if (toggledByOperator_ == name) {
                toggledByOperator_.clear();
                return;
            }
            routeClick(name, checked);
        });
        if (button->isCheckable()) {
            connect(button, &QAbstractButton::toggled, this, [this, name](bool checked) {
                if (applying_) {
                    return;  // the Panel's own state being shown
                }
                toggledByOperator_ = name;
                routeClick(name, checked);
            });
        }
    }
    for (QAction* action : root->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (!isCommandName(name) || action->menu() != nullptr) {
            continue;
        }
        connect(action, &QAction::triggered, this, [this, name](bool checked) { routeClick(name, checked); });
    }
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        if (find(name) == nullptr) {
            continue;
        }
        // Every change the operator makes (typing, deleting, pasting, dropping) reaches the
        // Panel; a field whose changes run a command runs it at once.
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) {
            StationAccess station;
            if (Binding* b = find(name)) {
                b->control->text = text.toStdString();
                b->applied.text = b->control->text;
            }
            if (model_.textChanged(name.toStdString())) {
                afterCommand();
            }
        });
        if (const auto limit = model_.maxLength(name.toStdString())) {
            edit->setMaxLength(*limit);
        }
        edit->installEventFilter(this);
    }
    for (QComboBox* combo : root->findChildren<QComboBox*>()) {
        const QString name = combo->objectName();
        if (find(name) == nullptr) {
            continue;
        }
        connect(combo, &QComboBox::activated, this, [this, name](int index) {
            StationAccess station;
            if (Binding* b = find(name)) {
                b->control->itemIndex = index;
                b->applied.itemIndex = index;
            }
            click(name);
        });
    }
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
            QWidget* page = tabs->widget(index);
            if (page == nullptr || find(page->objectName()) == nullptr) {
                return;
            }
            routeClick(page->objectName(), true);
        });
    }
}

PanelBinder::Binding* PanelBinder::find(const QString& name) {
    const std::string key = name.toStdString();
    for (Binding& b : bindings_) {
        if (b.name == key) {
            return &b;
        }
    }
    return nullptr;
}

void PanelBinder::setButtonImages(const QString& controlName, const QIcon& normal, const QIcon& pressed,
                                  const bool* latch) {
    Binding* b = find(controlName);
    if (b == nullptr) {
        return;
    }
    images_.push_back({b->object, normal, pressed, latch, -1});
}

void PanelBinder::click(const QString& controlName) { routeClick(controlName, false); }

void PanelBinder::routeClick(const QString& name, bool widgetChecked) {
    StationAccess station;
    const bool performed = model_.perform(name.toStdString());
    // The command may have changed what is bound (a dialog's model closing): look it up after.
    Binding* b = find(name);
    if (b != nullptr) {
        if (!performed && (b->kind == Kind::Button || b->kind == Kind::Action || b->kind == Kind::TabPage)) {
            // A control the logic only reads (a check box, the shown tab): the widget's own
            // state is the operator's choice.
            if (b->kind == Kind::TabPage) {
                for (Binding& other : bindings_) {
                    if (other.kind == Kind::TabPage) {
                        other.control->down = false;
                        other.resync = true;
                    }
                }
            }
            b->control->down = widgetChecked;
        }
        // The toolkit has already changed the widget's own state; show the station's.
        b->resync = true;
    }
    if (b != nullptr && b->kind == Kind::TabPage) {
        for (Binding& other : bindings_) {
            if (other.kind == Kind::TabPage) {
                other.resync = true;
            }
        }
    }
    afterCommand();
}

void PanelBinder::afterCommand() {
    if (afterCommand_) {
        afterCommand_();
    } else {
        apply();
    }
}

void PanelBinder::apply() {
    const QScopedValueRollback<bool> showing(applying_, true);
    // What changed is copied out under the station lock; the widgets are set after it has
    // been let go, so the exchange never waits while the window lays itself out.
    std::vector<std::pair<Binding*, station::Control>> changed;
    std::vector<int> latches(images_.size(), -1);
    std::array<std::string, 5> statusTexts;
    {
        StationAccess station;
        for (Binding& b : bindings_) {
            if (!b.object.isNull() && (b.resync || !sameControl(b.applied, *b.control))) {
                changed.emplace_back(&b, *b.control);
            }
        }
        for (std::size_t i = 0; i < images_.size(); ++i) {
            if (images_[i].latch != nullptr) latches[i] = *images_[i].latch ? 1 : 0;
        }
        if (statusTexts_ != nullptr) statusTexts = *statusTexts_;
    }
    for (auto& [binding, control] : changed) {
        if (!binding->object.isNull()) applyBinding(*binding, control);
    }
    for (std::size_t i = 0; i < images_.size(); ++i) {
        ButtonImages& img = images_[i];
        auto* button = qobject_cast<QAbstractButton*>(img.button.data());
        if (button == nullptr || latches[i] < 0) {
            continue;
        }
        if (latches[i] != img.shown) {
            button->setIcon(latches[i] == 1 ? img.pressed : img.normal);
            img.shown = latches[i];
        }
    }
    for (std::size_t i = 0; statusTexts_ != nullptr && i < statusLabels_.size(); ++i) {
        const std::string& text = statusTexts[i];
        if (statusLabels_[i] != nullptr && text != statusApplied_[i]) {
            statusLabels_[i]->setText(QString::fromStdString(text));
            statusApplied_[i] = text;
        }
    }
}

void PanelBinder::applyBinding(Binding& b, const station::Control& c) {
    const bool all = b.resync;
    const station::Control& was = b.applied;
    QObject* object = b.object.data();
    auto* widget = qobject_cast<QWidget*>(object);

    switch (b.kind) {
        case Kind::Action: {
            auto* action = static_cast<QAction*>(object);
            if (all || c.down != was.down) {
                if (action->isCheckable()) {
                    action->setChecked(c.down);
                }
            }
            if (all || station::usable(c) != station::usable(was)) action->setEnabled(station::usable(c));
            if (all || c.visible != was.visible) action->setVisible(c.visible);
            if ((all || c.text != was.text) && !c.text.empty()) action->setText(QString::fromStdString(c.text));
            break;
        }
        case Kind::Menu: {
            auto* menu = static_cast<QMenu*>(object);
            if (all || station::usable(c) != station::usable(was)) {
                menu->setEnabled(station::usable(c));
                menu->menuAction()->setEnabled(station::usable(c));
            }
            if (all || c.visible != was.visible) menu->menuAction()->setVisible(c.visible);
            if ((all || c.text != was.text) && !c.text.empty()) menu->setTitle(QString::fromStdString(c.text));
            break;
        }
        case Kind::TabPage: {
            QTabWidget* tabs = tabWidgetOf(widget);
            const int index = tabs->indexOf(widget);
            const QSignalBlocker block(tabs);
            if (all || c.enabled != was.enabled) tabs->setTabEnabled(index, c.enabled);
            if (all || c.visible != was.visible) tabs->setTabVisible(index, c.visible);
            if ((all || c.text != was.text) && !c.text.empty()) tabs->setTabText(index, QString::fromStdString(c.text));
            if ((all || c.down != was.down) && c.down && tabs->currentWidget() != widget) {
                tabs->setCurrentWidget(widget);
            }
            if (all || c.colour != was.colour) {
                // A highlighted label is drawn in a dark green that stays readable on the strip.
                tabs->tabBar()->setTabTextColor(index, c.colour == station::Colour::Lime ? QColor(0, 120, 0)
                                                                                         : tabs->palette().color(QPalette::WindowText));
            }
            break;
        }
        case Kind::Button: {
            auto* button = static_cast<QAbstractButton*>(object);
            if ((all || c.down != was.down) && button->isCheckable() && button->isChecked() != c.down) {
                const QSignalBlocker block(button);
                button->setChecked(c.down);
            }
            if ((all || c.text != was.text) && !c.text.empty()) button->setText(QString::fromStdString(c.text));
            break;
        }
        case Kind::Edit: {
            auto* edit = static_cast<QLineEdit*>(object);
            const QString text = QString::fromStdString(c.text);
            // An empty text at the first copy leaves the field's own text; an empty text that
            // replaces one is the logic emptying the field.
            const bool shown = !c.text.empty() || (!all && !was.text.empty());
            if ((all || c.text != was.text) && shown && edit->text() != text) {
                edit->setText(text);
            }
            break;
        }
        case Kind::Memo: {
            auto* memo = static_cast<QPlainTextEdit*>(object);
            if (all || c.text != was.text) {
                const QString text = QString::fromStdString(c.text);
                const QString before = QString::fromStdString(was.text);
                if (!all && !was.text.empty() && text.startsWith(before + QLatin1Char('\n'))) {
                    // A log grows line by line: append, so the view keeps its place cheaply.
                    memo->appendPlainText(text.mid(before.size() + 1));
                } else {
                    memo->setPlainText(text);
                }
                memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
            }
            break;
        }
        case Kind::Label: {
            auto* label = static_cast<QLabel*>(object);
            if ((all || c.text != was.text) && !c.text.empty()) label->setText(QString::fromStdString(c.text));
            break;
        }
        case Kind::Combo: {
            auto* combo = static_cast<QComboBox*>(object);
            // A list the logic fills replaces the widget's items; a logic that keeps no list
            // leaves the widget's own.
            const bool listChanged = all ? !c.items.empty() : c.items != was.items;
            if (listChanged) {
                const QSignalBlocker block(combo);
                combo->clear();
                for (const std::string& item : c.items) combo->addItem(QString::fromStdString(item));
                combo->setCurrentIndex(c.itemIndex < combo->count() ? c.itemIndex : -1);
            }
            if ((all || c.itemIndex != was.itemIndex) && c.itemIndex < combo->count() &&
                combo->currentIndex() != c.itemIndex) {
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(c.itemIndex);
            }
            break;
        }
        case Kind::Widget: {
            if (auto* group = qobject_cast<QGroupBox*>(object);
                group != nullptr && (all || c.text != was.text) && !c.text.empty()) {
                group->setTitle(QString::fromStdString(c.text));
            }
            break;
        }
    }

    if (widget != nullptr && b.kind != Kind::TabPage && b.kind != Kind::Menu) {
        if (all || station::usable(c) != station::usable(was)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
                setTabsUsable(tabs, station::usable(c));
            } else {
                widget->setEnabled(station::usable(c));
            }
        }
        if (all || c.visible != was.visible) widget->setVisible(c.visible);
        if (all || c.colour != was.colour) applyColour(b, widget, c.colour);
    }
    b.applied = c;
    b.resync = false;
}

void PanelBinder::applyColour(Binding& b, QWidget* widget, station::Colour colour) {
    if (colour == station::Colour::Default) {
        widget->setPalette(b.ownPalette);
        return;
    }
    QPalette palette = b.ownPalette;
    const QColor shade = colourOf(colour);
    if (b.kind == Kind::Edit) {
        // A field's colour state is its background. A disabled field in its normal state
        // keeps the grey of a disabled field; a tripped or over-limit field shows its colour
        // also while it is disabled during a run, which is exactly when it trips.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, shade);
            palette.setColor(group, QPalette::Text, Qt::black);
        }
        if (colour != station::Colour::White) {
            palette.setColor(QPalette::Disabled, QPalette::Base, shade);
            palette.setColor(QPalette::Disabled, QPalette::Text, QColor(48, 48, 48));
        }
    } else {
        palette.setColor(QPalette::Window, shade);
        palette.setColor(QPalette::Button, shade);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

void PanelBinder::showFilteredText(QObject* object, Binding& binding) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    const QString text = QString::fromStdString(binding.control->text);
    if (edit != nullptr && edit->text() != text) {
        edit->setText(text);
    }
    binding.applied.text = binding.control->text;
}

bool PanelBinder::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease) {
        return QObject::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    Binding* b = edit != nullptr ? find(edit->objectName()) : nullptr;
    if (b == nullptr) {
        return false;
    }
    const std::string name = edit->objectName().toStdString();
    StationAccess station;
    station::Control& field = *b->control;
    if (!press) {
        field.text = edit->text().toStdString();
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            model_.keyRelease(name, field);
            showFilteredText(edit, *b);
        }
        return false;
    }
    const std::optional<char32_t> typed = typedCharacter(*static_cast<QKeyEvent*>(event));
    if (!typed) {
        return false;
    }
    // A typed character replaces the selected text: the filter judges the text it goes into.
    QString into = edit->text();
    if (edit->hasSelectedText()) {
        into.remove(edit->selectionStart(), edit->selectedText().size());
    }
    field.text = into.toStdString();
    const std::string judged = field.text;
    const std::optional<char32_t> passed = model_.keyPress(name, field, *typed);
    if (field.text != judged) {
        // The filter changed the field (emptied it): show that, with the character if it passed.
        showFilteredText(edit, *b);
        if (passed) {
            const char32_t c = *passed;
            edit->insert(QString::fromUcs4(&c, 1));
            field.text = edit->text().toStdString();
            b->applied.text = field.text;
        }
        return true;
    }
    field.text = edit->text().toStdString();
    if (!passed) {
        return true;  // dropped silently
    }
    if (*passed == *typed) {
        return false;  // the field inserts it as typed
    }
    // The filter replaced the character (',' becomes '.', '-' becomes '/'): insert that.
    const char32_t replacement = *passed;
    edit->insert(QString::fromUcs4(&replacement, 1));
    field.text = edit->text().toStdString();
    b->applied.text = field.text;
    return true;
}

}  // namespace app
