// The real main window on the offscreen platform: names, start-up, the Panel's picture in
// the widgets, clicks, keys and typed characters routed to the station.
#include "indicator_widgets.h"
#include "main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QStackedWidget>
#include <QComboBox>
#include <map>
#include <QGroupBox>
#include <QAccessible>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

#include <gtest/gtest.h>

#include "about_form.h"
#include "modal_answerer.h"
#include "program_folder.h"
#include "chart_view.h"
#include "help_window.h"
#include "panel_binder.h"
#include "thread_timer.h"
#include "window_test.h"

namespace {

using station::Colour;
using test_support::ModalAnswerer;
using Timer = station::Platform::StationTimer;

// Fixture for the real main window; the form, the modal answerer `modals`, the settings `folder`
// and the `widget<T>(name)`, `panel()` and `enterHandControl()` helpers come from `WindowTest`,
// and this class adds only the typing helper.
class MainFormTest : public test_support::WindowTest {
protected:
    // Types text into a widget one character at a time as the keyboard does (any script).
    static void type(QWidget* target, const QString& text) {
        // Each character is sent as a key press and then a key release, both with key code 0 and
        // the character as their text, so the field's filters see only the text, as they would for
        // any keyboard layout; iteration is per QChar, so a surrogate pair would go as two events.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            // sendEvent delivers the event straight to the widget and returns once it has been
            // handled, so the field's text can be checked right after type() returns.
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &release);
        }
    }
};

// In Google Test, a message streamed after EXPECT_TRUE is built only when the expectation fails,
// so front() is called only when the unbound list is not empty.
TEST_F(MainFormTest, EveryPanelControlHasAWidgetOfItsName) {
    EXPECT_TRUE(form->binder().unboundControls().empty())
        << "first unbound: " << form->binder().unboundControls().front();
    EXPECT_NE(widget<QWidget>("stBar"), nullptr);
    EXPECT_EQ(widget<QAction>("menuHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(widget<QAction>("menuBaseOpen")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tarvik Voziz v3.69D"));
}

// The state straight after the fixture builds the form: Back is down, zone 1 is checked, the
// auto-stop force and length hold 262 and 10, and the free tab is current; isVisibleTo(form)
// judges visibility against the form, which has not been shown.
TEST_F(MainFormTest, StartUpReturnsInZone1OnTheFreeLoadingTab) {
    EXPECT_TRUE(widget<QAbstractButton>("btBack")->isChecked());
    EXPECT_FALSE(widget<QAbstractButton>("btPlay")->isChecked());
    EXPECT_TRUE(widget<QAction>("mnZ1")->isChecked());
    EXPECT_FALSE(widget<QAction>("mnZ2")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("edAUTOSTOP")->text(), QStringLiteral("262"));
    EXPECT_EQ(widget<QLineEdit>("edAUTOSTOPLen")->text(), QStringLiteral("10"));
    EXPECT_EQ(widget<QTabWidget>("pcMode")->currentWidget()->objectName(), QStringLiteral("tabFree"));
    EXPECT_TRUE(widget<QWidget>("PanelFreeResult")->isVisibleTo(form.get()));
    EXPECT_FALSE(widget<QWidget>("PanelGostResult")->isVisibleTo(form.get()));
    // Both timers exist and both journals are open; COM1 is a device that does not exist,
    // so start-up reports the port alone.
    EXPECT_NE(form->platform().timer(Timer::Display), nullptr);
    EXPECT_NE(form->platform().timer(Timer::Training), nullptr);
    EXPECT_TRUE(form->platform().journalOpen(station::Journal::Gost10180));
    EXPECT_TRUE(form->platform().journalOpen(station::Journal::Gost12801));
    // Exactly one start-up message is allowed, so a second failing device or journal would fail
    // here, not only a message that leaves out COM1.
    ASSERT_EQ(modals.texts.size(), 1u);
    EXPECT_TRUE(modals.texts[0].contains(QStringLiteral("COM1")));
}

// Pressing Play with no set-up accepted is refused, and both sides must agree afterwards: the
// toolkit's checked state and the panel's `down` flags are back on Back.
TEST_F(MainFormTest, StartWithoutAnAcceptedSetUpReturnsTheButtonsToReturn) {
    auto* play = widget<QAbstractButton>("btPlay");
    play->click();
    EXPECT_FALSE(play->isChecked());
    EXPECT_TRUE(widget<QAbstractButton>("btBack")->isChecked());
    EXPECT_FALSE(panel().btPlay.down);
    EXPECT_TRUE(panel().btBack.down);
}

// Only a change in tickCount is checked, not how many ticks ran in the 450 ms, so the result does
// not depend on timer precision.
TEST_F(MainFormTest, TheThreadTimersDriveTheTicks) {
    const std::int32_t ticksBefore = form->station().state.display.tickCount;
    widget<QAction>("mnModelMode")->trigger();
    form->platform().setTimerEnabled(Timer::Display, true);
    form->platform().setTimerEnabled(Timer::Training, true);
    form->platform().wait(450);
    // Both timers are switched off before the checks, so no tick changes the state while it is
    // being read.
    form->platform().setTimerEnabled(Timer::Display, false);
    form->platform().setTimerEnabled(Timer::Training, false);
    EXPECT_NE(form->station().state.display.tickCount, ticksBefore);
    // The training tick exchanged with the model, and the display tick showed the link.
    EXPECT_GT(form->station().state.link.ioCount, 0);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("stBarPanel2"))->text().startsWith(QStringLiteral("СВЯЗЬ-ОК МОДЕЛЬ")));
}

// Model mode first, then each button click is followed by one display tick and five training
// ticks, so the station has processed each command before the next click, as it would at the
// timers' pace.
TEST_F(MainFormTest, AHandRunMadeThroughTheWindow) {
    widget<QAction>("mnModelMode")->trigger();
    for (const char* name : {"btFREEhand", "btFREEnew", "btPlay", "btUp", "btPLUS", "btPLUS"}) {
        widget<QAbstractButton>(name)->click();
        form->onDisplayTick();
        for (int i = 0; i < 5; ++i) {
            form->onTrainingTick();
        }
    }
    // A running test shows Play down and Back up, and the set-up field and the parameters menu are
    // locked; the two btPLUS presses leave the hand speed reading 2.00 in kN/s.
    EXPECT_TRUE(widget<QAbstractButton>("btPlay")->isChecked());
    EXPECT_FALSE(widget<QAbstractButton>("btBack")->isChecked());
    EXPECT_FALSE(widget<QLineEdit>("edAUTOSTOP")->isEnabled());
    EXPECT_FALSE(widget<QMenu>("mnParam")->menuAction()->isEnabled());
    EXPECT_EQ(widget<QLabel>("stHandSpeed")->text().trimmed(), QStringLiteral("2.00"));
    EXPECT_EQ(widget<QLabel>("lbHandSpeedUnit")->text(), QStringLiteral("V, кН/с"));
    // The press answers at the timers' pace: the platen meets the specimen within a few
    // seconds and the run's points reach the chart.
    form->platform().setTimerEnabled(Timer::Display, true);
    form->platform().setTimerEnabled(Timer::Training, true);
    // The loop polls in 100 ms waits and gives up after 10000 ms or once 3 points are drawn; the
    // check below only needs more than 1, so a run that has drawn 2 points by the time limit still
    // passes.
    for (int waited = 0; waited < 10000 && form->chart().drawnPoints(station::ChartView::ForceDeformation) < 3;
         waited += 100) {
        form->platform().wait(100);
    }
    form->platform().setTimerEnabled(Timer::Display, false);
    form->platform().setTimerEnabled(Timer::Training, false);
    EXPECT_GT(form->chart().drawnPoints(station::ChartView::ForceDeformation), 1u);
}

// Each station colour goes through applyPanel and is read back from the palette role that type of
// widget paints with: Base for the line edit, Window for the lamp frame and the plate label.
TEST_F(MainFormTest, ColoursFollowThePanel) {
    auto* autoStop = widget<QLineEdit>("edAUTOSTOP");
    auto* lamp = widget<QFrame>("ledRun");
    auto* plate = widget<QLabel>("stBreak");
    struct Case {
        Colour colour;
        QColor shown;
    };
    for (const Case& c : {Case{Colour::Yellow, QColor(255, 255, 0)}, Case{Colour::Red, QColor(255, 0, 0)},
                          Case{Colour::White, QColor(255, 255, 255)}}) {
        panel().edAUTOSTOP.colour = c.colour;
        form->applyPanel();
        EXPECT_EQ(autoStop->palette().color(QPalette::Base), c.shown);
    }
    // A disabled field in its normal state keeps the grey of a disabled field; tripped or
    // over the limit it shows that colour while disabled too (it trips during a run).
    const QColor disabledGrey = QLineEdit().palette().color(QPalette::Disabled, QPalette::Base);
    panel().edAUTOSTOP.enabled = false;
    panel().edAUTOSTOP.colour = Colour::White;
    form->applyPanel();
    EXPECT_EQ(autoStop->palette().color(QPalette::Disabled, QPalette::Base), disabledGrey);
    for (const Case& c : {Case{Colour::Yellow, QColor(255, 255, 0)}, Case{Colour::Red, QColor(255, 0, 0)}}) {
        panel().edAUTOSTOP.colour = c.colour;
        form->applyPanel();
        EXPECT_FALSE(autoStop->isEnabled());
        EXPECT_EQ(autoStop->palette().color(QPalette::Disabled, QPalette::Base), c.shown);
        // What the screen shows: the field's own pixels in its colour.
        const QImage picture = autoStop->grab().toImage();
        // A pixel in the middle of the width, three rows from the top, is read from a grab of the
        // widget, so the colour must also reach painting and not only the palette.
        EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, 3)), c.shown);
    }
    for (const Case& c : {Case{Colour::Lime, QColor(0, 255, 0)}, Case{Colour::Silver, QColor(192, 192, 192)}}) {
        panel().ledRun.colour = c.colour;
        panel().stBreak.colour = c.colour;
        form->applyPanel();
        EXPECT_EQ(lamp->palette().color(QPalette::Window), c.shown);
        EXPECT_EQ(plate->palette().color(QPalette::Window), c.shown);
    }
}

// The form is shown here because isVisible() is false for every widget of a hidden window; the
// start-up test used isVisibleTo for that reason.
TEST_F(MainFormTest, EnabledVisibleTextAndDownFollowThePanel) {
    form->show();
    auto* accept = widget<QAbstractButton>("btFREEnew");
    auto* cycles = widget<QLabel>("lbCycle");
    auto* pump = widget<QAbstractButton>("btPUMP");
    auto* param = widget<QMenu>("mnParam");

    // Five properties of different kinds change before a single applyPanel, so one pass has to
    // carry all of them, including a menu's enabled state, which is read through its menuAction.
    panel().btFREEnew.enabled = false;
    panel().lbCycle.visible = true;
    panel().lbCycle.text = "3";
    panel().btPUMP.down = true;
    panel().mnParam.enabled = false;
    form->applyPanel();
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_TRUE(cycles->isVisible());
    EXPECT_EQ(cycles->text(), QStringLiteral("3"));
    EXPECT_TRUE(pump->isChecked());
    EXPECT_FALSE(param->menuAction()->isEnabled());

    // An empty text leaves the widget's own caption.
    panel().btFREEnew.enabled = true;
    panel().lbCycle.visible = false;
    panel().lbCycle.text.clear();
    panel().btPUMP.down = false;
    panel().mnParam.enabled = true;
    form->applyPanel();
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_FALSE(cycles->isVisible());
    // The label still reads "3" after the panel's text was cleared.
    EXPECT_EQ(cycles->text(), QStringLiteral("3"));
    EXPECT_FALSE(pump->isChecked());
    EXPECT_TRUE(param->menuAction()->isEnabled());
    // The accept button still shows its own caption after its panel text stayed empty throughout.
    EXPECT_EQ(accept->text(), QStringLiteral("Принять"));
}

TEST_F(MainFormTest, StatusBarPanelsShareTheBarInTheirProportionsAndShowTheirTexts) {
    // Relative widths of the five status panels; each panel's width divided by the first panel's
    // width must lie within 15% of the table's ratio, e.g. panel 1: 250/120 ≈ 2.08, allowed 2.08 ±
    // 0.31.
    const double widths[] = {120, 250, 220, 230, 200};
    // Two window sizes, so the proportions must hold when the bar shrinks and not only at one
    // width.
    for (const QSize size : {QSize(1400, 900), QSize(1012, 700)}) {
        form->resize(size);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // A short wait after exposure lets the status bar lay out its labels before their widths
        // are read.
        QTest::qWait(20);
        const int first = form->findChild<QLabel*>(QStringLiteral("stBarPanel0"))->width();
        ASSERT_GT(first, 0);
        for (int i = 1; i < 5; ++i) {
            auto* label = form->findChild<QLabel*>(QStringLiteral("stBarPanel%1").arg(i));
            ASSERT_NE(label, nullptr);
            EXPECT_NEAR(label->width() / static_cast<double>(first), widths[i] / widths[0], 0.15 * widths[i] / widths[0])
                << i << " at " << size.width();
        }
    }
    // One call here and nine in the loop make ten display ticks in all.
    form->onDisplayTick();
    for (int i = 0; i < 9; ++i) {
        form->onDisplayTick();  // the tenth tick writes the machine and the scale
    }
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("stBarPanel1"))->text().contains(QStringLiteral("250 кН")));
    // Panel 0 shows the COM1 port error reported at start-up.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("stBarPanel0"))->text(), QStringLiteral("Порт COM1 - ошибка"));
}

// elideKeepingTail is given a text, a marker and a width; at each of the three widths the result
// must fit, must keep everything from the marker " / Шкала=" to the end, must still begin with the
// text's first letter and must contain an ellipsis, so the cut falls in the machine name.
TEST_F(MainFormTest, ALongMachineNameGivesWayAndTheScaleStaysReadable) {
    auto* label = form->findChild<QLabel*>(QStringLiteral("stBarPanel1"));
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics(label->font());
    const QString text = QStringLiteral("Машина: Пресс гидравлический испытательный ПГМ-1000МГ4 заводской / Шкала= 1000 кН");
    for (const int width : {120, 180, 260}) {
        const QString shown = app::elideKeepingTail(text, QStringLiteral(" / Шкала="), metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" / Шкала= 1000 кН"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("М"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    }
    // Too narrow even for the scale: cut at the end like any other text.
    const QString tiny = app::elideKeepingTail(text, QStringLiteral(" / Шкала="), metrics, 40);
    EXPECT_LE(metrics.horizontalAdvance(tiny), 40);
    // With an empty marker and a text that fits, the text comes back unchanged.
    EXPECT_EQ(app::elideKeepingTail(QStringLiteral("Порт COM1 - ОК"), {}, metrics, 400), QStringLiteral("Порт COM1 - ОК"));
}

TEST_F(MainFormTest, AnEmptyFieldIsNamedInItsMessage) {
    // modals.expect is given the message this test provokes; the message is also checked in full
    // below.
    modals.expect(QStringLiteral("не является целым числом"));
    widget<QAbstractButton>("btFREEhand")->click();
    form->onDisplayTick();
    auto* area = widget<QLineEdit>("edFREEsize");
    area->selectAll();
    // The field is emptied with real key clicks rather than setText, so the change goes through
    // the field's own key handling.
    QTest::keyClick(area, Qt::Key_Backspace);
    ASSERT_TRUE(area->text().isEmpty());
    const std::size_t before = modals.texts.size();
    widget<QAbstractButton>("btFREEnew")->click();
    // The click on Accept must raise exactly one message; it names the field by its caption and
    // quotes the empty text.
    ASSERT_EQ(modals.texts.size(), before + 1);
    EXPECT_EQ(modals.texts.back(), QStringLiteral("Поле «Площадь, мм.кв.»: \"\" не является целым числом"));
    // The set-up must stay unaccepted: Accept stays enabled.
    EXPECT_TRUE(panel().btFREEnew.enabled) << "the programme was armed with an unreadable area";
}

// What a screen reader finds: every control of the window has a name of its own, and no two
// controls of one group share a name.
TEST_F(MainFormTest, EveryControlHasAnAccessibleNameOfItsOwn) {
    // The key is the pair (group widget, accessible name) and the value is the control name;
    // emplace returns fresh == false when a second control brings a pair already present, and `at`
    // then points at the first control's entry.
    std::map<std::pair<QWidget*, QString>, QString> seen;  // (group, name) -> control
    int controls = 0;
    form->station().panel.forEachControl([&](std::string_view controlName, const station::Control&) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(controlName.data(), static_cast<qsizetype>(controlName.size())));
        // Controls with no widget, or whose widget is not a button, line edit or combo box, are
        // skipped and not counted.
        if (w == nullptr ||
            (qobject_cast<QAbstractButton*>(w) == nullptr && qobject_cast<QLineEdit*>(w) == nullptr &&
             qobject_cast<QComboBox*>(w) == nullptr)) {
            return;
        }
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(accessible, nullptr) << controlName;
        const QString name = accessible->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << controlName << " has no accessible name";
        // Its group: the group box around it, else the tab page it is on, else the window.
        QWidget* group = w->parentWidget();
        // The climb stops at a group box, at a top-level window, or at a widget whose parent is a
        // QStackedWidget; a tab widget keeps its pages in a stacked widget, so that widget is the
        // tab page.
        while (group != nullptr && qobject_cast<QGroupBox*>(group) == nullptr && !group->isWindow() &&
               qobject_cast<QStackedWidget*>(group->parentWidget()) == nullptr) {
            group = group->parentWidget();
        }
        if (auto* box = qobject_cast<QGroupBox*>(group)) {
            // A control whose accessible name is its group box's title would be read out as the
            // group and not as itself.
            EXPECT_NE(name, box->title()) << controlName << " is named after its group";
        }
        const auto [at, fresh] = seen.emplace(std::pair{group, name}, QString::fromLatin1(controlName.data()));
        EXPECT_TRUE(fresh) << controlName << " and " << at->second.toStdString() << " share the name "
                           << name.toStdString();
    });
    // More than 40 controls must have been counted, so the test cannot pass by skipping nearly all
    // of them.
    EXPECT_GT(controls, 40);
}

// A screen reader's action on a button runs the same command as a click: a checkable
// button's toggle as well as a plain button's press.
TEST_F(MainFormTest, AnAccessibilityActionRunsTheButtonsCommand) {
    auto* pump = widget<QAbstractButton>("btPUMP");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pump);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // The pending flag is cleared first, so only the accessibility action can set it again.
    form->station().state.link.pendingDriveCommand = false;
    // The toggle action must behave like a click on btPUMP: the panel's button goes down, a drive
    // command is queued, the pump is locked for 1 second and the button is disabled meanwhile.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(panel().btPUMP.down);
    EXPECT_TRUE(form->station().state.link.pendingDriveCommand) << "the pump's command did not run";
    EXPECT_EQ(form->station().state.drive.pumpLockSeconds, 1);
    EXPECT_FALSE(pump->isEnabled());

    // A click runs the command once (the toggle it makes is not run a second time).
    widget<QAbstractButton>("bt10X")->click();
    // bt10X sets the hand speed increment to 10.
    EXPECT_DOUBLE_EQ(form->station().state.drive.handSpeedIncrement, 10.0);
    // The drive buttons accept keyboard focus by Tab, so they can be reached without a mouse.
    EXPECT_TRUE(widget<QAbstractButton>("btPlay")->focusPolicy() & Qt::TabFocus) << "drive buttons take focus";
}

// bt1X is down at start; clicking it again must not leave the group with no button down.
TEST_F(MainFormTest, ClickingAnExclusiveButtonThatIsDownLeavesItDown) {
    auto* step = widget<QAbstractButton>("bt1X");
    ASSERT_TRUE(step->isChecked());
    step->click();  // the toolkit unchecks it; the station keeps it down
    EXPECT_TRUE(panel().bt1X.down);
    EXPECT_TRUE(step->isChecked());
    // Clicking bt10X moves the choice: bt10X is down and checked, and bt1X is unchecked.
    widget<QAbstractButton>("bt10X")->click();
    EXPECT_TRUE(panel().bt10X.down);
    EXPECT_FALSE(step->isChecked());
    EXPECT_TRUE(widget<QAbstractButton>("bt10X")->isChecked());
}

// cbAutoStopLenEn has no command, so each click only flips its panel `down` flag, both ways.
TEST_F(MainFormTest, AControlWithoutACommandTakesTheOperatorsChoice) {
    auto* lengthStop = widget<QCheckBox>("cbAutoStopLenEn");
    ASSERT_FALSE(panel().cbAutoStopLenEn.down);
    lengthStop->click();
    EXPECT_TRUE(panel().cbAutoStopLenEn.down);
    EXPECT_TRUE(lengthStop->isChecked());
    lengthStop->click();
    EXPECT_FALSE(panel().cbAutoStopLenEn.down);
}

TEST_F(MainFormTest, KeystrokeFiltersActOnTheRealFields) {
    struct Case {
        const char* field;
        QString before;
        QString typed;  // characters typed one by one
        QString after;
    };
    // Examples: in the cycle count a second "0" after "0" is dropped, but "5" after it gives "05";
    // in the speed field a comma comes out as a point, so ",5" after "0" gives "0.5"; in
    // edAUTOSTOP the "x" is dropped and typing stops at four characters, so "12x3456" gives
    // "1234"; in the date field "." and "-" both come out as "/"; in the specimen mark Cyrillic
    // letters and "-" pass.
    const Case cases[] = {
        {"edFreeCycleCount", QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
        {"edFreeCycleCount", QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("05")},
        {"edFreeSimpleSetForce", QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("100")},
        {"edFreeSimpleSetSpeed", QStringLiteral("0"), QStringLiteral(",5"), QStringLiteral("0.5")},
        {"edFreeSimpleSetSpeed", QStringLiteral("0."), QStringLiteral("0"), QStringLiteral("0.0")},
        {"edFreeSimpleSetSpeed", QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("0.5")},  // 3 at most
        {"edAUTOSTOP", QString(), QStringLiteral("12x3456"), QStringLiteral("1234")},
        {"edGOSTdate", QString(), QStringLiteral("01.02-2010"), QStringLiteral("01/02/2010")},
        {"edFREEmarka", QString(), QStringLiteral("Куб-7"), QStringLiteral("Куб-7")},
    };
    for (const Case& c : cases) {
        auto* edit = widget<QLineEdit>(c.field);
        // The field holds `before` as if the operator had typed it.
        edit->setText(c.before);
        emit edit->textEdited(c.before);
        // The cursor goes to the end without selecting, so typed characters append to `before`.
        edit->end(false);
        edit->setFocus();
        type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.after) << c.field << " typed " << c.typed.toStdString();
        // What the field shows is what the station reads.
        form->station().panel.forEachControl([&](std::string_view name, station::Control& control) {
            if (name == c.field) {
                EXPECT_EQ(control.text, c.after.toStdString()) << c.field;
            }
        });
    }
    // Backspace: dropped in a strict field, deletes in a digits field.
    auto* mass = widget<QLineEdit>("edGOSTmassa");
    mass->setText(QStringLiteral("500"));
    mass->end(false);
    // In edGOSTmassa Backspace is ignored and "500" stays; in edAUTOSTOP it deletes the last
    // digit, 262 → 26.
    QTest::keyClick(mass, Qt::Key_Backspace);
    EXPECT_EQ(mass->text(), QStringLiteral("500"));
    auto* force = widget<QLineEdit>("edAUTOSTOP");
    force->setText(QStringLiteral("262"));
    force->end(false);
    QTest::keyClick(force, Qt::Key_Backspace);
    EXPECT_EQ(force->text(), QStringLiteral("26"));
}

TEST_F(MainFormTest, ATabChangeTheStationRefusesSnapsBack) {
    auto* tabs = widget<QTabWidget>("pcMode");
    auto* gost = widget<QWidget>("tabGost");
    // setCurrentWidget emits the same change signal as a click on the tab, so the station judges
    // the change and the GOST result panel becomes visible.
    tabs->setCurrentWidget(gost);  // as the operator's click on the tab does
    EXPECT_EQ(tabs->currentWidget(), gost);
    EXPECT_TRUE(panel().tabGost.down);
    EXPECT_TRUE(widget<QWidget>("PanelGostResult")->isVisibleTo(form.get()));

    tabs->setCurrentWidget(widget<QWidget>("tabFree"));
    // testRunning is set directly instead of accepting a set-up; with it set the station refuses
    // the change to the GOST tab and the tab widget returns to the free tab.
    form->station().state.run.testRunning = true;  // a set-up has been accepted
    tabs->setCurrentWidget(gost);
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabFree"));
    EXPECT_TRUE(panel().tabFree.down);
}

TEST_F(MainFormTest, HandControlKeysReachTheStationBeforeTheFocusedField) {
    form->show();
    enterHandControl();
    auto* field = widget<QLineEdit>("edAUTOSTOP");
    // The window has to be active for keys to reach the focused field, so the test waits for
    // activation before checking focus.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    field->setFocus();
    ASSERT_EQ(form->station().state.drive.handSpeedStep, 1);
    ASSERT_EQ(QApplication::focusWidget(), field);
    // With focus in the field, PageDown moves the hand speed step from 1 to 2 and checks bt01X,
    // and Up checks btUp: the station reads these keys before the field does.
    QTest::keyClick(field, Qt::Key_PageDown);
    EXPECT_EQ(form->station().state.drive.handSpeedStep, 2);
    EXPECT_TRUE(widget<QAbstractButton>("bt01X")->isChecked());
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_TRUE(widget<QAbstractButton>("btUp")->isChecked());
    // Other keys still reach the field (its text is 262, the length limit 4).
    field->end(false);
    type(field, QStringLiteral("1"));
    EXPECT_EQ(field->text(), QStringLiteral("2621"));
}

TEST_F(MainFormTest, DriveButtonImagesFollowTheLatches) {
    auto* back = widget<QAbstractButton>("btBack");
    // Two glyphs that must exist and differ, or the icon comparisons below would prove nothing.
    const QPixmap normal = form->glyph(QStringLiteral("back1"));
    const QPixmap pressed = form->glyph(QStringLiteral("back2"));
    ASSERT_FALSE(normal.isNull()) << "the build draws Res/back1.bmp";
    ASSERT_FALSE(pressed.isNull());
    ASSERT_NE(normal.toImage(), pressed.toImage());
    // Compares the button's icon, rendered at the glyph's own size, with the glyph pixel for
    // pixel.
    const auto shows = [&](const QPixmap& image) {
        return back->icon().pixmap(image.size()).toImage() == image.toImage();
    };
    EXPECT_TRUE(shows(normal));
    form->onDisplayTick();  // btBack is down: its latch is set
    EXPECT_TRUE(shows(pressed));
    // Clicking Stop and one display tick take Back's latch away, and its normal image returns.
    widget<QAbstractButton>("btStop")->click();
    form->onDisplayTick();
    EXPECT_TRUE(shows(normal));
}

// After an auto-stop the operator returns the press while the force is still over the stop
// level: only "в Исходное" shows its pressed image.
TEST_F(MainFormTest, OnlyTheActiveDriveButtonLooksPressedAfterAnAutoStopAndReturn) {
    widget<QAction>("mnModelMode")->trigger();
    // The same click-and-tick sequence as the hand run, stopping after btUp, so a run is going up
    // when the force is raised.
    for (const char* name : {"btFREEhand", "btFREEnew", "btPlay", "btUp"}) {
        widget<QAbstractButton>(name)->click();
        form->onDisplayTick();
        for (int i = 0; i < 5; ++i) {
            form->onTrainingTick();
        }
    }
    ASSERT_TRUE(panel().btPlay.down);
    // Every sample in the five-sample force window is set to 28000, so one display tick sees the
    // force above the 262 kN stop level and raises Stop.
    form->station().state.measure.window5[station::MeasurementState::kForce].fill(28000);  // 267 kN
    form->onDisplayTick();
    ASSERT_TRUE(panel().btStop.down);
    widget<QAbstractButton>("btBack")->click();
    form->onDisplayTick();
    // Two display ticks after the click on Back let the latches and the images settle before they
    // are read.
    form->onDisplayTick();
    const auto shows = [&](const char* button, const char* image) {
        const QPixmap glyph = form->glyph(QString::fromLatin1(image));
        return widget<QAbstractButton>(button)->icon().pixmap(glyph.size()).toImage() == glyph.toImage();
    };
    EXPECT_TRUE(shows("btBack", "back2"));
    EXPECT_TRUE(shows("btStop", "stop1")) << "Стоп still looks pressed beside в Исходное";
    EXPECT_TRUE(shows("btPlay", "play1"));
}

TEST_F(MainFormTest, ChartFollowsPointsViewsAndClearing) {
    auto& chart = form->station().chart;
    using View = station::ChartView;
    // Two points appear in the force-deformation view after one applyPanel.
    chart.addTestPoint(0.1, 1.0, 0.05);
    chart.addTestPoint(0.2, 2.0, 0.10);
    form->applyPanel();
    EXPECT_EQ(form->chart().drawnPoints(View::ForceDeformation), 2u);
    chart.addTestPoint(0.15, 3.0, 0.15);  // unloading: deformation steps back
    form->applyPanel();
    // After the step back, both views show all three points, so no point is dropped.
    EXPECT_EQ(form->chart().drawnPoints(View::ForceTime), 3u);
    EXPECT_EQ(form->chart().drawnPoints(View::ForceDeformation), 3u);

    // btET switches the chart to deformation against time: only that series is shown, the axis
    // labels change, and the left axis's upper bound is taken from the chart model's left maximum.
    widget<QAbstractButton>("btET")->click();
    EXPECT_TRUE(form->chart().seriesShown(View::DeformationTime));
    EXPECT_FALSE(form->chart().seriesShown(View::ForceDeformation));
    EXPECT_EQ(form->chart().xAxis->label(), QStringLiteral("Время, с"));
    EXPECT_EQ(form->chart().yAxis->label(), QStringLiteral("Деформация, мм"));
    EXPECT_DOUBLE_EQ(form->chart().yAxis->range().upper, chart.left.maximum);

    // Cleared and refilled within one command: the drawing starts afresh.
    chart.clearPoints();
    for (int i = 0; i < 5; ++i) {
        chart.addTestPoint(i * 0.5, i * 10.0, i * 1.0);
    }
    form->applyPanel();
    EXPECT_EQ(form->chart().drawnPoints(View::DeformationTime), 5u);
}

TEST_F(MainFormTest, PointerOverTheChartShowsTheValues) {
    form->show();
    auto& view = form->chart();
    // The axes are set to 0–10 on the left and 0–2 at the bottom, and the pointer is placed at the
    // pixel of x 1.5, y 7.25.
    form->station().chart.setLeft(0, 10, 1);
    form->station().chart.setBottom(0, 2, 0.5);
    form->station().chart.showOnly(station::ChartView::ForceDeformation);
    form->applyPanel();
    view.replot();
    const QPoint at(static_cast<int>(view.xAxis->coordToPixel(1.5)), static_cast<int>(view.yAxis->coordToPixel(7.25)));
    QTest::mouseMove(&view, at);
    // Besides QTest::mouseMove, a move event is sent straight to the chart view, so the view's own
    // handler runs with the exact point.
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(widget<QLabel>("stX")->text().startsWith(QStringLiteral("X=1.5")));
    // The value labels read X=1.5 and begin with Y=7.2, and the pointer over the plot is a cross.
    EXPECT_TRUE(widget<QLabel>("stY")->text().startsWith(QStringLiteral("Y=7.2")));
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
}

TEST_F(MainFormTest, WheelAndDraggedRectangleGoToTheChartModel) {
    form->show();
    auto& view = form->chart();
    auto& chart = form->station().chart;
    chart.setLeft(0, 100, 10);
    chart.setBottom(0, 100, 10);
    form->applyPanel();
    view.replot();
    // One notch of the wheel down (-120) at the plot's centre narrows the bottom range from 0–100
    // to 1–99 here, one unit at each end, in the chart model and on the drawn axis alike.
    const QPoint centre = view.axisRect()->rect().center();
    QWheelEvent down(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &down);
    EXPECT_DOUBLE_EQ(chart.bottom.minimum, 1);
    EXPECT_DOUBLE_EQ(chart.bottom.maximum, 99);
    EXPECT_DOUBLE_EQ(view.xAxis->range().lower, 1);

    // The ranges changed, so the chart is redrawn before data coordinates are turned into pixels.
    view.replot();
    const auto pixel = [&](double x, double y) {
        return QPointF(view.xAxis->coordToPixel(x), view.yAxis->coordToPixel(y));
    };
    // A left-button drag from data (20, 80) to (60, 40) must zoom to 20–60 at the bottom and 40–80
    // on the left; the tolerance of 0.5 covers pixel rounding.
    const QPointF from = pixel(20, 80);
    const QPointF to = pixel(60, 40);
    QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent drag(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drag);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    EXPECT_TRUE(chart.zoom.zoomed);
    EXPECT_NEAR(chart.bottom.minimum, 20, 0.5);
    EXPECT_NEAR(chart.bottom.maximum, 60, 0.5);
    EXPECT_NEAR(chart.left.minimum, 40, 0.5);
    EXPECT_NEAR(chart.left.maximum, 80, 0.5);
    EXPECT_NEAR(view.yAxis->range().upper, 80, 0.5);
}

TEST_F(MainFormTest, HelpOpensOnceAndAboutCloses) {
    auto* help = widget<QAction>("menuHelp");
    // Help opened twice must give back the same window, and only one help window may exist among
    // all top-level widgets.
    help->trigger();
    app::THelpForm* first = form->platform().helpWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Tarvik Справка"));
    EXPECT_TRUE(first->toPlainText().contains(QStringLiteral("Авто-стоп")));
    help->trigger();
    EXPECT_EQ(form->platform().helpWindow(), first);
    int helpWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        helpWindows += qobject_cast<app::THelpForm*>(w) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(helpWindows, 1);

    // The answerer records the About box's title and `aboutFixed` when it closes the box.
    widget<QAction>("menuAbout")->trigger();  // returns once the click has closed it
    EXPECT_EQ(modals.aboutTitle, QStringLiteral("О программе..."));
    EXPECT_TRUE(modals.aboutFixed);
}

TEST_F(MainFormTest, CloseRunsTheCloseSequence) {
    // Closing the form deletes both timers and writes TarvikVerez.ini into the test's program
    // folder.
    form->close();
    EXPECT_EQ(form->platform().timer(Timer::Display), nullptr);
    EXPECT_EQ(form->platform().timer(Timer::Training), nullptr);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("TarvikVerez.ini"))));
}

}  // namespace
