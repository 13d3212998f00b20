// The main window on the smallest screen a laboratory PC has, 1024 × 768 (Qt's offscreen
// platform given that screen): it opens inside the screen, and the controls that make the
// press safe are all on it at every window size down to the window's minimum.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QToolBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "protocol_printer.h"
#include "records/journal_writes.h"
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

// The print preview of a protocol on 1024 × 768: it takes the screen, the page fills its
// width (readable, not a thumbnail), and "Печать" is a button in sight on the toolbar, not
// behind its overflow arrow.
TEST_F(SmallScreen, TheProtocolsPreviewTakesTheScreenWithThePageReadableAndPrintInSight) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    station::Gost12801Series series;
    series.testKind = "п.15 Изгиб";
    panel().btSave12801.enabled = true;
    ASSERT_TRUE(station::writeGost12801Record(form->station(), series));
    form->applyPanel();

    bool seen = false;
    QTimer looker;
    looker.setInterval(50);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (preview == nullptr || !preview->isVisible() || seen) return;
        seen = true;
        QTest::qWait(100);  // laid out and painted
        const QRect frame = preview->frameGeometry();
        EXPECT_GE(frame.width(), screenArea().width() - 16) << frame.width();
        EXPECT_GE(frame.height(), screenArea().height() - 40) << frame.height();
        EXPECT_TRUE(screenArea().contains(preview->geometry()));
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);
        // A4 at the preview's zoom: at least 2.5 pixels a millimetre, body text about 10 px.
        EXPECT_GE(pages->zoomFactor() * 210.0 / 25.4 * pages->logicalDpiX(), 210.0 * 2.5) << pages->zoomFactor();
        QAction* print = app::previewPrintAction(*preview);
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->text(), QStringLiteral("Печать"));
        auto* toolbar = preview->findChild<QToolBar*>();
        ASSERT_NE(toolbar, nullptr);
        QWidget* button = toolbar->widgetForAction(print);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << "behind the toolbar's overflow";
        EXPECT_TRUE(toolbar->rect().contains(button->geometry()));
        preview->reject();
    });
    looker.start();
    widget<QAbstractButton>("btPrint12801")->click();
    EXPECT_TRUE(seen);
}

}  // namespace
