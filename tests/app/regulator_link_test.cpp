// The regulator dialog through the real window against tools/press-sim on a pseudo-terminal:
// the read of opening, a write and its frame on the line, the read back, silence, the
// controller's memory error, training mode, and a read that failed while no port was open
// never going out once one is.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "config_form.h"
#include "main_form.h"
#include "modal_answerer.h"
#include "modal_driver.h"
#include "press_sim_process.h"
#include "program_folder.h"
#include "regulator_form.h"

namespace {

using test_support::modalDialog;
using test_support::waitUntil;
using test_support::whileModal;

const QString kSeparator(49, QLatin1Char('-'));

class RegulatorLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(sim.device().isEmpty()) << "press-sim did not start";
    }
    void TearDown() override {
        if (form) form->close();
        form.reset();
    }
    void startProgram(const QByteArray& config) {
        ASSERT_TRUE(test_support::prepareProgramFolder(folder, config));
        form = std::make_unique<app::TMainForm>(folder.path());
    }
    void startOnTheSimulator() { startProgram("LINK_PORT=COM1\r\nCOM1_DEVICE=" + sim.device().toUtf8() + "\r\n"); }
    bool linkUp() {
        app::StationAccess station;
        return form->station().state.link.linkWatchdog > 0;
    }
    template <typename T>
    static T* child(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QStringList log(QWidget* dialog) {
        return child<QPlainTextEdit>(dialog, "Memo1")->toPlainText().split(QLatin1Char('\n'));
    }
    static QStringList gains(QWidget* dialog) {
        QStringList out;
        for (const char* name : {"edKF0", "edKL0", "edKZ0", "edKF1", "edKL1", "edKZ1"}) {
            out << child<QLineEdit>(dialog, name)->text();
        }
        return out;
    }
    static std::vector<bool> flags(QWidget* dialog) {
        std::vector<bool> out;
        for (const char* name : {"cbINVF0", "cbINVL0", "cbINVF1", "cbINVL1"}) {
            out.push_back(child<QCheckBox>(dialog, name)->isChecked());
        }
        return out;
    }
    // The opening read has ended.
    static bool opened(app::TFormRegulator* dialog) {
        return !dialog->model().transferRunning() && !dialog->model().panel.Memo1.text.empty();
    }
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    void openRegulator(const std::function<void(app::TFormRegulator*)>& drive) {
        bool driven = false;
        // The menu opens windows, so it waits while the press moves (the return after
        // start-up or after the switch to training mode).
        auto* menu = form->findChild<QAction*>(QStringLiteral("menuControl"));
        ASSERT_TRUE(waitUntil([&] { return menu->isEnabled(); }, 10000)) << "the regulator menu stayed locked";
        whileModal([&] { menu->trigger(); },
                   [&] {
                       auto* dialog = modalDialog<app::TFormRegulator>();
                       ASSERT_NE(dialog, nullptr);
                       drive(dialog);
                       driven = true;
                   });
        EXPECT_TRUE(driven);
    }

    test_support::ModalAnswerer modals;
    QTemporaryDir folder;
    test_support::PressSimProcess sim;
    std::unique_ptr<app::TMainForm> form;
};

}  // namespace

TEST_F(RegulatorLinkTest, ReadOnOpeningWriteWithItsFrameAndReadBack) {
    sim.command("regulator 77 01 0B 16 00 21 2C 00 37 42 01 00 00 01 00 0A");
    startOnTheSimulator();
    ASSERT_TRUE(waitUntil([&] { return linkUp(); }, 3000));
    openRegulator([&](app::TFormRegulator* dialog) {
        ASSERT_TRUE(waitUntil([&] { return opened(dialog); }, 3000));
        EXPECT_EQ(log(dialog), (QStringList{QStringLiteral("> Запрос параметров из БРУ"),
                                            QStringLiteral("< Параметры получены"), kSeparator}));
        EXPECT_EQ(gains(dialog), (QStringList{"11", "22", "55", "33", "44", "66"}));
        EXPECT_EQ(flags(dialog), (std::vector<bool>{true, false, false, true}));

        retype(child<QLineEdit>(dialog, "edKF0"), QStringLiteral("9"));
        child<QPushButton>(dialog, "SpeedButton2")->click();
        EXPECT_EQ(log(dialog).mid(3), (QStringList{QStringLiteral("> Передача параметров в БРУ"),
                                                   QStringLiteral("< Параметры переданы"), kSeparator}));
        ASSERT_TRUE(waitUntil([&] { return sim.count(0x50) == 1; }, 2000));
        // Worked out by hand: header with length 18, the block as shown (the flags read on
        // opening included), CRC-16/KERMIT D8E2 low byte first.
        const std::vector<int> frame = {0x77, 0x75, 0x63, 0x50, 0x12, 0x00, 0x00, 0x0A, 0x77, 0x01, 0x09, 0x16, 0x00,
                                        0x21, 0x2C, 0x00, 0x37, 0x42, 0x01, 0x00, 0x00, 0x01, 0x00, 0x0A, 0xD8, 0xE2};
        for (const auto& r : sim.requests()) {
            if (r.bytes[0] == 0x50) {
                EXPECT_EQ(r.frame, frame);
            }
        }

        retype(child<QLineEdit>(dialog, "edKF0"), QStringLiteral("40"));
        child<QPushButton>(dialog, "SpeedButton1")->click();  // read back: the edit is replaced
        EXPECT_EQ(log(dialog).mid(6), (QStringList{QStringLiteral("> Запрос параметров из БРУ"),
                                                   QStringLiteral("< Параметры получены"), kSeparator}));
        EXPECT_EQ(gains(dialog), (QStringList{"9", "22", "55", "33", "44", "66"}));
        EXPECT_EQ(flags(dialog), (std::vector<bool>{true, false, false, true}));

        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
}

TEST_F(RegulatorLinkTest, SilenceAndAMemoryErrorAreLogged) {
    startOnTheSimulator();
    ASSERT_TRUE(waitUntil([&] { return linkUp(); }, 3000));
    openRegulator([&](app::TFormRegulator* dialog) {
        ASSERT_TRUE(waitUntil([&] { return opened(dialog); }, 3000));
        const int reads = sim.count(0x60);
        sim.command("silence 1800");
        ASSERT_TRUE(waitUntil([&] { return sim.took("silence 1800"); }, 2000));
        child<QPushButton>(dialog, "SpeedButton1")->click();
        EXPECT_EQ(log(dialog).mid(3), (QStringList{QStringLiteral("> Запрос параметров из БРУ"),
                                                   QStringLiteral("ОШИБКА:  БРУ не отвечает ! "), kSeparator}));
        // The line answers again; the read reported as failed is not asked again.
        ASSERT_TRUE(waitUntil([&] { return form->station().state.link.ioCount > 5 && linkUp(); }, 4000));
        // A withdrawn read would have gone out with the first requests after the silence.
        const std::size_t answered = sim.requests().size();
        ASSERT_TRUE(waitUntil([&] { return sim.requests().size() >= answered + 5; }, 4000));
        EXPECT_EQ(sim.count(0x60), reads);

        sim.command("ack 5");
        child<QPushButton>(dialog, "SpeedButton2")->click();
        EXPECT_EQ(log(dialog).mid(6), (QStringList{QStringLiteral("> Передача параметров в БРУ"),
                                                   QStringLiteral("ОШИБКА: ошибка памяти БРУ !"), kSeparator}));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

TEST_F(RegulatorLinkTest, InTrainingModeTheControllerDoesNotAnswer) {
    startOnTheSimulator();
    ASSERT_TRUE(waitUntil([&] { return linkUp(); }, 3000));
    form->findChild<QAction*>(QStringLiteral("mnModelMode"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return form->station().state.link.trainingMode; }, 2000));
    const int requestsBefore = static_cast<int>(sim.requests().size());
    QElapsedTimer clock;
    qint64 took = 0;
    openRegulator([&](app::TFormRegulator* dialog) {
        clock.start();
        ASSERT_TRUE(waitUntil([&] { return opened(dialog); }, 4000));
        took = clock.elapsed();
        EXPECT_EQ(log(dialog), (QStringList{QStringLiteral("> Запрос параметров из БРУ"),
                                            QStringLiteral("ОШИБКА:  БРУ не отвечает ! "), kSeparator}));
        EXPECT_EQ(gains(dialog), (QStringList{"16", "25", "30", "12", "25", "30"}));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // The request goes to the model with the next training exchange; then 1 s for a reply.
    // (How much longer a busy machine takes is no fault: the upper bound is only a deadline.)
    RecordProperty("noAnswerAfterMs", static_cast<int>(took));
    EXPECT_GE(took, 1000);
    EXPECT_LE(took, 6000);
    EXPECT_EQ(static_cast<int>(sim.requests().size()), requestsBefore) << "training mode reached the line";
}

// No port open: the read waits 400 ms for the request to go out and 1 s for a reply, then
// withdraws it. Choosing the simulator's port afterwards starts the exchange, and the
// failed read does not go out with it.
TEST_F(RegulatorLinkTest, AReadThatFailedWithoutAPortNeverGoesOutLater) {
    modals.expect(QStringLiteral("ошибка при попытке открыть порт связи COM2"));
    startProgram("LINK_PORT=COM2\r\nCOM2_DEVICE=/dev/no-such-press-line\r\nCOM1_DEVICE=" + sim.device().toUtf8() +
                 "\r\n");
    EXPECT_TRUE(waitUntil([&] { return form->station().panel.statusPanels[0] == "Порт COM2 - ошибка"; }, 1000));
    EXPECT_FALSE(linkUp());
    QElapsedTimer clock;
    qint64 took = 0;
    openRegulator([&](app::TFormRegulator* dialog) {
        clock.start();
        ASSERT_TRUE(waitUntil([&] { return opened(dialog); }, 4000));
        took = clock.elapsed();
        EXPECT_EQ(log(dialog).value(1), QStringLiteral("ОШИБКА:  БРУ не отвечает ! "));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    RecordProperty("noAnswerAfterMs", static_cast<int>(took));
    EXPECT_GE(took, 1350);
    EXPECT_LE(took, 6000);

    auto* config = form->findChild<QAction*>(QStringLiteral("menuConfig"));
    ASSERT_TRUE(waitUntil([&] { return config->isEnabled(); }, 10000)) << "the configuration menu stayed locked";
    whileModal([&] { config->trigger(); },
               [&] {
                   auto* dialog = modalDialog<app::TConfigForm>();
                   ASSERT_NE(dialog, nullptr);
                   auto* port = child<QComboBox>(dialog, "cbLinkPort");
                   EXPECT_EQ(port->currentText(), QStringLiteral("COM2"));
                   port->setCurrentIndex(0);
                   emit port->activated(0);
                   QTest::keyClick(dialog, Qt::Key_Return);
               });
    EXPECT_TRUE(waitUntil([&] { return form->station().settings.linkPort == "COM1"; }, 1000));
    ASSERT_TRUE(waitUntil([&] { return form->station().state.link.ioCount > 10; }, 4000));
    EXPECT_TRUE(waitUntil([&] { return form->station().panel.statusPanels[0] == "Порт COM1 - ОК"; }, 1000));
    EXPECT_GT(sim.count(0x20), 5);
    EXPECT_EQ(sim.count(0x60), 0) << "the read reported as failed went out";
}
