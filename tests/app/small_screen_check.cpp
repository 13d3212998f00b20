// The main window on the smallest screen a laboratory PC has, 1024 × 768 (Qt's offscreen
// platform given that screen): it opens inside the screen, and the controls that make the
// press safe are all on it at every window size down to the window's minimum.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "window_test.h"

namespace {

class SmallScreen : public test_support::WindowTest {
protected:
    QRect screenArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Every named widget is shown and lies wholly inside the screen.
    void expectOnScreen(const char* when) {
        for (const char* name : {"btPlay", "btStop", "btBack", "btEM", "btPUMP", "edAUTOSTOP", "edAUTOSTOPLen",
                                 "cbAutoStopLenEn", "stBar", "stBarPanel0", "stBarPanel4", "stFORCE", "stFMAXind"}) {
            auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name << " " << when;
            const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
            EXPECT_TRUE(screenArea().contains(onScreen))
                << name << " " << when << " at " << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x"
                << onScreen.height();
        }
    }
};

TEST_F(SmallScreen, TheWindowOpensInsideTheScreenWithEveryDriveControlOnIt) {
    ASSERT_EQ(screenArea().size(), QSize(1024, 768)) << "the test runs on its own 1024 × 768 screen";
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(screenArea().contains(form->frameGeometry()))
        << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width()
        << "x" << form->frameGeometry().height();
    expectOnScreen("as opened");

    form->resize(form->minimumSizeHint());
    QTest::qWait(50);
    expectOnScreen("at the smallest size");
}

TEST_F(SmallScreen, ShowingTheLinearizationMarkMovesNothing) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const char* names[] = {"stFORCE", "stLEN", "stDIS", "stFMAXind", "stDMAXind", "stCurrR"};
    std::vector<QRect> before;
    for (const char* name : names) before.push_back(widget<QWidget>(name)->geometry());

    panel().lbLinEN.visible = true;
    form->applyPanel();
    QTest::qWait(50);
    ASSERT_TRUE(widget<QLabel>("lbLinEN")->isVisible());
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(widget<QWidget>(names[i])->geometry(), before[i]) << names[i];
    }
}

}  // namespace
