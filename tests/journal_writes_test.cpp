// Writing finished series into the journals: the fields as filled, the buttons after a
// write, and the writes that must not happen twice or be lost silently.
#include "records/journal_writes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "core/simulated_clock.h"
#include "support/journal_station.h"

using namespace station;

namespace {

Gost10180Series fourCubes() {
    Gost10180Series s;
    s.testKind = "Сжатие";
    s.castingDate = "01/02/2026";
    s.specimenCount = "4";
    s.marking = "С-17";
    s.concreteType = "Тяжелый";
    s.concreteGrade = "B25";
    s.specimenShape = "Куб";
    s.specimenSize = "100";
    s.moisture = "5";
    s.specimenArea = 10000;
    s.rejected = {false, true, false, false, false, false};
    s.maximalForce = {310.5, 298.0, 305.25, 301.0, 0, 0};
    s.strength = {31.05, 29.8, 30.525, 30.1, 0, 0};
    s.seriesStrength = 30.56;
    return s;
}

Gost12801Series bendingSet() {
    Gost12801Series s;
    s.testKind = "п.15 Изгиб";
    s.testType = 'i';
    s.sampleForm = "балочка";
    s.sampleSize = "40x40x160";
    s.area = "16";
    s.supportSpan = "100";
    s.speed = "50";
    s.maximalForce = {"1.25", "1.31", "1.28"};
    s.maximalDeformation = {"0.82", "0.79", "0.85"};
    s.time = {"12.1", "11.8", "12.5"};
    s.strength = "4.80";
    s.work = "";
    s.limitStrain = "0.0051";
    s.modulus = "940";
    s.mixType = "А";
    s.seriesAddress = "км 12+300";
    s.temperature = "0";
    s.mixMark = "I";
    s.samplingDate = "03.04.2026";
    return s;
}

struct JournalWrites : test_support::JournalStation {
    void SetUp() override {
        JournalStation::SetUp();
        station->state.measure.lastReplyTime = {2026, 3, 7, 9, 5, 3, 120};
        station->settings.name = "ЦЗЛ Дорстрой";
        station->settings.machine = "ПГМ-100";
        station->settings.serNum = "417";
        // The series has been calculated: its write button is up.
        station->panel.btGOSTWrite.enabled = true;
        station->panel.btGOSTcalculate.enabled = true;
        station->panel.btSave12801.enabled = true;
        station->panel.btCalc12801.enabled = true;
    }
};

TEST_F(JournalWrites, AGost10180SeriesOfFourFillsEveryField) {
    ASSERT_TRUE(writeGost10180Record(*station, fourCubes()));
    ASSERT_EQ(gost10180().all().size(), 1u);
    const JournalRecord& r = gost10180().all()[0];
    EXPECT_EQ(r["DateIsp"], FieldValue(std::string("07.03.2026")));
    EXPECT_EQ(r["TimeIsp"], FieldValue(std::string("9:05:03")));
    EXPECT_EQ(r["TypeIsp"], FieldValue(std::string("Сжатие")));
    EXPECT_EQ(r["DateMake"], FieldValue(std::string("01/02/2026")));
    EXPECT_EQ(r["NumSample"], FieldValue(std::int64_t{4}));
    EXPECT_EQ(r["Series"], FieldValue(std::string("С-17")));
    EXPECT_EQ(r["BetonType"], FieldValue(std::string("Тяжелый")));
    EXPECT_EQ(r["BetonMark"], FieldValue(std::string("B25")));
    EXPECT_EQ(r["SampleType"], FieldValue(std::string("Куб")));
    EXPECT_EQ(r["SampleSize"], FieldValue(std::int64_t{100}));
    EXPECT_EQ(r["SampleSquare"], FieldValue(10000.0));
    EXPECT_EQ(r["SampleWater"], FieldValue(std::int64_t{5}));
    EXPECT_EQ(r["BRAK1"], FieldValue(std::int64_t{0}));
    EXPECT_EQ(r["BRAK2"], FieldValue(std::int64_t{1}));
    EXPECT_EQ(r["F3"], FieldValue(305.25));
    EXPECT_EQ(r["R4"], FieldValue(30.1));
    // Specimens 5 and 6 were not tested: their forces and strengths are 0.
    EXPECT_EQ(r["F5"], FieldValue(0.0));
    EXPECT_EQ(r["F6"], FieldValue(0.0));
    EXPECT_EQ(r["R5"], FieldValue(0.0));
    EXPECT_EQ(r["R6"], FieldValue(0.0));
    EXPECT_EQ(r["RS"], FieldValue(30.56));

    const Panel& p = station->panel;
    EXPECT_FALSE(p.btGOSTWrite.enabled);
    EXPECT_FALSE(p.btGOSTcalculate.enabled);
    EXPECT_TRUE(p.btGOSTprotocol.enabled);
    EXPECT_EQ(gost10180().current()->key, r.key) << "the new record is the current one";
}

TEST_F(JournalWrites, TrainingModeWritesTheTrainingKindInBothJournals) {
    station->state.link.trainingMode = true;
    ASSERT_TRUE(writeGost10180Record(*station, fourCubes()));
    ASSERT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_EQ(gost10180().all().at(0)["TypeIsp"], FieldValue(std::string("УЧЕБНЫЙ")));
    EXPECT_EQ(gost12801().all().at(0)["TestType"], FieldValue(std::string("УЧЕБНЫЙ")));
}

TEST_F(JournalWrites, AGost12801SetStoresItsResultsAsShownWithTheSettingsOfTheDay) {
    ASSERT_TRUE(writeGost12801Record(*station, bendingSet()));
    ASSERT_EQ(gost12801().all().size(), 1u);
    const JournalRecord& r = gost12801().all()[0];
    const std::pair<const char*, const char*> texts[] = {
        {"UserName", "ЦЗЛ Дорстрой"}, {"MachineName", "ПГМ-100"}, {"MachineSerNum", "417"},
        {"Date", "07.03.2026"},     {"Time", "09:05:03"},       {"TestType", "п.15 Изгиб"},
        {"SampleType", "балочка"},  {"SampleSize", "40x40x160"}, {"Square", "16"},
        {"LenPoint", "100"},        {"Speed", "50"},            {"F1", "1.25"},
        {"D2", "0.79"},             {"T3", "12.5"},             {"Rcalc", "4.80"},
        {"As", ""},                 {"Edef", "0.0051"},         {"Emod", "940"},
        {"TypeMix", "А"},           {"SerNum", "км 12+300"},     {"TSample", "0"},
        {"MarkMix", "I"},           {"SerDate", "03.04.2026"},  {"Dummy", "Vornel's Lab. 2011"},
    };
    for (const auto& [field, text] : texts) {
        EXPECT_EQ(r[field], FieldValue(std::string(text))) << field;
    }
    EXPECT_EQ(r["TestTypeNum"], FieldValue(std::int64_t{2}));
    const Panel& p = station->panel;
    EXPECT_FALSE(p.btSave12801.enabled);
    EXPECT_FALSE(p.btCalc12801.enabled);
    EXPECT_TRUE(p.btPrint12801.enabled);
}

TEST_F(JournalWrites, TheTestKindNumberFollowsTheKindLetterAndIsEmptyForAnyOther) {
    const std::pair<char, FieldValue> kinds[] = {
        {'s', std::int64_t{0}}, {'r', std::int64_t{1}}, {'i', std::int64_t{2}}, {'c', std::int64_t{3}},
        {'m', std::int64_t{4}}, {'x', std::monostate{}}, {0, std::monostate{}},
    };
    for (const auto& [letter, number] : kinds) {
        Gost12801Series s = bendingSet();
        s.testType = letter;
        EXPECT_EQ(makeGost12801Record(*station, s)["TestTypeNum"], number) << static_cast<int>(letter);
    }
}

TEST_F(JournalWrites, ASecondClickOnTheSameSeriesWritesNothing) {
    ASSERT_TRUE(writeGost10180Record(*station, fourCubes()));
    EXPECT_FALSE(writeGost10180Record(*station, fourCubes()));
    ASSERT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_FALSE(writeGost12801Record(*station, bendingSet()));
    EXPECT_EQ(gost10180().all().size(), 1u);
    EXPECT_EQ(gost12801().all().size(), 1u);
}

// A click that arrives while the GOST 12801 write lets the window's events run (as the
// double click's second press does) finds the write taken.
struct ReenteringPlatform : SimulatedPlatform {
    std::function<void()> duringEvents;
    void processPendingEvents() override {
        SimulatedPlatform::processPendingEvents();
        if (auto again = std::exchange(duringEvents, nullptr)) again();
    }
};

TEST(JournalWriteOnce, AClickArrivingDuringTheWriteWritesNothing) {
    auto platform = std::make_unique<ReenteringPlatform>();
    auto station = std::make_unique<Station>(*platform);
    platform->openJournal(Journal::Gost12801);
    station->panel.btSave12801.enabled = true;
    bool secondWrote = true;
    platform->duringEvents = [&] { secondWrote = writeGost12801Record(*station, bendingSet()); };
    EXPECT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_FALSE(secondWrote);
    EXPECT_EQ(platform->journal(Journal::Gost12801).all().size(), 1u);
}

TEST_F(JournalWrites, AFailedWriteIsReportedAndKeepsTheSeriesWritable) {
    gost10180().setFailure("attempt to write a readonly database");
    EXPECT_FALSE(writeGost10180Record(*station, fourCubes()));
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_NE(platform->warnings()[0].find("attempt to write a readonly database"), std::string::npos);
    EXPECT_NE(platform->warnings()[0].find("Ошибка записи в базу данных"), std::string::npos);
    EXPECT_EQ(platform->errorBeeps(), 1);
    EXPECT_TRUE(station->panel.btGOSTWrite.enabled);
    EXPECT_TRUE(station->panel.btGOSTcalculate.enabled);

    // Once the file can be written again the same series goes in, once.
    gost10180().setFailure("");
    EXPECT_TRUE(writeGost10180Record(*station, fourCubes()));
    EXPECT_EQ(gost10180().all().size(), 1u);

    gost12801().setFailure("database is locked");
    EXPECT_FALSE(writeGost12801Record(*station, bendingSet()));
    EXPECT_TRUE(station->panel.btSave12801.enabled);
    EXPECT_TRUE(gost12801().all().empty());
}

TEST_F(JournalWrites, ACountThatIsNotAWholeNumberStopsTheWriteWithTheConversionMessage) {
    Gost10180Series s = fourCubes();
    s.specimenSize = "1OO";
    EXPECT_FALSE(writeGost10180Record(*station, s));
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_EQ(platform->warnings()[0], "\"1OO\" не является целым числом (поле SampleSize)");
    EXPECT_TRUE(gost10180().all().empty());
    EXPECT_TRUE(station->panel.btGOSTWrite.enabled);
}

TEST_F(JournalWrites, WithTheJournalClosedTheButtonsStillMoveOn) {
    platform->closeJournal(Journal::Gost10180);
    platform->closeJournal(Journal::Gost12801);
    EXPECT_TRUE(writeGost10180Record(*station, fourCubes()));
    EXPECT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_TRUE(platform->warnings().empty()) << "the missing journal was reported at start-up";
    EXPECT_FALSE(station->panel.btGOSTWrite.enabled);
    EXPECT_TRUE(station->panel.btGOSTprotocol.enabled);
    EXPECT_FALSE(station->panel.btSave12801.enabled);
    EXPECT_TRUE(station->panel.btPrint12801.enabled);
}

}  // namespace
