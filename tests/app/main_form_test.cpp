// The real main window on the offscreen platform: names, the Panel's picture in the
// widgets, clicks routed to the station.
#include "main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

#include "chart_view.h"
#include "panel_binder.h"
#include "thread_timer.h"

namespace {

using station::Colour;

// Answers every modal message box that opens while it lives, remembering its text, so that
// a start-up without journals or settings does not block the test.
class BoxAnswerer {
public:
    BoxAnswerer() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                box->accept();
            }
        });
        timer_.start();
    }
    std::vector<QString> texts;

private:
    QTimer timer_;
};

class MainFormTest : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<app::TMainForm>(QStringLiteral(PRESS_PROGRAM_DIR));
        // Ticks come only when the test applies them: stop the timers' own pace.
        form->displayTimer().setEnabled(false);
        form->trainingTimer().setEnabled(false);
        form->applyPanel();
    }

    template <typename T>
    T* widget(const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    station::Panel& panel() { return form->station().panel; }

    BoxAnswerer boxes;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(MainFormTest, EveryPanelControlHasAWidgetOfItsName) {
    EXPECT_TRUE(form->binder().unboundControls().empty())
        << "first unbound: " << form->binder().unboundControls().front();
    // Menu items are actions of the same name, the status bar is stBar.
    EXPECT_NE(widget<QAction>("mnZ1"), nullptr);
    EXPECT_NE(widget<QAction>("menuHelp"), nullptr);
    EXPECT_NE(widget<QWidget>("stBar"), nullptr);
    EXPECT_EQ(widget<QAction>("menuHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(widget<QAction>("menuBaseOpen")->shortcut(), QKeySequence(Qt::Key_F5));
}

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
    for (const Case& c : {Case{Colour::Lime, QColor(0, 255, 0)}, Case{Colour::Silver, QColor(192, 192, 192)}}) {
        panel().ledRun.colour = c.colour;
        panel().stBreak.colour = c.colour;
        form->applyPanel();
        EXPECT_EQ(lamp->palette().color(QPalette::Window), c.shown);
        EXPECT_EQ(plate->palette().color(QPalette::Window), c.shown);
    }
}

TEST_F(MainFormTest, EnabledVisibleTextAndDownFollowThePanel) {
    form->show();
    auto* accept = widget<QAbstractButton>("btFREEnew");
    auto* cycles = widget<QLabel>("lbCycle");
    auto* pump = widget<QAbstractButton>("btPUMP");
    auto* zone2 = widget<QAction>("mnZ2");

    panel().btFREEnew.enabled = false;
    panel().lbCycle.visible = true;
    panel().lbCycle.text = "3";
    panel().btPUMP.down = true;
    panel().mnZ2.down = true;
    form->applyPanel();
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_TRUE(cycles->isVisible());
    EXPECT_EQ(cycles->text(), QStringLiteral("3"));
    EXPECT_TRUE(pump->isChecked());
    EXPECT_TRUE(zone2->isChecked());

    // An empty text leaves the widget's own caption.
    panel().btFREEnew.enabled = true;
    panel().lbCycle.visible = false;
    panel().lbCycle.text.clear();
    panel().btPUMP.down = false;
    form->applyPanel();
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_FALSE(cycles->isVisible());
    EXPECT_EQ(cycles->text(), QStringLiteral("3"));
    EXPECT_FALSE(pump->isChecked());
    EXPECT_EQ(accept->text(), QStringLiteral("Принять"));
}

TEST_F(MainFormTest, StatusBarPanelsHaveTheirWidthsAndTexts) {
    const int widths[] = {120, 250, 220, 230, 200};
    for (int i = 0; i < 5; ++i) {
        auto* label = form->findChild<QLabel*>(QStringLiteral("stBarPanel%1").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->width() == 0 ? label->maximumWidth() : label->width(), widths[i]);
        panel().statusPanels[static_cast<std::size_t>(i)] = "panel " + std::to_string(i);
    }
    form->applyPanel();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("stBarPanel3"))->text(), QStringLiteral("panel 3"));
}

TEST_F(MainFormTest, ClickingAnExclusiveButtonThatIsDownLeavesItDown) {
    auto* step = widget<QAbstractButton>("bt1X");
    ASSERT_TRUE(panel().bt1X.down);
    ASSERT_TRUE(step->isChecked());
    step->click();  // the toolkit would uncheck it; the station keeps it down
    EXPECT_TRUE(panel().bt1X.down);
    EXPECT_TRUE(step->isChecked());
    widget<QAbstractButton>("bt10X")->click();
    EXPECT_TRUE(panel().bt10X.down);
    EXPECT_FALSE(panel().bt1X.down);
    EXPECT_FALSE(step->isChecked());
    EXPECT_TRUE(widget<QAbstractButton>("bt10X")->isChecked());
}

TEST_F(MainFormTest, AControlWithoutACommandTakesTheOperatorsChoice) {
    auto* lengthStop = widget<QCheckBox>("cbAutoStopLenEn");
    ASSERT_FALSE(panel().cbAutoStopLenEn.down);
    lengthStop->click();
    EXPECT_TRUE(panel().cbAutoStopLenEn.down);
    EXPECT_TRUE(lengthStop->isChecked());
    lengthStop->click();
    EXPECT_FALSE(panel().cbAutoStopLenEn.down);
}

TEST_F(MainFormTest, TypedTextGoesIntoThePanel) {
    auto* force = widget<QLineEdit>("edFreeSimpleSetForce");
    force->selectAll();
    QTest::keyClicks(force, QStringLiteral("150"));
    EXPECT_EQ(force->text(), QStringLiteral("150"));
    EXPECT_EQ(panel().edFreeSimpleSetForce.text, "150");
}

TEST_F(MainFormTest, DriveButtonImagesFollowTheLatches) {
    auto* back = widget<QAbstractButton>("btBack");
    const QPixmap normal = form->glyph(QStringLiteral("back1"));
    const QPixmap pressed = form->glyph(QStringLiteral("back2"));
    ASSERT_FALSE(normal.isNull()) << "the build draws Res/back1.bmp";
    ASSERT_FALSE(pressed.isNull());
    const auto shows = [&](const QPixmap& image) {
        return back->icon().pixmap(image.size()).toImage() == image.toImage();
    };
    form->station().state.display.backLatch = true;
    form->applyPanel();
    EXPECT_TRUE(shows(pressed));
    form->station().state.display.backLatch = false;
    form->applyPanel();
    EXPECT_TRUE(shows(normal));
}

TEST_F(MainFormTest, ChartDrawsNewPointsIncrementallyAndStartsAfreshWhenCleared) {
    auto& chart = form->station().chart;
    chart.addTestPoint(0.1, 1.0, 0.05);
    chart.addTestPoint(0.2, 2.0, 0.10);
    form->applyPanel();
    EXPECT_EQ(form->chart().drawnPoints(0), 2u);
    chart.addTestPoint(0.3, 3.0, 0.15);
    form->applyPanel();
    EXPECT_EQ(form->chart().drawnPoints(1), 3u);
    chart.clearPoints();
    chart.addTestPoint(0.0, 0.0, 0.0);
    form->applyPanel();
    EXPECT_EQ(form->chart().drawnPoints(2), 1u);
}

}  // namespace
