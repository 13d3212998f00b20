// The GOST 10180 tab through the real widgets: the set-up chosen in its lists, accepted,
// one specimen loaded to destruction by the training model, and its row in the results.
#include "main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <variant>
#include <functional>

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "curves_form.h"
#include "qt_platform.h"
#include "poppler.h"
#include "window_test.h"

namespace {

class Gost10180WindowTest : public test_support::WindowTest {
protected:
    // The operator's choice in a list: the item shown, then the list's activation.
    void choose(const char* list, const QString& item) {
        auto* combo = widget<QComboBox>(list);
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << list;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // One display tick after every ten training ticks, as the two timers run.
    void runSeconds(int seconds, const std::function<bool()>& done) {
        for (int tick = 0; tick < seconds * 10 && !done(); ++tick) {
            for (int i = 0; i < 10; ++i) form->onTrainingTick();
            form->onDisplayTick();
        }
    }
};

TEST_F(Gost10180WindowTest, SetUpAcceptedAndOneSpecimenShownInItsRow) {
    widget<QAction>("mnModelMode")->trigger();
    widget<QTabWidget>("pcMode")->setCurrentWidget(widget<QWidget>("tabGost"));
    ASSERT_TRUE(panel().tabGost.down);
    auto* kinds = widget<QComboBox>("cbGOSTtest");
    EXPECT_FALSE(kinds->isEditable());
    EXPECT_EQ(kinds->count(), 2);

    // Splitting a 100 mm cube loads at 0.50 kN/s: about 52 force codes a second on the
    // 250 kN press, so the model's specimen lasts about half a minute under load.
    choose("cbGOSTtest", QStringLiteral("Раскалывание"));
    choose("cbGOSTshape", QStringLiteral("Куб"));
    choose("cbGOSTsize", QStringLiteral("100"));
    choose("cbGOSTbeton", QStringLiteral("Тяжелый"));
    choose("cbGOSTnum", QStringLiteral("2"));
    widget<QAbstractButton>("btGOSTnew")->click();
    form->onDisplayTick();

    EXPECT_EQ(widget<QLabel>("stSetSpeed")->text(), QStringLiteral("0.50"));
    EXPECT_EQ(widget<QLabel>("stGOSTgamma")->text(), QStringLiteral("0.88"));
    EXPECT_FALSE(widget<QGroupBox>("gbGOSTset")->isEnabled());
    EXPECT_FALSE(widget<QAbstractButton>("btGOSTnew")->isEnabled());
    EXPECT_TRUE(widget<QLabel>("stRezF2")->isEnabled());
    EXPECT_FALSE(widget<QLabel>("stRezF3")->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("brak3")->isEnabled());

    widget<QAbstractButton>("btPlay")->click();
    ASSERT_TRUE(panel().btPlay.down);
    runSeconds(120, [&] { return form->station().state.gost10180.specimenIndex == 1; });
    const auto& series = form->station().state.gost10180;
    ASSERT_EQ(series.specimenIndex, 1);
    form->onDisplayTick();

    EXPECT_TRUE(widget<QAbstractButton>("btBack")->isChecked());
    EXPECT_EQ(widget<QLabel>("stRezF1")->text(),
              QString::fromStdString(station::formatNumber("%8.2f", series.specimenFmax[0])));
    EXPECT_EQ(widget<QLabel>("stRezR1")->text(),
              QString::fromStdString(station::formatNumber("%8.1f", series.specimenStrength[0])));
    EXPECT_GT(series.specimenFmax[0], 10.0);
    EXPECT_EQ(widget<QLabel>("stRezF2")->text(), QStringLiteral("0"));
    EXPECT_FALSE(widget<QAbstractButton>("btGOSTcalculate")->isEnabled()) << "one specimen of two";

    // A "Брак" box ticked by the operator reaches the station.
    widget<QCheckBox>("brak1")->click();
    EXPECT_TRUE(panel().brak1.down);
    EXPECT_TRUE(widget<QCheckBox>("brak1")->isChecked());
}

// The commonest series as an operator runs it in training mode: three 100 mm cubes of heavy
// concrete in compression, each loaded to destruction by the model after a realistic time,
// then calculated and written into the journal.
TEST_F(Gost10180WindowTest, ThreeCubesFromAcceptToTheJournal) {
    widget<QAction>("mnModelMode")->trigger();
    widget<QTabWidget>("pcMode")->setCurrentWidget(widget<QWidget>("tabGost"));
    choose("cbGOSTtest", QStringLiteral("Сжатие"));
    choose("cbGOSTshape", QStringLiteral("Куб"));
    choose("cbGOSTsize", QStringLiteral("100"));
    choose("cbGOSTbeton", QStringLiteral("Тяжелый"));
    choose("cbGOSTnum", QStringLiteral("3"));
    widget<QAbstractButton>("btGOSTnew")->click();
    form->onDisplayTick();
    EXPECT_EQ(widget<QLabel>("stSetSpeed")->text(), QStringLiteral("6.00"));

    const auto& series = form->station().state.gost10180;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        widget<QAbstractButton>("btPlay")->click();
        ASSERT_TRUE(panel().btPlay.down);
        runSeconds(10, [] { return false; });
        if (k == 0) {
            // During the loading the tabs are locked, but "Сброс" stays within reach.
            auto* tabs = widget<QTabWidget>("pcMode");
            EXPECT_FALSE(tabs->tabBar()->isEnabled());
            EXPECT_FALSE(widget<QComboBox>("cbGOSTsize")->isEnabled());
            EXPECT_TRUE(widget<QAbstractButton>("btGOSTclear")->isEnabled());
            EXPECT_TRUE(widget<QAbstractButton>("btGOSTclear")->isVisibleTo(form.get()));
        }
        int seconds = 0;
        runSeconds(120, [&] {
            seconds = std::max(seconds, form->station().state.run.testSeconds);
            return series.specimenIndex == k + 1;
        });
        ASSERT_EQ(series.specimenIndex, k + 1);
        EXPECT_GE(seconds, 25) << "a realistic loading time";
        // Home again before the next Start.
        runSeconds(60, [&] { return panel().stZeroState.colour == station::Colour::Lime; });
        ASSERT_EQ(panel().stZeroState.colour, station::Colour::Lime);
    }
    form->onDisplayTick();
    auto* hint = widget<QLabel>("lbDriveHint");
    EXPECT_TRUE(hint->isVisibleTo(form.get()));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("«Расчитать», затем «Записать»")));

    widget<QAbstractButton>("btGOSTcalculate")->click();
    form->onDisplayTick();
    EXPECT_GT(series.seriesStrength, 15.0);
    EXPECT_EQ(widget<QLabel>("stRezRaver")->text(),
              QString::fromStdString(station::formatNumber("%8.3f", series.seriesStrength)));
    auto* write = widget<QAbstractButton>("btGOSTWrite");
    ASSERT_TRUE(write->isEnabled());
    write->click();
    form->onDisplayTick();
    EXPECT_FALSE(write->isEnabled()) << "written once";

    // The protocol of the record, as PDF, read back: the three forces and the mean, to the
    // tenth the protocol prints.
    const QString pdf = folder.filePath(QStringLiteral("protocol10180.pdf"));
    form->platform().setProtocolPdfForTests(pdf);
    auto* protocol = widget<QAbstractButton>("btGOSTprotocol");
    ASSERT_TRUE(protocol->isEnabled());
    protocol->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = test_support::pdfLayoutText(pdf);
    for (int k = 0; k < 3; ++k) {
        const QString force = QString::fromStdString(station::formatNumber("%.1f", series.specimenFmax[k]));
        EXPECT_TRUE(text.contains(force)) << force.toStdString() << "\n" << text.toStdString();
    }
    const QString mean = QStringLiteral("Rср. = ") + QString::fromStdString(station::formatNumber("%.1f", series.seriesStrength));
    EXPECT_TRUE(text.contains(mean)) << mean.toStdString() << "\n" << text.toStdString();
    // The curves follow on a second sheet, one chart per specimen.
    EXPECT_TRUE(test_support::runPoppler(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(text.count(QStringLiteral("Образец №%1").arg(k)), 1) << k;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Время, с")));

    // The journal file holds each specimen's curve point for point as it was recorded.
    app::JournalModel& journal = form->platform().journalModel(station::Journal::Gost10180);
    const auto key = journal.cursorKey();
    ASSERT_TRUE(key);
    const auto read = journal.curves(*key);
    ASSERT_TRUE(std::holds_alternative<std::vector<station::SpecimenCurve>>(read));
    const auto& curves = std::get<std::vector<station::SpecimenCurve>>(read);
    ASSERT_EQ(curves.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(curves[k].specimen, static_cast<int>(k) + 1);
        EXPECT_GT(curves[k].points.size(), 200u);
        EXPECT_EQ(curves[k].points, series.specimenCurves[k]);
    }

    // "Кривые..." shows them all overlaid, then each alone, beside their figures.
    auto* button = widget<QAbstractButton>("btGOSTcurves");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    app::CurvesForm* window = form->platform().curvesForm();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Кривые нагружения: ГОСТ 10180, запись №")));
    std::vector<int> all;
    for (const auto& c : curves) all.push_back(static_cast<int>(c.points.size()));
    EXPECT_EQ(window->drawnPoints(), all);
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lbCurvesSpecimens"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4);
    EXPECT_TRUE(list->item(2)->text().startsWith(
        QStringLiteral("№2: F =") + QString::fromStdString(station::formatNumber("%8.2f", series.specimenFmax[1]))));
    list->setCurrentRow(2);
    EXPECT_EQ(window->drawnPoints(), (std::vector<int>{0, all[1], 0}));
    window->resize(1024, 768);
    QCoreApplication::processEvents();
    window->grab().save(folder.filePath(QStringLiteral("curves-window.png")));
    // For a look by eye: PRESS_CURVES_SCREENSHOT=out.png keeps the window's picture and the
    // protocol beside it (out.png.pdf).
    if (const QByteArray keep = qgetenv("PRESS_CURVES_SCREENSHOT"); !keep.isEmpty()) {
        window->grab().save(QString::fromLocal8Bit(keep));
        QFile::copy(pdf, QString::fromLocal8Bit(keep) + QStringLiteral(".pdf"));
    }
    // The specimen's curve saved as a results file opens in the main window with its points.
    const std::filesystem::path kvd = std::filesystem::path(folder.path().toStdString()) / "specimen2.kvd";
    form->platform().answerNextFileDialog(kvd);
    window->findChild<QAbstractButton*>(QStringLiteral("btCurveKvd"))->click();
    ASSERT_TRUE(std::filesystem::exists(kvd));
    EXPECT_EQ(std::filesystem::file_size(kvd), 120 + 12 * curves[1].points.size());
    window->close();
}

}  // namespace
