// The operator's safety at the real window: nothing opened during a run blocks АВАРИЯ,
// Стоп and в Исходное; the keyboard alone returns the press and triggers the emergency;
// the notes window never stands above a box. With the timers held (training mode), and
// against tools/press-sim on a pseudo-terminal.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "station/actions.h"
#include "measure/run_lock.h"
#include "modal_answerer.h"
#include "note_form.h"
#include "panel_binder.h"
#include "press_sim_process.h"
#include "program_folder.h"
#include "station_lock.h"
#include "records/journal_writes.h"
#include "window_test.h"

namespace {

using test_support::ModalAnswerer;

// Whether the operator can use a command's widget: a button, a menu item or a whole menu.
bool widgetEnabled(QObject* object) {
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu->menuAction()->isEnabled();
    if (auto* action = qobject_cast<QAction*>(object)) return action->isEnabled();
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->isEnabled();
    return false;
}

// Counts the modal windows that open while it lives, closing each at once.
class ModalWatch {
public:
    ModalWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++opened;
                modal->close();
            }
        });
        timer_.start();
    }
    int opened = 0;

private:
    QTimer timer_;
};

class OperatorSafetyTest : public test_support::WindowTest {
protected:
    void runTicks(int displayTicks) {
        for (int i = 0; i < displayTicks; ++i) {
            for (int j = 0; j < 10; ++j) form->onTrainingTick();
            form->onDisplayTick();
        }
    }
    // A hand run in training mode through the window, loading upwards.
    void startHandRun() {
        widget<QAction>("mnModelMode")->trigger();
        runTicks(3);
        for (const char* name : {"btFREEhand", "btFREEnew", "btPlay", "btUp", "btPLUS", "btPLUS"}) {
            widget<QAbstractButton>(name)->click();
            runTicks(1);
        }
        ASSERT_TRUE(panel().btPlay.down);
    }
    void showAndActivate() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Presses a key on a drive button that has the keyboard focus.
    void keyOnFocused(const char* button, Qt::Key key) {
        auto* w = widget<QAbstractButton>(button);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w);
        QTest::keyClick(w, key);
    }
};

}  // namespace

// "Протокол", "В CSV...", the results files, the journal menu, "Параметры" and the about box
// cannot be used while the hand run loads, and their commands opened by name open nothing;
// the drive buttons and АВАРИЯ stay usable. After Stop they are back.
TEST_F(OperatorSafetyTest, NothingThatOpensAWindowCanBeUsedWhileTheRunLoads) {
    {
        // A record in each journal, so that "Протокол" has something to print when usable.
        app::StationAccess lock;
        station::Station& s = form->station();
        s.panel.btGOSTWrite.enabled = true;
        s.panel.btSave12801.enabled = true;
        station::Gost10180Series series;
        series.specimenCount = "2";
        series.specimenSize = "100";
        series.moisture = "0";
        ASSERT_TRUE(station::writeGost10180Record(s, series));
        ASSERT_TRUE(station::writeGost12801Record(s, station::Gost12801Series{}));
    }
    startHandRun();
    ModalWatch watch;
    for (const station::ModalCommand& command : station::modalCommands()) {
        const QString name = QString::fromLatin1(command.name.data(), static_cast<qsizetype>(command.name.size()));
        QObject* object = form->findChild<QObject*>(name);
        ASSERT_NE(object, nullptr) << command.name;
        EXPECT_FALSE(widgetEnabled(object)) << command.name << ": " << command.opens;
        form->binder().click(name);  // as a shortcut or an assistive tool would press it
        QTest::qWait(20);
    }
    EXPECT_EQ(watch.opened, 0);
    for (const char* name : {"btPlay", "btStop", "btBack", "btEM"}) {
        EXPECT_TRUE(widget<QWidget>(name)->isEnabled()) << name;
    }
    // The run stopped: what was usable before it is usable again.
    widget<QAbstractButton>("btStop")->click();
    runTicks(2);
    for (const char* name : {"btGOSTprotocol", "btExport10180", "btExport12801", "btPrint12801"}) {
        EXPECT_TRUE(widget<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(widget<QAction>("menuAbout")->isEnabled());
}

// Tab reaches АВАРИЯ right after the drive buttons; a focused drive button does what its
// caption says with Space and Enter, so a focused "в Исходное" returns the hand run.
TEST_F(OperatorSafetyTest, AFocusedDriveButtonDoesWhatItsCaptionSaysWithSpaceAndEnter) {
    showAndActivate();
    startHandRun();
    QWidget* chain[] = {widget<QWidget>("btPlay"), widget<QWidget>("btStop"), widget<QWidget>("btBack"),
                        widget<QWidget>("btEM")};
    chain[0]->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chain[i]) << i;
    }

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        widget<QAbstractButton>("btPlay")->click();
        runTicks(1);
        ASSERT_TRUE(panel().btPlay.down);
        keyOnFocused("btBack", key);
        EXPECT_TRUE(panel().btBack.down);
        EXPECT_FALSE(panel().btPlay.down);
        EXPECT_FALSE(panel().btStop.down);
        runTicks(1);
        // Return leaves hand control's keys; Space on the focused button still returns.
        keyOnFocused("btBack", key);
        EXPECT_TRUE(panel().btBack.down);
        EXPECT_FALSE(panel().btPlay.down) << "the key never starts the press";
    }
    widget<QAbstractButton>("btPlay")->click();
    runTicks(1);
    keyOnFocused("btStop", Qt::Key_Return);
    EXPECT_TRUE(panel().btStop.down);
    // With no drive button focused, Space is still hand control's Start/Stop.
    runTicks(1);
    auto* other = widget<QWidget>("btFT");
    other->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), other);
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_TRUE(panel().btPlay.down);
}

// F12 is АВАРИЯ wherever the focus is, even inside a modal box, and never starts the press.
TEST_F(OperatorSafetyTest, F12IsTheEmergencyFromAnyWindowAndInsideAModalBox) {
    showAndActivate();
    startHandRun();
    widget<QAbstractButton>("btPUMP")->click();
    ASSERT_TRUE(panel().btPUMP.down);
    widget<QAbstractButton>("btBack")->setFocus();
    QTest::keyClick(widget<QWidget>("btBack"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), widget<QWidget>("btEM"));
    EXPECT_TRUE(widget<QWidget>("btEM")->toolTip().contains(QStringLiteral("F12")));

    auto* other = widget<QWidget>("btFT");  // the chart's view button
    other->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), other);
    QTest::keyClick(other, Qt::Key_F12);
    EXPECT_FALSE(panel().btPUMP.down);
    EXPECT_TRUE(panel().btBack.down);
    EXPECT_FALSE(form->station().state.run.testRunning);

    // A box of the program is open: F12 still reaches the station.
    runTicks(20);  // the pump button takes a second press only after a second
    widget<QAbstractButton>("btPUMP")->click();
    ASSERT_TRUE(panel().btPUMP.down);
    QDialog box(form.get());
    box.setWindowTitle(QStringLiteral("Внимание"));
    auto* boxField = new QLineEdit(&box);
    bool pumpOffInside = false;
    QTimer::singleShot(0, &box, [&] {
        box.activateWindow();
        boxField->setFocus();
        if (QTest::qWaitFor([&] { return QApplication::focusWidget() == boxField; })) {
            QTest::keyClick(boxField, Qt::Key_F12);
            pumpOffInside = !panel().btPUMP.down && panel().btBack.down;
        }
        box.reject();
    });
    box.exec();
    EXPECT_TRUE(pumpOffInside);
    EXPECT_TRUE(boxField->text().isEmpty());
}

// Alt with the underlined letter of each menu opens it; the letters are unique.
TEST_F(OperatorSafetyTest, TheMenusOpenWithAltAndTheirUnderlinedLetters) {
    showAndActivate();
    QSet<QString> letters;
    const QList<QAction*> titles = form->menuBar()->actions();
    ASSERT_EQ(titles.size(), 3);
    for (QAction* title : titles) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(mnemonic.isEmpty()) << title->text().toStdString();
        letters.insert(mnemonic.toString());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The letter as the keyboard sends it: its key code and its text, with Alt.
        const QKeyCombination combination = mnemonic[0];
        const QString letter = QString(QChar(static_cast<char16_t>(combination.key()))).toLower();
        QTest::sendKeyEvent(QTest::Press, form.get(), combination.key(), letter, combination.keyboardModifiers());
        QTest::sendKeyEvent(QTest::Release, form.get(), combination.key(), letter, combination.keyboardModifiers());
        QMenu* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(opened, nullptr) << title->text().toStdString();
        EXPECT_EQ(opened, title->menu());
        opened->close();
    }
    EXPECT_EQ(letters.size(), 3);
}

// The notes window is a tool window of the main window, not one kept above all others. A
// box the program opens belongs to the main window as well and is modal, so the window
// system puts it, the newer of the two, above the notes window.
TEST_F(OperatorSafetyTest, TheNotesWindowNeverStandsAboveABoxOfTheProgram) {
    showAndActivate();
    app::TnoteForm& notes = form->notesWindow();
    widget<QAction>("menuBaseOpen")->trigger();
    ASSERT_TRUE(notes.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notes));
    EXPECT_EQ(notes.windowType(), Qt::Tool);
    EXPECT_FALSE(notes.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(notes.windowHandle()->transientParent(), form->windowHandle());

    // What the box's window is, read while it is open (it is gone once the box has closed).
    bool boxSeen = false;
    QWindow* boxOwner = nullptr;
    Qt::WindowModality boxModality = Qt::NonModal;
    QTimer::singleShot(0, form.get(), [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box->windowHandle() != nullptr) {
            boxSeen = true;
            boxOwner = box->windowHandle()->transientParent();
            boxModality = box->windowHandle()->modality();
        }
    });
    modals.expect(QStringLiteral("Проверка"));
    form->platform().warningBox("Проверка");
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(boxOwner, form->windowHandle());
    EXPECT_EQ(boxModality, Qt::ApplicationModal);
    EXPECT_TRUE(notes.isVisible()) << "the notes window stays open beside the box";
}

namespace {

class OperatorSafetySimTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(sim.device().isEmpty()) << "press-sim did not start";
        ASSERT_TRUE(test_support::prepareProgramFolder(
            folder, "LINK_PORT=COM1\r\nCOM1_DEVICE=" + sim.device().toUtf8() + "\r\n"));
        form = std::make_unique<app::TMainForm>(folder.path());
    }
    void TearDown() override {
        if (form) form->close();
        form.reset();
    }
    bool waitFor(const std::function<bool()>& done, int limitMs) {
        for (int waited = 0; waited < limitMs; waited += 10) {
            if (done()) return true;
            QTest::qWait(10);
        }
        return done();
    }
    template <typename T>
    T read(const std::function<T(const station::Station&)>& what) {
        app::StationAccess lock;
        return what(form->station());
    }
    void click(const char* name) {
        form->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
        QTest::qWait(60);
    }
    // The last drive command press-sim received: mode and flags.
    std::pair<int, int> lastDriveCommand() {
        const auto& requests = sim.requests();
        for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
            if (r->bytes.size() == 13 && r->bytes[0] == 0x70) return {r->bytes[1], r->bytes[1 + 3]};
        }
        return {-1, -1};
    }
    double force() { return read<double>([](const station::Station& s) { return s.state.measure.forceAvg20; }); }
    bool locked(const char* name) {
        return read<bool>([name](const station::Station& s) { return station::commandLocked(s, name); });
    }

    ModalAnswerer modals;
    QTemporaryDir folder;
    test_support::PressSimProcess sim;
    std::unique_ptr<app::TMainForm> form;
};

}  // namespace

// On the simulated press over a serial line: during a loading "Протокол" and "В CSV..."
// are locked; the keyboard alone returns the press (Space on a focused "в Исходное") and
// triggers the emergency (F12), and press-sim receives the return each time.
TEST_F(OperatorSafetySimTest, OnALineTheKeyboardReturnsThePressAndNothingOpensDuringTheLoading) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(waitFor([&] { return read<bool>([](const station::Station& s) { return s.state.link.linkWatchdog > 0; }); },
                        5000));
    ASSERT_TRUE(waitFor([&] { return !locked("btGOSTprotocol"); }, 5000)) << "the press is home at start";
    click("btFREEhand");
    QTest::qWait(250);
    for (const char* name : {"btFREEnew", "btPlay", "btUp"}) click(name);
    for (int i = 0; i < 10; ++i) click("btPLUS");
    ASSERT_TRUE(waitFor([&] { return force() > 5; }, 15000)) << "the press loads";
    EXPECT_EQ(lastDriveCommand().first, station::kModeStart);
    for (const char* name : {"btGOSTprotocol", "btExport10180", "btPrint12801", "btExport12801"}) {
        EXPECT_TRUE(locked(name)) << name;
        EXPECT_FALSE(form->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
    }

    auto* back = form->findChild<QAbstractButton*>(QStringLiteral("btBack"));
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return lastDriveCommand().first == station::kModeReturn; }, 2000))
        << "Space on the focused в Исходное sent " << lastDriveCommand().first;
    EXPECT_TRUE(locked("btGOSTprotocol")) << "the return is under way";
    ASSERT_TRUE(waitFor([&] { return !locked("btGOSTprotocol"); }, 20000)) << "the press reached home";
    EXPECT_EQ(lastDriveCommand().first, station::kModeReturn) << "nothing started it again";

    // Loading again, with the pump on: F12 switches the pump off and returns.
    click("btPUMP");
    click("btPlay");
    ASSERT_TRUE(waitFor([&] { return lastDriveCommand().first == station::kModeStart; }, 2000));
    ASSERT_TRUE(lastDriveCommand().second & station::kFlagPump);
    auto* other = form->findChild<QWidget*>(QStringLiteral("btFT"));  // the chart's view button
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_F12);
    ASSERT_TRUE(waitFor([&] { return lastDriveCommand().first == station::kModeReturn; }, 2000));
    EXPECT_EQ(lastDriveCommand().second & station::kFlagPump, 0) << "the pump is off";
}
