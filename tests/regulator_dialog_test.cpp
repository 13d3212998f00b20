// The regulator parameters dialog and its transfers through the exchange, on simulated
// time: a controller on the serial line that the port's worker meets every 50 ms while the
// exchange is on, and the training model on its 10 ms tick.
#include "config/regulator_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/regulator_transfer.h"
#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "link/training_mode.h"
#include "measure/display_tick.h"
#include "measure/main_window_commands.h"
#include "measure/mode_tabs.h"
#include "station/exchange_step.h"

using namespace station;

namespace {

// The waits of the station run what happens meanwhile: `duringWait` moves the clock on and
// lets the exchange run; `duringEvents` is the event pump of each wait step.
class WaitingPlatform : public SimulatedPlatform {
public:
    // When duringWait is set it replaces the simulated wait entirely, so the hook must move the
    // clock on itself, as runLine does with advanceTo.
    void wait(int milliseconds) override {
        if (duringWait) {
            duringWait(milliseconds);
        } else {
            SimulatedPlatform::wait(milliseconds);
        }
    }
    void processPendingEvents() override {
        // The base pump runs first, so the hook sees the events already handled in this step.
        SimulatedPlatform::processPendingEvents();
        if (duringEvents) duringEvents();
    }
    std::function<void(int)> duringWait;
    std::function<void()> duringEvents;
};

// A controller on the serial line: it keeps a RegulatorBlock, answers every request the
// exchange sends it (unless silent) and records the requests.
struct LineController {
    // A 16-byte block. The dialog reads its gains from bytes 2, 3, 8, 5, 6 and 9, which gives 21,
    // 32, 65, 43, 54 and 76, as the edit test confirms by writing 9 into byte 2 and 99 into byte
    // 9.
    RegulatorBlock block = {0x77, 1, 21, 32, 0, 43, 54, 0, 65, 76, 1, 0, 0, 1, 0, 0x0A};
    // Sent as the write reply's ack: 0 is logged as a successful transfer, and 5 as a memory error
    // of the controller.
    std::uint8_t writeAcknowledgement = 0;
    bool silent = false;
    std::vector<std::vector<std::uint8_t>> requests;  // whole frames

    // Records the frame up to request.size first, so a silent controller still shows what it was
    // sent. The reply code echoes the sub-command, and the reply goes through processReply at
    // once, within the same worker pass.
    void answer(Station& station, const RequestFrame& request) {
        requests.emplace_back(request.bytes.begin(), request.bytes.begin() + static_cast<long>(request.size));
        if (silent) return;
        Reply reply;
        reply.code = request.subCommand();
        Measurement measurement{};
        switch (reply.code) {
            case kPoll:
                reply.payload = measurement;
                break;
            case kRegulatorRead:
                reply.payload = block;
                break;
            case kRegulatorWrite:
                // A write overwrites the block with the block.size() bytes that follow the frame
                // header.
                std::copy_n(request.bytes.begin() + RequestFrame::kHeaderSize, block.size(), block.begin());
                reply.ack = writeAcknowledgement;
                break;
            default:
                break;
        }
        processReply(station, reply);
    }
    bool sent(std::uint8_t subCommand) const {
        for (const auto& r : requests) {
            // Byte 3 of a frame holds the sub-command, the same byte the late-reply test echoes
            // back.
            if (r[3] == subCommand) return true;
        }
        return false;
    }
};

// Members are built in declaration order, so the platform exists before the station that refers to
// it.
struct RegulatorTest : ::testing::Test {
    WaitingPlatform platform;
    Station station{platform};
    LineController controller;
    // Simulated time of the worker's next pass. It persists across runLine calls, so passes stay
    // on a 50 ms grid however the waits are split.
    std::uint64_t nextPass = 50;

    RegulatorTest() {
        performAction(station, &Panel::mnZ1);
        tabFreeShow(station);
        platform.setSerialExchangeEnabled(true);  // a port is open
        platform.duringWait = [this](int ms) { runLine(ms); };
    }
    // The port's worker: one pass every 50 ms while the exchange is on.
    void runLine(int ms) {
        // From 0 with ms = 120: passes at 50 and 100, then the clock rests at 120 and the next
        // call resumes at 150. While the exchange is off, passes are still used up but nothing is
        // sent.
        const std::uint64_t until = platform.elapsedMs() + static_cast<std::uint64_t>(ms);
        for (; nextPass <= until; nextPass += 50) {
            platform.advanceTo(nextPass);
            if (platform.serialExchangeEnabled()) controller.answer(station, composeRequest(station));
        }
        platform.advanceTo(until);
    }
    static std::vector<std::string> lines(const RegulatorDialog& dialog) {
        std::vector<std::string> out;
        std::string text = dialog.panel.Memo1.text;
        // The test start <= size keeps a final segment: "a\n" gives {"a", ""} and an empty memo
        // gives {""}.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    static std::vector<std::string> gains(const RegulatorDialog& dialog) {
        const RegulatorPanel& p = dialog.panel;
        return {p.edKF0.text, p.edKL0.text, p.edKZ0.text, p.edKF1.text, p.edKL1.text, p.edKZ1.text};
    }
    static std::vector<bool> flags(const RegulatorDialog& dialog) {
        const RegulatorPanel& p = dialog.panel;
        return {p.cbINVF0.down, p.cbINVL0.down, p.cbINVF1.down, p.cbINVL1.down};
    }
};

// A read that got its block: the request line, the success line, and a rule of 49 dashes.
const std::vector<std::string> kReadLog = {"> Запрос параметров из БРУ", "< Параметры получены",
                                           std::string(49, '-')};
const std::vector<std::string> kNoAnswerReadLog = {"> Запрос параметров из БРУ", "ОШИБКА:  БРУ не отвечает ! ",
                                                   std::string(49, '-')};
// The gains the dialog shows before any read, and after btDefault.
const std::vector<std::string> kDefaults = {"16", "25", "30", "12", "25", "30"};

}  // namespace

TEST_F(RegulatorTest, OpeningShowsTheControllersGainsAndFlagsAndAWriteSendsThemBack) {
    RegulatorDialog dialog(station);
    EXPECT_EQ(gains(dialog), kDefaults);
    dialog.open();
    EXPECT_EQ(lines(dialog), kReadLog);
    // The opened dialog shows the controller's bytes in the panel order KF0, KL0, KZ0, KF1, KL1,
    // KZ1.
    EXPECT_EQ(gains(dialog), (std::vector<std::string>{"21", "32", "65", "43", "54", "76"}));
    EXPECT_EQ(flags(dialog), (std::vector<bool>{true, false, false, true}));
    EXPECT_FALSE(dialog.panel.cbINVF0.enabled) << "the operator cannot change a flag";

    // Written back unchanged: the flags the controller has, not unchecked boxes.
    const RegulatorBlock before = controller.block;
    controller.requests.clear();
    dialog.SpeedButton2Click();
    // The write sends the flags that were read, not the state of the disabled boxes, so the block
    // is unchanged.
    EXPECT_EQ(controller.block, before);
    const std::vector<std::string> log = lines(dialog);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"> Передача параметров в БРУ", "< Параметры переданы", std::string(49, '-')}));
}

TEST_F(RegulatorTest, EditedGainsAreWrittenAndReadBackEqual) {
    RegulatorDialog dialog(station);
    dialog.open();
    dialog.panel.edKF0.text = "9";
    dialog.panel.edKZ1.text = "99";
    dialog.SpeedButton2Click();
    EXPECT_EQ(controller.block, (RegulatorBlock{0x77, 1, 9, 32, 0, 43, 54, 0, 65, 99, 1, 0, 0, 1, 0, 0x0A}));

    // A second dialog reads the block back, proving that the first write changed exactly bytes 2
    // and 9.
    RegulatorDialog again(station);
    again.open();
    EXPECT_EQ(gains(again), (std::vector<std::string>{"9", "32", "65", "43", "54", "99"}));
}

TEST_F(RegulatorTest, DefaultsAreShownAndNothingIsSent) {
    RegulatorDialog dialog(station);
    dialog.open();
    controller.requests.clear();
    // btDefault only refills the panel and clears the flags. The four worker passes of
    // runLine(200) give any queued write a chance to go out, and none must.
    ASSERT_TRUE(dialog.perform("btDefault"));
    EXPECT_EQ(gains(dialog), kDefaults);
    EXPECT_EQ(flags(dialog), (std::vector<bool>{false, false, false, false}));
    runLine(200);
    EXPECT_FALSE(controller.sent(kRegulatorWrite));
}

TEST_F(RegulatorTest, AMemoryErrorOfTheControllerIsLogged) {
    // The write runs without a prior read, and the ack of 5 turns its outcome into the
    // memory-error line.
    controller.writeAcknowledgement = 5;
    RegulatorDialog dialog(station);
    dialog.SpeedButton2Click();
    const std::vector<std::string> log = lines(dialog);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"ОШИБКА: ошибка памяти БРУ !", std::string(49, '-')}));
}

// No port is open: nothing takes the request, nothing answers. The read gives up after
// 400 ms + 1 s, and the request it withdrew never goes out when the exchange starts later.
TEST_F(RegulatorTest, WithTheExchangeStoppedTheDialogSaysNoAnswerAndNothingGoesOutLater) {
    platform.setSerialExchangeEnabled(false);
    RegulatorDialog dialog(station);
    const std::uint64_t opened = platform.elapsedMs();
    dialog.open();
    // The read's total wait: 400 ms for the request to be taken, then the 1 s reply wait.
    EXPECT_EQ(platform.elapsedMs() - opened, 1400u);
    EXPECT_EQ(lines(dialog), kNoAnswerReadLog);
    EXPECT_EQ(gains(dialog), kDefaults);

    dialog.panel.edKF0.text = "40";
    const std::uint64_t writing = platform.elapsedMs();
    dialog.SpeedButton2Click();
    // The write gives up after 1200 ms. In the log, index 3 is its request line (after the read's
    // three lines) and index 4 its outcome.
    EXPECT_EQ(platform.elapsedMs() - writing, 1200u);
    EXPECT_EQ(lines(dialog).back(), std::string(49, '-'));
    EXPECT_EQ(lines(dialog)[4], "ОШИБКА:  БРУ не отвечает ! ");

    platform.setSerialExchangeEnabled(true);
    // The worker passes now send polls, so requests is not empty, but neither withdrawn request
    // goes out. Byte 2 still being 21 shows the edited 40 never reached the controller.
    runLine(500);
    ASSERT_FALSE(controller.requests.empty());
    EXPECT_FALSE(controller.sent(kRegulatorRead)) << "a read reported as failed went out";
    EXPECT_FALSE(controller.sent(kRegulatorWrite)) << "a write reported as failed went out";
    EXPECT_EQ(controller.block[2], 21);
}

TEST_F(RegulatorTest, ASilentControllerGivesNoAnswer) {
    // The request reaches the controller but is never answered. After the timeout, both pending
    // flags must be cleared.
    controller.silent = true;
    RegulatorDialog dialog(station);
    dialog.open();
    EXPECT_EQ(lines(dialog), kNoAnswerReadLog);
    EXPECT_TRUE(controller.sent(kRegulatorRead));
    dialog.SpeedButton2Click();
    EXPECT_EQ(lines(dialog)[4], "ОШИБКА:  БРУ не отвечает ! ");
    EXPECT_FALSE(station.state.link.pendingRegulatorRead);
    EXPECT_FALSE(station.state.link.pendingRegulatorWrite);
}

TEST_F(RegulatorTest, ABlockOfAnEarlierReadIsNotReportedAsReceived) {
    RegulatorDialog dialog(station);
    dialog.open();
    // The first read leaves regulatorBlockReceived set. The next read runs with the exchange off
    // and must not take that old flag as its answer, so the field keeps 21, not 77.
    ASSERT_TRUE(station.state.link.regulatorBlockReceived);
    platform.setSerialExchangeEnabled(false);
    controller.block[2] = 77;
    dialog.SpeedButton1Click();
    const std::vector<std::string> log = lines(dialog);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), kNoAnswerReadLog);
    EXPECT_EQ(dialog.panel.edKF0.text, "21");
}

// The reply comes in the very last wait step: it is a reply; one step later it is not.
TEST_F(RegulatorTest, AReplyInTheLastStepCounts) {
    // The base wait is used and the controller only records. Each event pump is one counted step:
    // at sendStep the request is handed over, and at replyStep the block comes back with the
    // echoed code and the default ack of 0.
    platform.duringWait = nullptr;
    controller.silent = true;
    int step = 0;
    int sendStep = 0;
    int replyStep = 0;
    platform.duringEvents = [&] {
        ++step;
        if (step == sendStep) controller.answer(station, composeRequest(station));  // taken, no answer yet
        if (step == replyStep) {
            Reply reply;
            reply.code = controller.requests.back()[3];
            reply.payload = controller.block;
            processReply(station, reply);
        }
    };
    for (const int late : {0, 1}) {
        SCOPED_TRACE(late ? "one step late" : "in the last step");
        RegulatorDialog dialog(station);
        // The read's event pumps: one at opening, then the step that sends, then the reply's.
        step = 0;
        sendStep = 2;
        // The read's reply lands in exactly its last counted step; with late = 1 it lands one step
        // after, and the read reports no answer.
        replyStep = sendStep + kReadReplySteps + late;
        dialog.open();
        EXPECT_EQ(lines(dialog), late ? kNoAnswerReadLog : kReadLog);

        // The write: the step that sends, then the acknowledgement's steps.
        step = 0;
        sendStep = 1;
        // The write counts its steps from 1, because its first pump is the one that sends.
        replyStep = sendStep + kWriteReplySteps + late;
        dialog.SpeedButton2Click();
        EXPECT_EQ(lines(dialog)[4], late ? "ОШИБКА:  БРУ не отвечает ! " : "< Параметры переданы");
    }
}

TEST_F(RegulatorTest, AGainOutsideItsRangeIsRefusedAndNothingIsSent) {
    struct Case {
        // A pointer to member, so one loop can break each gain field in turn.
        Control RegulatorPanel::*field;
        const char* name;
        std::string text;
        std::string message;
    };
    // Each message names the field by its zone and group.
    const std::string range = "Ошибка: коэффициент усиления должен быть от 1 до 99 ! \n";
    const std::string gain = ": коэфф. усил. обратной связи";
    const Case cases[] = {
        {&RegulatorPanel::edKF0, "edKF0", "-1", range + "Зона 1, канал измерения нагрузки" + gain + ": введено -1."},
        {&RegulatorPanel::edKL0, "edKL0", "100",
         range + "Зона 1, канал измерения перемещения" + gain + ": введено 100."},
        {&RegulatorPanel::edKZ0, "edKZ0", "0", range + "Зона 1, возврат в исходное положение" + gain + ": введено 0."},
        {&RegulatorPanel::edKF1, "edKF1", "300",
         range + "Зона 2 ( малая ), канал измерения нагрузки" + gain + ": введено 300."},
        {&RegulatorPanel::edKL1, "edKL1", "",
         "Поле «Зона 2 ( малая ), канал измерения перемещения" + gain + "»: \"\" не является целым числом"},
        {&RegulatorPanel::edKZ1, "edKZ1", "1a",
         "Поле «Зона 2 ( малая ), возврат в исходное положение" + gain + "»: \"1a\" не является целым числом"},
    };
    for (const Case& c : cases) {
        RegulatorDialog dialog(station);
        // Only this field is reset and given the bad text; the other fields keep their valid
        // defaults from construction.
        dialog.panel.*(c.field) = Control{};
        (dialog.panel.*(c.field)).text = c.text;
        controller.requests.clear();
        dialog.SpeedButton2Click();
        // A number outside 1 to 99 gets the range message. A text that is not an integer, even an
        // empty one, gets the field-name message instead.
        EXPECT_EQ(platform.warnings().back(), c.message) << c.text;
        EXPECT_EQ(dialog.takeFocusRequest(), c.name);
        // Validation runs before anything is logged or queued, so the memo stays empty and nothing
        // is pending.
        EXPECT_TRUE(dialog.panel.Memo1.text.empty()) << "the write stopped before its first line";
        EXPECT_FALSE(station.state.link.pendingRegulatorWrite);
        runLine(200);
        EXPECT_FALSE(controller.sent(kRegulatorWrite)) << c.text;
    }
}

// A click that reaches the dialog while a transfer waits does not start a second wait inside
// the first, and a close waits for the transfer to end.
TEST_F(RegulatorTest, WhileATransferWaitsTheButtonsAreOffAndACloseWaits) {
    controller.silent = true;
    RegulatorDialog dialog(station);
    int shown = 0;
    bool buttonsOffWhileWaiting = true;
    bool nested = false;
    // During every event pump of a running transfer, the test checks that all four buttons are
    // off. The first time, it clicks each of them.
    platform.duringEvents = [&] {
        if (!dialog.transferRunning()) return;
        const RegulatorPanel& p = dialog.panel;
        buttonsOffWhileWaiting = buttonsOffWhileWaiting && !p.SpeedButton1.enabled && !p.SpeedButton2.enabled &&
                                 !p.btDefault.enabled && !p.SpeedButton3.enabled;
        if (!nested) {
            nested = true;
            dialog.perform("SpeedButton1");
            dialog.perform("SpeedButton2");
            dialog.perform("btDefault");
            dialog.perform("SpeedButton3");
            // The SpeedButton3 click is held while the transfer runs; the result becomes Cancel
            // only after it ends.
            EXPECT_EQ(dialog.result(), DialogModel::Result::Open) << "closed under the running transfer";
        }
    };
    dialog.setShowPanel([&] { ++shown; });
    dialog.open();
    EXPECT_TRUE(buttonsOffWhileWaiting);
    // The clicks made during the wait started nothing, so the log holds only the one read.
    EXPECT_EQ(lines(dialog), kNoAnswerReadLog) << "no second transfer inside the first";
    EXPECT_EQ(dialog.result(), DialogModel::Result::Cancel) << "the close came once the transfer had ended";
    EXPECT_TRUE(dialog.panel.SpeedButton1.enabled);
    EXPECT_GE(shown, 4) << "the window is shown the buttons off and each log line as it comes";
}

TEST_F(RegulatorTest, TheGainFieldsFilter) {
    RegulatorDialog dialog(station);
    struct Case {
        std::string text;
        char32_t typed;
        bool inserted;
    };
    // A leading 0 is refused, and 0 after another digit is accepted. Backspace always passes; '-'
    // and letters never do.
    const Case presses[] = {{"", U'0', false}, {"", U'7', true},   {"7", U'0', true},
                            {"", U'\b', true},  {"12", U'\b', true}, {"1", U'-', false}, {"1", U'a', false}};
    for (const Case& c : presses) {
        Control field;
        field.text = c.text;
        EXPECT_EQ(dialog.keyPress("edKF0", field, c.typed).has_value(), c.inserted) << c.text;
    }
    // A text beginning with 0 (pasted) is emptied at the next key release in it.
    for (const auto& [before, after] : {std::pair<std::string, std::string>{"07", ""}, {"0", ""}, {"70", "70"}, {"", ""}}) {
        Control field;
        field.text = before;
        dialog.keyRelease("edKZ1", field);
        EXPECT_EQ(field.text, after) << before;
    }
    // The gain fields take two characters at most, and the memo has no limit.
    EXPECT_EQ(dialog.maxLength("edKL1"), 2);
    EXPECT_EQ(dialog.maxLength("Memo1"), std::nullopt);
}

// In training mode the model answers no regulator request: the read reports no answer once
// its request went out (the next exchange, within 50 ms) and the reply wait of 1 s ran out.
TEST(RegulatorInTrainingMode, TheModelDoesNotAnswer) {
    // Here waits run the simulated timers, the display tick and the training tick, instead of the
    // line controller.
    auto platform = std::make_unique<WaitingPlatform>();
    auto station = std::make_unique<Station>(*platform);
    SimulatedTimers timers(*platform);
    timers.add(100, 100, [&] { displayTick(*station); });
    timers.add(10, 105, [&] { trainingTick(*station); });
    platform->duringWait = [&](int ms) { timers.runFor(static_cast<std::uint64_t>(ms)); };
    performAction(*station, &Panel::mnZ1);
    tabFreeShow(*station);
    // The 500 ms run lets the training model answer polls, so the link watchdog is positive before
    // the dialog opens.
    performAction(*station, &Panel::mnModelMode);
    timers.runFor(500);
    ASSERT_GT(station->state.link.linkWatchdog, 0);

    std::vector<std::string> log;
    std::uint64_t took = 0;
    // The dialog opens through the platform's regulator-dialog hook that menuControlClick
    // triggers. The hook records the time the read took and its log.
    platform->onRegulatorDialog([&] {
        RegulatorDialog dialog(*station);
        const std::uint64_t opened = platform->elapsedMs();
        dialog.open();
        took = platform->elapsedMs() - opened;
        log = RegulatorTest::lines(dialog);
    });
    menuControlClick(*station);
    EXPECT_EQ(log, kNoAnswerReadLog);
    EXPECT_GE(took, 1000u);
    // At most 60 ms are allowed past the 1 s reply wait: the request goes out at the next
    // exchange, within 50 ms, and then the wait runs out.
    EXPECT_LE(took, 1060u);
    // The model ignores the regulator request but keeps answering polls, so the watchdog stays
    // positive.
    EXPECT_GT(station->state.link.linkWatchdog, 0) << "the model kept answering the polls";
}
