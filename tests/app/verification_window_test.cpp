// The force verification's window over the real main window: opened from the Параметры
// menu, not modal (the main window's Return and АВАРИЯ stay usable), its typed fields
// checked with a message naming them, and its protocol printed to PDF and read back.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "poppler.h"
#include "verification_form.h"
#include "window_test.h"

using namespace test_support;

namespace {

class VerificationWindowTest : public WindowTest {
protected:
    // The window active with the keyboard focus in `field`.
    void focusIn(QWidget* window, QWidget* field) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        field->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20 && QApplication::focusWidget() != field; ++i) QTest::qWait(10);
        ASSERT_EQ(QApplication::focusWidget(), field);
    }

    app::TVerificationForm* openWindow() {
        widget<QAction>("menuVerification")->trigger();
        auto* window = form->findChild<app::TVerificationForm*>(QStringLiteral("VerificationForm"));
        EXPECT_NE(window, nullptr);
        return window;
    }

    // A finished run on the default 250 kN scale: 20 % reads 0.5 % high, 100 % 1.5 % high.
    void finishedRun() {
        station::VerificationRun& r = form->station().verification;
        r = {};
        r.setup.dynamometerName = "ДОСМ-3-300";
        r.setup.dynamometerNumber = "4711";
        r.setup.certificateUntil = "31.12.2099";
        r.setup.decreasingSeries = false;
        r.data.fullScale = 250;
        r.data.resolution = 0.01;
        const double errors[] = {0.005, 0.0075, 0.01, 0.0125, 0.015};
        for (int i = 0; i < 5; ++i) {
            station::verification::StepReadings step;
            step.nominal = 50.0 * (i + 1);
            for (int series = 0; series < 3; ++series) step.increasing.push_back({step.nominal / (1 + errors[i]), step.nominal});
            r.data.steps.push_back(step);
        }
        r.data.zeros = {0.01, 0.0, 0.01};
        r.phase = station::VerificationPhase::Complete;
    }
};

}  // namespace

TEST_F(VerificationWindowTest, OpensFromTheMenuBesideTheMainWindowWhichKeepsItsEmergency) {
    app::TVerificationForm* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Поверка силоизмерителя"));
    // The menu brings the same window forward, it does not open a second one.
    widget<QAction>("menuVerification")->trigger();
    EXPECT_EQ(form->findChildren<app::TVerificationForm*>().size(), 1);

    // With the window open the main window's АВАРИЯ acts as always, and the window's own
    // АВАРИЯ is the same command.
    panel().btBack.down = false;
    panel().btPlay.down = true;
    widget<QAbstractButton>("btEM")->click();
    EXPECT_TRUE(panel().btBack.down);
    panel().btBack.down = false;
    panel().btPlay.down = true;
    widget<QAbstractButton>(window, "btVerEM")->click();
    EXPECT_TRUE(panel().btBack.down);
    EXPECT_TRUE(form->station().state.link.pendingDriveCommand);
    // Its Стоп is the main window's Стоп.
    panel().btBack.down = false;
    panel().btStop.down = false;
    panel().btPlay.down = true;
    form->station().state.link.pendingDriveCommand = false;
    widget<QAbstractButton>(window, "btVerStop")->click();
    EXPECT_TRUE(panel().btStop.down);
    EXPECT_FALSE(panel().btPlay.down);
    EXPECT_TRUE(form->station().state.link.pendingDriveCommand);

    widget<QAbstractButton>(window, "btVerClose")->click();
    QApplication::processEvents();
    EXPECT_TRUE(form->findChildren<app::TVerificationForm*>().isEmpty() ||
                !form->findChild<app::TVerificationForm*>()->isVisible());
}

TEST_F(VerificationWindowTest, AFieldLeftEmptyIsNamedAndNothingStarts) {
    app::TVerificationForm* window = openWindow();
    ASSERT_NE(window, nullptr);
    modals.expect(QStringLiteral("Эталонный динамометр"));
    widget<QAbstractButton>(window, "btVerStart")->click();
    EXPECT_TRUE(modals.saw(QStringLiteral("Поле «Эталонный динамометр»")));
    EXPECT_EQ(form->station().verification.phase, station::VerificationPhase::Idle);

    auto* steps = widget<QLineEdit>(window, "edVerSteps");
    steps->setText(QStringLiteral("20 40 60"));
    emit steps->textEdited(steps->text());
    widget<QLineEdit>(window, "edVerDynName")->setText(QStringLiteral("ДОСМ"));
    emit widget<QLineEdit>(window, "edVerDynName")->textEdited(QStringLiteral("ДОСМ"));
    modals.expect(QStringLiteral("Ступени, % шкалы"));
    widget<QAbstractButton>(window, "btVerStart")->click();
    EXPECT_TRUE(modals.saw(QStringLiteral("нужно не меньше пяти ступеней")));
    EXPECT_EQ(form->station().verification.phase, station::VerificationPhase::Idle);
}

TEST_F(VerificationWindowTest, TheProtocolReadsBackFromItsPdf) {
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("verification.pdf"));
    form->platform().setProtocolPdfForTests(pdf);
    finishedRun();
    app::TVerificationForm* window = openWindow();
    ASSERT_NE(window, nullptr);
    window->refresh();
    EXPECT_TRUE(widget<QAbstractButton>(window, "btVerProtocol")->isEnabled());
    EXPECT_TRUE(widget<QPlainTextEdit>(window, "memoVerTable")->toPlainText().contains(QStringLiteral("250.00")));
    widget<QAbstractButton>(window, "btVerProtocol")->click();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfLayoutText(pdf);
    for (const QString& expected :
         {QStringLiteral("Протокол поверки силоизмерителя от"), QStringLiteral("Организация -неизвестный пользователь-"),
          QStringLiteral("Испытательная машина -пресс-"), QStringLiteral("Эталонный динамометр ДОСМ-3-300"),
          QStringLiteral("Свидетельство действительно до 31.12.2099"), QStringLiteral("Класс точности: 2"),
          QStringLiteral("Поверку провёл (а)"),
          // The 100 % step: F̄ = 250 / 1.015, 1.5 % high.
          QStringLiteral("246.305 250.000 1.50 0.00 — 0.00")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(VerificationWindowTest, KeysTypedIntoItsFieldsNeverDriveThePressButF12StillStopsIt) {
    form->show();
    enterHandControl();
    app::TVerificationForm* window = openWindow();
    ASSERT_NE(window, nullptr);
    auto* steps = widget<QLineEdit>(window, "edVerSteps");
    focusIn(window, steps);
    const bool upBefore = panel().btUp.down;
    const std::string speedBefore = panel().stHandSpeed.text;

    steps->setCursorPosition(0);
    QTest::keyClick(steps, Qt::Key_Space);
    QTest::keyClick(steps, Qt::Key_Up);
    QTest::keyClick(steps, Qt::Key_Right);
    QTest::keyClick(steps, Qt::Key_Right);
    QTest::keyClick(steps, Qt::Key_Down);
    // The field took them: a blank in front, the cursor moved two places on.
    EXPECT_EQ(steps->text(), QStringLiteral(" 20 40 60 80 100"));
    EXPECT_EQ(steps->cursorPosition(), 3);
    EXPECT_FALSE(panel().btPlay.down);
    EXPECT_EQ(panel().btUp.down, upBefore);
    EXPECT_EQ(panel().stHandSpeed.text, speedBefore);

    // The same key in a field of the main window drives hand control, as it is made to.
    auto* autoStop = widget<QLineEdit>("edAUTOSTOP");
    focusIn(form.get(), autoStop);
    QTest::keyClick(autoStop, upBefore ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_NE(panel().btUp.down, upBefore);

    // F12 typed in the window's field is АВАРИЯ.
    focusIn(window, steps);
    QTest::keyClick(steps, Qt::Key_F12);
    EXPECT_TRUE(panel().btBack.down);
}
