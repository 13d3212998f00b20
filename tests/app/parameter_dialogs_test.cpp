// The configuration, linearizer and regulator dialogs through their real widgets on the
// offscreen platform: fields and their filters, Enter and Esc, the main window's menu.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "config_form.h"
#include "lin_form.h"
#include "modal_driver.h"
#include "panel_binder.h"
#include "regulator_form.h"
#include "window_test.h"

namespace {

using test_support::modalDialog;
using test_support::waitUntil;
using test_support::whileModal;

// Fixture over the shared window test: helpers that feed keys through each widget's own event
// handling, read the settings file back as raw bytes, and open a dialog from a menu action while a
// callback drives it.
class ParameterDialogsTest : public test_support::WindowTest {
protected:
    // Types text one character at a time as the keyboard does (any script).
    static void type(QWidget* target, const QString& text) {
        // Each character goes as a press and then a release with key code 0 and the character as
        // text. Filters that act at the press and filters that act at the release both see it.
        // sendEvent delivers synchronously, so the field's text is final when type returns.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &release);
        }
    }
    // Replaces a field's text as the operator does: everything selected, then typed over.
    static void retype(QLineEdit* field, const QString& text) {
        // Focus comes first so that Ctrl+A selects in this field. The typed text then replaces the
        // selection instead of being appended to it.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        type(field, text);
    }
    static QWidget* dialogFocus(QDialog& dialog) { return dialog.focusWidget(); }
    QByteArray settingsFile() const {
        // The bytes are read undecoded, so tests can compare the CP1251 text and the CRLF line
        // ends exactly.
        QFile file(folder.filePath(QStringLiteral("TarvikVerez.ini")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    void openFromMenu(const char* action, const std::function<void()>& drive) {
        // whileModal triggers the action and runs drive while the dialog it opened is modal.
        whileModal([&] { widget<QAction>(action)->trigger(); }, drive);
    }
};

}  // namespace

TEST_F(ParameterDialogsTest, ConfigurationFieldsFiltersAndEnter) {
    // Declares the one box this test provokes, by part of its text.
    modals.expect(QStringLiteral("недопустимое значение перемещения"));
    bool driven = false;
    QString typedOverSelection;
    // An ASSERT inside the lambda only returns from the lambda, so driven shows whether the
    // callback reached its end.
    openFromMenu("menuConfig", [&] {
        auto* dialog = modalDialog<app::TConfigForm>();
        ASSERT_NE(dialog, nullptr);
        // Every control on the dialog is bound.
        EXPECT_TRUE(dialog->binder().unboundControls().empty());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tarvik  Конфигурация"));
        auto* force = widget<QLineEdit>(dialog, "edFscale");
        // 250 is also the stored force scale checked at the refused save below.
        EXPECT_EQ(force->text(), QStringLiteral("250"));
        EXPECT_EQ(widget<QLineEdit>(dialog, "edUserName")->text(), QStringLiteral("-неизвестный пользователь-"));
        EXPECT_EQ(widget<QLineEdit>(dialog, "edUserName")->maxLength(), 40);
        auto* port = widget<QComboBox>(dialog, "cbLinkPort");
        EXPECT_FALSE(port->isEditable()) << "only the listed ports can be chosen";
        ASSERT_GE(port->count(), 3) << "COM1…COM3, then the system's own ports";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(port->itemText(i), QStringLiteral("COM%1").arg(i + 1));
        EXPECT_EQ(port->currentText(), QStringLiteral("COM1"));
        EXPECT_FALSE(widget<QComboBox>(dialog, "ComboBox2")->isEnabled());
        EXPECT_EQ(widget<QComboBox>(dialog, "ComboBox2")->currentText(), QStringLiteral("57600"));

        // Digits and the editing keys, no second leading zero, four at most: as the main
        // window's numeric fields (compared below).
        retype(force, QStringLiteral("a6x0-0"));
        // a, x and the minus are refused, leaving 6, 0, 0.
        EXPECT_EQ(force->text(), QStringLiteral("600"));
        QTest::keyClick(force, Qt::Key_Backspace);
        EXPECT_EQ(force->text(), QStringLiteral("60"));
        QTest::keyClick(force, Qt::Key_Home);
        QTest::keyClick(force, Qt::Key_Delete);
        // Home then Delete removes the leading 6, which leaves a lone 0.
        EXPECT_EQ(force->text(), QStringLiteral("0"));
        retype(force, QStringLiteral("00123456"));
        // In "00123456" the second leading zero is refused and 1, 2, 3 go in. Then 4, 5, 6 are
        // refused at four characters, giving 0123.
        EXPECT_EQ(force->text(), QStringLiteral("0123"));
        retype(force, QStringLiteral("050001"));
        // Kept so it can be compared with the main window's auto-stop field at the end.
        typedOverSelection = force->text();
        // Restored to 600, the value the save below must store.
        retype(force, QStringLiteral("600"));
        retype(widget<QLineEdit>(dialog, "edUserName"), QStringLiteral("Лаборатория №1"));

        // A scale out of range: its message, the value in force back, the dialog open.
        auto* length = widget<QLineEdit>(dialog, "edLscale");
        // 5 mm lies below the 10 mm lower bound named in the message.
        retype(length, QStringLiteral("5"));
        QTest::keyClick(length, Qt::Key_Return);
        // Polls for up to 2 s until the box raised by Enter has been recorded.
        ASSERT_TRUE(waitUntil([&] { return !modals.texts.empty(); }, 2000));
        EXPECT_EQ(modals.texts.back(), QStringLiteral("Ошибка: недопустимое значение перемещения! \nЗона 1, шкала "
                                                      "канала измерения перемещения: введено 5 мм, допустимо от 10 "
                                                      "до 5000 мм."));
        EXPECT_TRUE(dialog->isVisible());
        // The field shows the value in force, 100, not the refused 5.
        EXPECT_EQ(length->text(), QStringLiteral("100"));
        // The 600 typed earlier is not stored either: the whole save was refused.
        EXPECT_EQ(form->station().settings.forceScale, 250) << "nothing stored";

        // The length field now holds a valid 100 again, so this Enter saves and closes the dialog
        // with Accepted.
        QTest::keyClick(length, Qt::Key_Return);  // Enter is Save
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        driven = true;
    });
    // An ASSERT here, since the drive callback may have returned before its end.
    ASSERT_TRUE(driven);
    station::Station& station = form->station();
    EXPECT_EQ(station.settings.forceScale, 600);
    EXPECT_EQ(station.settings.name, "Лаборатория №1");
    // The zone's full scale follows the saved setting.
    EXPECT_EQ(station.state.zone.forceFullScale, 600) << "the zone took the new scale";
    EXPECT_EQ(widget<QLineEdit>("edAUTOSTOP")->text(), QStringLiteral("630"));
    const QByteArray saved = settingsFile();
    EXPECT_TRUE(saved.contains("FORCE_SCALE=600\r\n")) << saved.toStdString();
    // The name is stored in CP1251, so the expected line is converted the same way before it is
    // searched for.
    EXPECT_TRUE(saved.contains(QByteArray::fromStdString(station::utf8ToCp1251("NAME=Лаборатория №1\r\n"))));

    // The same keys typed over the main window's auto-stop field (digits, four at most).
    retype(widget<QLineEdit>("edAUTOSTOP"), QStringLiteral("050001"));
    // The same keys give the same text in both fields, so the two filters agree.
    EXPECT_EQ(typedOverSelection, widget<QLineEdit>("edAUTOSTOP")->text());
}

TEST_F(ParameterDialogsTest, ConfigurationEscStoresNothingAndTheLinearizerOpensOverIt) {
    // A snapshot taken before the dialog, so Esc can be shown to write nothing.
    const QByteArray before = settingsFile();
    bool linearizerSeen = false;
    openFromMenu("menuConfig", [&] {
        auto* dialog = modalDialog<app::TConfigForm>();
        ASSERT_NE(dialog, nullptr);
        // A change typed only so that Esc has something to discard.
        retype(widget<QLineEdit>(dialog, "edMachineName"), QStringLiteral("другая"));
        // Nested whileModal: the linearizer runs modal over the still-modal configuration dialog.
        whileModal([&] { widget<QPushButton>(dialog, "btLin")->click(); },
                   [&] {
                       auto* lin = modalDialog<app::TLinForm>();
                       ASSERT_NE(lin, nullptr);
                       linearizerSeen = true;
                       // Esc closes only the linearizer, the innermost dialog.
                       QTest::keyClick(lin, Qt::Key_Escape);
                       EXPECT_FALSE(lin->isVisible());
                   });
        EXPECT_TRUE(dialog->isVisible()) << "the configuration dialog stays open";
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    });
    EXPECT_TRUE(linearizerSeen);
    EXPECT_EQ(form->station().settings.machine, "-пресс-");
    // The file is byte for byte what it was before.
    EXPECT_EQ(settingsFile(), before);
}

TEST_F(ParameterDialogsTest, LinearizerFieldsSwitchesAndOk) {
    modals.expect(QStringLiteral("равно нулю"));
    station::Station& station = form->station();
    // Set before the dialog is built so that it shows this value. 10 steps of 9.54 N give 95.4,
    // which is shown as 95.
    station.settings.flin10 = 10;
    // Built directly rather than from the menu, and shown without exec, so the test drives it
    // inline.
    app::TLinForm lin(station, form.get());
    lin.show();
    EXPECT_TRUE(lin.binder().unboundControls().empty());
    EXPECT_EQ(lin.windowTitle(), QStringLiteral("Tarvik Voziz Линеаризатор"));
    EXPECT_EQ(widget<QGroupBox>(&lin, "gbLin")->title(), QStringLiteral(" Параметры линеаризатора "));
    EXPECT_EQ(widget<QLabel>(&lin, "lbStep")->text(), QStringLiteral("Шаг канала: 9.54 Н (ошибка хранится кратной шагу)"));
    auto* e1 = widget<QLineEdit>(&lin, "edE1");
    EXPECT_EQ(e1->text(), QStringLiteral("95"));
    EXPECT_EQ(e1->maxLength(), 5);

    // The fields take input while their zone's switch is on.
    auto* inner = widget<QGroupBox>(&lin, "gbLin");
    // The group stays disabled while zone 1's switch is off.
    EXPECT_FALSE(inner->isEnabled());
    widget<QCheckBox>(&lin, "cbLinEn")->click();
    EXPECT_TRUE(widget<QCheckBox>(&lin, "cbLinEn")->isChecked());
    EXPECT_TRUE(inner->isEnabled());
    // The enabled zone's fields have a white base. The fields of zone 2, switched off, stay grey.
    EXPECT_EQ(e1->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(widget<QLineEdit>(&lin, "ed2E1")->palette().color(QPalette::Active, QPalette::Base),
              QColor(192, 192, 192));

    // A minus first, no leading zero, four digits on a 250 kN press; "-0" empties the field;
    // Backspace deletes.
    retype(e1, QStringLiteral("12-345"));
    // In "12-345" the minus is refused because it is not first, and 5 is refused as a fifth digit.
    // That leaves 1234.
    EXPECT_EQ(e1->text(), QStringLiteral("1234"));
    QTest::keyClick(e1, Qt::Key_Backspace);
    EXPECT_EQ(e1->text(), QStringLiteral("123"));
    // "-0" stays as typed. The next digit then empties the field, as checked just below.
    retype(e1, QStringLiteral("-0"));
    EXPECT_EQ(e1->text(), QStringLiteral("-0"));
    type(e1, QStringLiteral("5"));
    EXPECT_EQ(e1->text(), QString());
    retype(e1, QStringLiteral("-1234"));
    // A minus and four digits fill the five-character limit.
    EXPECT_EQ(e1->text(), QStringLiteral("-1234"));

    // Zero errors in the zone switched on: one message naming the zone, the dialog open.
    retype(e1, QStringLiteral("100"));
    // Cleared so that the check sees only this click's boxes.
    modals.texts.clear();
    widget<QPushButton>(&lin, "btLinOK")->click();
    EXPECT_EQ(modals.texts, (std::vector<QString>{QStringLiteral("Зона 1:\nОшибка: значение в точке 50% равно нулю! \n"
                                                                 "Ошибка: значение в точке 100% равно нулю! \n"
                                                                 "Рекомендация: вместо нулевой ошибки введите "
                                                                 "малую величину ( от 1 до 5 ). ")}));
    EXPECT_TRUE(lin.isVisible());
    // Focus moves to edE2, the first point reported as zero.
    EXPECT_EQ(dialogFocus(lin), widget<QLineEdit>(&lin, "edE2"));
    // Nothing is stored while the check fails.
    EXPECT_EQ(station.settings.flin10, 10);

    // Zone 2, switched off with 0 N everywhere, is not in the way.
    for (const char* name : {"edE2", "edE3"}) retype(widget<QLineEdit>(&lin, name), "3");
    EXPECT_EQ(widget<QLineEdit>(&lin, "ed2E1")->text(), QStringLiteral("0"));
    modals.texts.clear();
    widget<QPushButton>(&lin, "btLinOK")->click();
    EXPECT_TRUE(modals.texts.empty());
    EXPECT_FALSE(lin.isVisible());
    EXPECT_EQ(lin.result(), QDialog::Accepted);
    // 100 N at 9.54 N a step is about 10.48 steps, which is stored as 10.
    EXPECT_EQ(station.settings.flin10, 10);  // 100 N on a 250 kN press
    EXPECT_TRUE(station.settings.forceLinEnable);
    EXPECT_FALSE(station.settings.z2ForceLinEnable);
    EXPECT_TRUE(settingsFile().contains("FORCE_LIN_ENABLE=1\r\n"));
}

TEST_F(ParameterDialogsTest, RegulatorWithoutALinkFiltersAndAnEscThatWaitsForTheRead) {
    // The conversion message comes from the second dialog, with its empty gain field.
    modals.expect(QStringLiteral("не является целым числом"));
    // The fixture's COM1 is a device no machine has: the exchange is stopped.
    bool driven = false;
    QElapsedTimer clock;
    qint64 answeredAfter = 0;
    // While the read of opening waits, a watcher sees the buttons and presses Esc.
    bool sawTransfer = false;
    bool buttonsOff = false;
    bool openAfterEsc = false;
    // The timer fires inside the modal loop every 5 ms. It acts once, the first time the dialog
    // exists with a transfer running.
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = modalDialog<app::TFormRegulator>();
        if (sawTransfer || dialog == nullptr || !dialog->model().transferRunning()) return;
        sawTransfer = true;
        // All four buttons must be disabled while the read runs.
        buttonsOff = !widget<QPushButton>(dialog, "SpeedButton1")->isEnabled() &&
                     !widget<QPushButton>(dialog, "SpeedButton2")->isEnabled() &&
                     !widget<QPushButton>(dialog, "btDefault")->isEnabled() &&
                     !widget<QPushButton>(dialog, "SpeedButton3")->isEnabled();
        // Esc during the read: the dialog must stay visible and close only once the read ends.
        QTest::keyClick(dialog, Qt::Key_Escape);
        openAfterEsc = dialog->isVisible();
    });
    watcher.start();
    openFromMenu("menuControl", [&] {
        clock.start();
        auto* dialog = modalDialog<app::TFormRegulator>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->binder().unboundControls().empty());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tarvik   Параметры управления"));
        EXPECT_EQ(dialog->size(), QSize(712, 462));
        auto* memo = widget<QPlainTextEdit>(dialog, "Memo1");
        EXPECT_EQ(widget<QLineEdit>(dialog, "edKF0")->text(), QStringLiteral("16"));
        // The dialog closes on its own after the read, because of the watcher's Esc. On a timeout
        // the log is printed.
        ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, 4000)) << memo->toPlainText().toStdString();
        answeredAfter = clock.elapsed();
        // The request line, the no-answer line, then a 49-dash separator.
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("> Запрос параметров из БРУ\nОШИБКА:  БРУ не отвечает ! \n") +
                                           QString(49, QLatin1Char('-')));
        driven = true;
    });
    watcher.stop();
    EXPECT_TRUE(sawTransfer);
    EXPECT_TRUE(buttonsOff);
    EXPECT_TRUE(openAfterEsc) << "closed under the running read";
    ASSERT_TRUE(driven);
    // 400 ms plus 1 s makes 1400 ms. The lower bound of 1350 leaves 50 ms of tolerance.
    EXPECT_GE(answeredAfter, 1350);  // 400 ms for the request to go out, 1 s for the reply
    EXPECT_LE(answeredAfter, 3000);
    // After no answer, the pending read is withdrawn rather than left queued.
    EXPECT_FALSE(form->station().state.link.pendingRegulatorRead) << "withdrawn";

    // The gain fields' filter, on a dialog of its own.
    openFromMenu("menuControl", [&] {
        auto* dialog = modalDialog<app::TFormRegulator>();
        ASSERT_NE(dialog, nullptr);
        // Waits until the opening read has ended and logged, because the controls are locked while
        // it runs.
        ASSERT_TRUE(waitUntil([&] { return !dialog->model().transferRunning() &&
                                           !dialog->model().panel.Memo1.text.empty(); }, 3000));
        auto* gain = widget<QLineEdit>(dialog, "edKL1");
        EXPECT_EQ(gain->maxLength(), 2);
        retype(gain, QStringLiteral("07"));
        // The leading 0 is refused, so "07" gives 7.
        EXPECT_EQ(gain->text(), QStringLiteral("7"));
        type(gain, QStringLiteral("3"));
        QTest::keyClick(gain, Qt::Key_Backspace);
        // With two characters at most, 7 and 3 make 73, and Backspace leaves 7.
        EXPECT_EQ(gain->text(), QStringLiteral("7"));
        retype(gain, QStringLiteral("x-5a9"));
        EXPECT_EQ(gain->text(), QStringLiteral("59"));
        // setText bypasses the key filter, so a leading zero gets in the way a paste would put it
        // there.
        gain->setText(QStringLiteral("05"));  // pasted
        QTest::keyClick(gain, Qt::Key_X);
        // X itself is refused, yet its release empties the field that holds the pasted "05".
        EXPECT_EQ(gain->text(), QString()) << "emptied at the key release";
        EXPECT_FALSE(widget<QCheckBox>(dialog, "cbINVF0")->isEnabled());

        // An empty gain stops the write with the conversion message: nothing is logged.
        modals.texts.clear();
        // Log text taken now, to show that the refused write adds nothing to it.
        const QString log = widget<QPlainTextEdit>(dialog, "Memo1")->toPlainText();
        widget<QPushButton>(dialog, "SpeedButton2")->click();
        ASSERT_EQ(modals.texts.size(), 1u);
        EXPECT_EQ(modals.texts[0], QStringLiteral("Поле «Зона 2 ( малая ), канал измерения перемещения: коэфф. усил. "
                                                  "обратной связи»: \"\" не является целым числом"));
        EXPECT_EQ(widget<QPlainTextEdit>(dialog, "Memo1")->toPlainText(), log);
        // Focus goes to the empty gain field named in the message.
        EXPECT_EQ(dialog->focusWidget(), gain);

        widget<QPushButton>(dialog, "btDefault")->click();
        // The defaults put 25 back into edKL1.
        EXPECT_EQ(gain->text(), QStringLiteral("25"));
        widget<QPushButton>(dialog, "SpeedButton3")->click();
        // SpeedButton3 closes the dialog.
        EXPECT_FALSE(dialog->isVisible());
    });
}
