// The linearizer dialog: newtons and force codes, the checks of OK in their order, both zones
// stored together or neither, and the corrections in force from the next measurement.
#include "config/lin_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/force_error_units.h"
#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "measure/mode_tabs.h"
#include "station/exchange_step.h"
#include "support/settings_folder.h"

using namespace station;

namespace {

constexpr const char* kTooLarge10 = "Ошибка: значение ошибки в точке 10% больше допустимой ! ";
constexpr const char* kTooLarge50 = "Ошибка: значение ошибки в точке 50% больше допустимой ! ";
constexpr const char* kTooLarge100 = "Ошибка: значение ошибки в точке 100% больше допустимой ! ";
constexpr const char* kZero10 = "Ошибка: значение в точке 10% равно нулю! ";
constexpr const char* kZero50 = "Ошибка: значение в точке 50% равно нулю! ";
constexpr const char* kZero100 = "Ошибка: значение в точке 100% равно нулю! ";
constexpr const char* kAdvice1 = "Рекомендация: вместо нулевой ошибки введите малую величину ( от 1 до 5 ). ";
constexpr const char* kAdvice2 = "Рекомендация: вместо нулевой ошибки введите малую величину ( от 1 до 3 ). ";

struct LinDialogTest : ::testing::Test {
    test_support::SettingsFolder folder;
    SimulatedPlatform platform;
    Station station{platform};
    Settings& s = station.settings;

    LinDialogTest() {
        platform.setProgramFolder(folder.path());
        s.forceScale = 250;
        s.z2ForceScale = 50;
        s.flin10 = 10;
        s.flin50 = -20;
        s.flin100 = 40;
        s.z2Flin10 = 3;
        s.z2Flin50 = 5;
        s.z2Flin100 = -7;
    }
    static void type(LinPanel& p, Control LinPanel::*field, const std::string& text) { (p.*field).text = text; }
};

}  // namespace

TEST(ForceErrorUnits, NewtonsAndCodes) {
    const ForceErrorUnits units250(250);
    EXPECT_EQ(units250.fullNewtons(), 250000);
    EXPECT_FLOAT_EQ(units250.newtonsPerCode(), static_cast<float>(250000.0 / 26214.0));
    // Both ways to the nearest: 100 N is 10.49 codes, stored as 10 and shown as 95 N
    // (95.37); 4 N is less than half a code, 5 N more.
    EXPECT_EQ(units250.storedCorrection(100), 10);
    EXPECT_EQ(units250.shownError(10), 95);
    EXPECT_EQ(units250.storedCorrection(4), 0);
    EXPECT_EQ(units250.storedCorrection(5), 1);
    EXPECT_EQ(units250.storedCorrection(-100), -10);
    EXPECT_EQ(units250.shownError(-10), -95);
    EXPECT_EQ(units250.limit10(), 1250);
    EXPECT_EQ(units250.limit50(), 2500);
    EXPECT_EQ(units250.limit100(), 5000);
    EXPECT_EQ(units250.digitLimit(), 4);

    const ForceErrorUnits units5000(5000);
    EXPECT_EQ(units5000.limit100(), 100000);
    EXPECT_EQ(units5000.digitLimit(), 5);
    EXPECT_EQ(units5000.storedCorrection(units5000.limit10()), 131) << "the largest allowed error";
    EXPECT_EQ(units5000.storedCorrection(units5000.limit100()), 524);
    EXPECT_EQ(ForceErrorUnits(500).digitLimit(), 4);
    EXPECT_EQ(ForceErrorUnits(501).digitLimit(), 5);
}

// A typed error comes back as the nearest multiple of the channel's step, which the dialog
// shows beside the fields; retyping what came back stores the same code again.
TEST(ForceErrorUnits, TypedErrorsComeBackToTheNearestStep) {
    struct Case {
        std::int16_t scale;
        long typed;
        long back;
    };
    const Case cases[] = {
        {500, 100, 95},  {500, 200, 191},  {500, 300, 305},  {500, -300, -305},
        {250, 10, 10},   {250, 20, 19},    {250, 30, 29},    {250, 5000, 4997},
        {10, 3, 3},      {5000, 100000, 99947},
    };
    for (const Case& c : cases) {
        const ForceErrorUnits units(c.scale);
        const std::int16_t code = units.storedCorrection(c.typed);
        EXPECT_EQ(units.shownError(code), c.back) << c.scale << " kN, " << c.typed << " N";
        if (units.newtonsPerCode() >= 1.0f) {
            EXPECT_EQ(units.storedCorrection(units.shownError(code)), code) << c.scale << " kN, " << c.typed << " N";
        }
    }
}

TEST_F(LinDialogTest, OpeningShowsTheCorrectionsInNewtonsAndTheSwitches) {
    s.forceLinEnable = true;
    const LinearizerDialog dialog(station);
    const LinPanel& p = dialog.panel;
    EXPECT_EQ(p.edE1.text, "95");
    EXPECT_EQ(p.edE2.text, "-191");  // -190.74
    EXPECT_EQ(p.edE3.text, "381");
    EXPECT_EQ(p.ed2E1.text, "6");  // 3 × 1.9074
    EXPECT_EQ(p.ed2E2.text, "10");
    EXPECT_EQ(p.ed2E3.text, "-13");
    EXPECT_EQ(p.lbStep.text, "Шаг канала: 9.54 Н (ошибка хранится кратной шагу)");
    EXPECT_EQ(p.lbStep2.text, "Шаг канала: 1.91 Н (ошибка хранится кратной шагу)");
    EXPECT_TRUE(p.cbLinEn.down);
    EXPECT_TRUE(p.gbLin.enabled);
    EXPECT_EQ(p.edE1.colour, Colour::White);
    EXPECT_FALSE(p.cbLinEn2.down);
    EXPECT_FALSE(p.gbLin2.enabled);
    EXPECT_EQ(p.ed2E3.colour, Colour::Silver);
}

TEST_F(LinDialogTest, TheSwitchEnablesItsGroupAndRepaintsItsFields) {
    LinearizerDialog dialog(station);
    ASSERT_TRUE(dialog.perform("cbLinEn2"));
    EXPECT_TRUE(dialog.panel.cbLinEn2.down);
    EXPECT_TRUE(dialog.panel.gbLin2.enabled);
    EXPECT_EQ(dialog.panel.ed2E1.colour, Colour::White);
    EXPECT_FALSE(dialog.panel.gbLin.enabled) << "the other zone keeps its own";
    dialog.perform("cbLinEn2");
    EXPECT_EQ(dialog.panel.ed2E2.colour, Colour::Silver);
    EXPECT_FALSE(s.z2ForceLinEnable) << "nothing is stored before OK";
}

// OK without an edit stores exactly what was there, however often it is pressed: a shown
// error converted back would lose a code each time (95 N is 9.96 codes at 250 kN).
TEST_F(LinDialogTest, OkWithoutEditsChangesNothingAtSmallAndLargeScales) {
    for (const std::int16_t scale : {10, 250, 5000}) {
        SCOPED_TRACE(scale);
        s.forceScale = scale;
        s.z2ForceScale = scale;
        s.flin10 = 131;
        s.flin50 = -3;
        s.flin100 = 523;
        s.z2Flin10 = -131;
        s.z2Flin50 = 262;
        s.z2Flin100 = 7;
        s.forceLinEnable = true;  // so that every check runs
        s.z2ForceLinEnable = true;
        const Settings before = s;
        for (int press = 0; press < 10; ++press) {
            LinearizerDialog dialog(station);
            dialog.btLinOKClick();
            ASSERT_EQ(dialog.result(), DialogModel::Result::Ok) << platform.warnings().back();
        }
        EXPECT_EQ(s, before);
    }
    EXPECT_TRUE(platform.warnings().empty());
}

TEST_F(LinDialogTest, AnEditedErrorIsStoredInCodesToTheNearest) {
    LinearizerDialog dialog(station);
    type(dialog.panel, &LinPanel::edE1, "100");
    type(dialog.panel, &LinPanel::edE2, "-2500");  // the limit itself is allowed
    type(dialog.panel, &LinPanel::ed2E3, "5");    // 2.6 codes at 50 kN, in Zone 2 switched off
    dialog.perform("cbLinEn");
    dialog.btLinOKClick();
    ASSERT_EQ(dialog.result(), DialogModel::Result::Ok);
    EXPECT_EQ(s.flin10, 10);
    EXPECT_EQ(s.flin50, -262);
    EXPECT_EQ(s.flin100, 40) << "not edited";
    EXPECT_EQ(s.z2Flin100, 3);
    EXPECT_TRUE(s.forceLinEnable);
    const std::string saved = folder.read();
    EXPECT_NE(saved.find("FLIN10%=10\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FORCE_LIN_ENABLE=1\r\n"), std::string::npos);

    const LinearizerDialog again(station);
    EXPECT_EQ(again.panel.edE1.text, "95");
}

// What OK checks, by the zones' switches: a zone switched on has its limits and no zero; every
// problem of both zones is listed in one message; the first field at fault takes the focus.
TEST_F(LinDialogTest, OkChecksTheZonesSwitchedOnAndListsEveryProblemInOneMessage) {
    const std::string zone1 = "Зона 1:";
    const std::string zone2 = "Зона 2 ( малая ):";
    const std::string over10 = std::string(kTooLarge10) + "(введено 1251 Н, допустимо от -1250 до 1250 Н)";
    struct Case {
        bool on1, on2;
        std::vector<std::string> zone1;  // edE1, edE2, edE3
        std::vector<std::string> zone2;
        std::vector<std::string> lines;  // of the one message; none: accepted
        std::string focus;
    };
    const Case cases[] = {
        // Both switched off with zeros everywhere: nothing to check, accepted.
        {false, false, {"0", "0", "0"}, {"0", "0", "0"}, {}, ""},
        // Zone 2 off keeps out of the check whatever it holds.
        {true, false, {"5", "5", "5"}, {"0", "9999", ""}, {}, ""},
        {true, false, {"1251", "100", "100"}, {"0", "0", "0"}, {zone1, over10}, "edE1"},
        {true, false,
         {"-1251", "-2501", "5001"},
         {"5", "5", "5"},
         {zone1, std::string(kTooLarge10) + "(введено -1251 Н, допустимо от -1250 до 1250 Н)",
          std::string(kTooLarge50) + "(введено -2501 Н, допустимо от -2500 до 2500 Н)",
          std::string(kTooLarge100) + "(введено 5001 Н, допустимо от -5000 до 5000 Н)"},
         "edE1"},
        // Zeros in both zones switched on: both zones listed, each with its recommendation.
        {true, true, {"0", "0", "0"}, {"0", "0", "0"},
         {zone1, kZero10, kZero50, kZero100, kAdvice1, zone2, kZero10, kZero50, kZero100, kAdvice2}, "edE1"},
        {true, true, {"5000", "0", "5"}, {"5", "", "5"},
         {zone1, std::string(kTooLarge10) + "(введено 5000 Н, допустимо от -1250 до 1250 Н)", kZero50, kAdvice1, zone2,
          "Поле «Ошибка в точке 50%, Ньютонов»: \"\" не является целым числом"},
         "edE1"},
        // 50 kN in Zone 2: 250, 500 and 1000 N; Zone 1 switched off is not looked at.
        {false, true, {"0", "-", "0"}, {"251", "0", "5"},
         {zone2, std::string(kTooLarge10) + "(введено 251 Н, допустимо от -250 до 250 Н)", kZero50, kAdvice2}, "ed2E1"},
        {true, true, {"5", "5", "5"}, {"250", "-500", "1000"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.on1 << c.on2 << " " << c.zone1[0] << " " << c.zone2[0]);
        const std::size_t before = platform.warnings().size();
        const Settings stored = s;
        LinearizerDialog dialog(station);
        LinPanel& p = dialog.panel;
        p.cbLinEn.down = c.on1;
        p.cbLinEn2.down = c.on2;
        Control LinPanel::*const fields[6] = {&LinPanel::edE1,  &LinPanel::edE2,  &LinPanel::edE3,
                                             &LinPanel::ed2E1, &LinPanel::ed2E2, &LinPanel::ed2E3};
        for (int i = 0; i < 3; ++i) {
            (p.*fields[i]).text = c.zone1[static_cast<std::size_t>(i)];
            (p.*fields[i + 3]).text = c.zone2[static_cast<std::size_t>(i)];
        }
        dialog.btLinOKClick();
        const std::vector<std::string> shown(platform.warnings().begin() + static_cast<long>(before),
                                             platform.warnings().end());
        EXPECT_EQ(dialog.takeFocusRequest(), c.focus);
        if (c.lines.empty()) {
            EXPECT_TRUE(shown.empty()) << shown.front();
            EXPECT_EQ(dialog.result(), DialogModel::Result::Ok);
            EXPECT_EQ(s.forceLinEnable, c.on1);
            EXPECT_EQ(s.z2ForceLinEnable, c.on2);
            // Restore the corrections for the next row.
            s = stored;
            continue;
        }
        std::string message;
        for (const std::string& line : c.lines) message += (message.empty() ? "" : "\n") + line;
        ASSERT_EQ(shown.size(), 1u) << "one message";
        EXPECT_EQ(shown[0], message);
        EXPECT_EQ(dialog.result(), DialogModel::Result::Open);
        EXPECT_EQ(s, stored);
    }
    EXPECT_EQ(platform.errorBeeps(), static_cast<int>(platform.warnings().size())) << "a beep before each message";
}

// A zone switched off blocks nothing: what its fields hold is stored where it is a whole
// number within its limits, otherwise the zone keeps its corrections.
TEST_F(LinDialogTest, AZoneSwitchedOffKeepsWhatDoesNotFit) {
    LinearizerDialog dialog(station);  // both switched off
    type(dialog.panel, &LinPanel::ed2E1, "-20");   // stored: -10 codes at 50 kN
    type(dialog.panel, &LinPanel::ed2E2, "9999");  // over the limit: kept
    type(dialog.panel, &LinPanel::ed2E3, "");      // no number: kept
    type(dialog.panel, &LinPanel::edE1, "0");      // zero: stored, the zone is off
    dialog.btLinOKClick();
    ASSERT_EQ(dialog.result(), DialogModel::Result::Ok);
    EXPECT_TRUE(platform.warnings().empty());
    EXPECT_EQ(s.z2Flin10, -10);
    EXPECT_EQ(s.z2Flin50, 5);
    EXPECT_EQ(s.z2Flin100, -7);
    EXPECT_EQ(s.flin10, 0);
    EXPECT_FALSE(s.forceLinEnable);
}

TEST_F(LinDialogTest, AZoneTwoFailureLeavesZoneOneAsItWas) {
    folder.write("[LINEAR]\r\nFLIN10%=10\r\n");
    const std::string file = folder.read();
    const Settings before = s;
    LinearizerDialog dialog(station);
    type(dialog.panel, &LinPanel::edE1, "500");
    type(dialog.panel, &LinPanel::edE2, "600");
    dialog.perform("cbLinEn");
    dialog.perform("cbLinEn2");
    type(dialog.panel, &LinPanel::ed2E1, "9999");
    dialog.btLinOKClick();
    ASSERT_EQ(platform.warnings().size(), 1u);
    EXPECT_EQ(platform.warnings()[0].rfind(std::string("Зона 2 ( малая ):\n") + kTooLarge10, 0), 0u)
        << platform.warnings()[0];
    EXPECT_EQ(dialog.result(), DialogModel::Result::Open);
    EXPECT_EQ(s, before) << "Zone 1's new corrections are not in force";
    EXPECT_EQ(folder.read(), file);

    // Corrected: both zones at once.
    type(dialog.panel, &LinPanel::ed2E1, "-20");
    dialog.btLinOKClick();
    EXPECT_EQ(dialog.result(), DialogModel::Result::Ok);
    EXPECT_EQ(s.flin10, 52);
    EXPECT_EQ(s.flin50, 63);  // 62.9 codes
    EXPECT_TRUE(s.forceLinEnable);
    EXPECT_EQ(s.z2Flin10, -10);
    EXPECT_TRUE(s.z2ForceLinEnable);
}

TEST_F(LinDialogTest, CancelChangesNothing) {
    const Settings before = s;
    LinearizerDialog dialog(station);
    type(dialog.panel, &LinPanel::edE1, "1000");
    dialog.perform("cbLinEn");
    ASSERT_TRUE(dialog.perform("btLinCancel"));
    EXPECT_EQ(dialog.result(), DialogModel::Result::Cancel);
    EXPECT_EQ(s, before);
    EXPECT_FALSE(std::filesystem::exists(folder.file()));
}

TEST_F(LinDialogTest, TheErrorFieldsFilter) {
    s.forceScale = 250;   // four digits in Zone 1
    s.z2ForceScale = 600;  // five in Zone 2
    LinearizerDialog dialog(station);
    struct Case {
        const char* field;
        std::string text;
        char32_t typed;
        bool inserted;
        std::string after;  // the field's text after the keystroke, before any insertion
    };
    const Case cases[] = {
        {"edE1", "", U'5', true, ""},         {"edE1", "", U'-', true, ""},
        {"edE1", "", U'0', false, ""},        {"edE1", "-", U'0', true, "-"},
        {"edE1", "12", U'-', false, "12"},    {"edE1", "12", U'a', false, "12"},
        {"edE1", "12", U'\b', true, "12"},    {"edE1", "-0", U'5', false, ""},
        {"edE1", "05", U'\b', true, "05"},    {"edE1", "", U'\b', true, ""},
        {"edE1", "05", U'5', false, ""},      {"edE1", "123", U'4', true, "123"},
        {"edE1", "1234", U'5', false, "1234"}, {"edE1", "-1234", U'5', false, "-1234"},
        {"edE1", "-123", U'4', true, "-123"}, {"ed2E1", "1234", U'5', true, "1234"},
        {"ed2E3", "12345", U'6', false, "12345"},
    };
    for (const Case& c : cases) {
        Control field;
        field.text = c.text;
        EXPECT_EQ(dialog.keyPress(c.field, field, c.typed).has_value(), c.inserted) << c.field << " " << c.text;
        EXPECT_EQ(field.text, c.after) << c.field << " " << c.text;
    }
    EXPECT_EQ(dialog.maxLength("edE1"), 5);
    EXPECT_EQ(dialog.maxLength("cbLinEn"), std::nullopt);
}

TEST_F(LinDialogTest, TheCorrectionsActFromTheNextMeasurement) {
    performAction(station, &Panel::mnZ1);
    tabFreeShow(station);
    auto measure = [&](std::int16_t force) {
        Measurement m{};
        writeI16(m, meas::kForce, force);
        Reply reply;
        reply.code = kPoll;
        reply.payload = m;
        processReply(station, reply);
        return station.state.measure.forceCode;
    };
    EXPECT_EQ(measure(13107 - 20), 13107 - 20);
    EXPECT_FALSE(station.panel.lbLinEN.visible);

    LinearizerDialog dialog(station);
    dialog.perform("cbLinEn");
    dialog.btLinOKClick();
    ASSERT_EQ(dialog.result(), DialogModel::Result::Ok);
    // The 50 % point measured 20 codes low maps onto 50 %.
    EXPECT_EQ(measure(13107 - 20), 13107);
    EXPECT_TRUE(station.panel.lbLinEN.visible);
}
