// Writing finished series into the journals: the fields as filled, the buttons after a
// write, and the writes that must not happen twice or be lost silently.
#include "records/journal_writes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "support/simulated_clock.h"
#include "support/journal_station.h"

using namespace station;

namespace {

// Four specimens fill the first four of six slots. The second specimen is rejected, and slots 5
// and 6 hold zeros. The area is a number, while the counts are text, as the tab holds them.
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

// A three-specimen bending set whose results are all text, as shown. The kind letter 'i' and an
// empty work value check that text goes in unchanged.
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
    // The last reply time gives the date and time written into each record, and its milliseconds
    // never appear. The name, machine and serial settings fill the GOST 12801 header fields.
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
    // DateIsp comes from the last reply time, not the casting date. The casting date is stored
    // unchanged as DateMake, in its own format.
    EXPECT_EQ(r["DateIsp"], FieldValue(std::string("07.03.2026")));
    EXPECT_EQ(r["TimeIsp"], FieldValue(std::string("09:05:03")));
    EXPECT_EQ(r["TypeIsp"], FieldValue(std::string("Сжатие")));
    EXPECT_EQ(r["DateMake"], FieldValue(std::string("01/02/2026")));
    // Counts given as text are stored as int64, the area as a double. Each rejected flag becomes a
    // BRAK field of 0 or 1.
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
    // After a write, the series cannot be recalculated or written again, the protocol is offered,
    // and the cursor is on the new record.
    EXPECT_FALSE(p.btGOSTWrite.enabled);
    EXPECT_FALSE(p.btGOSTcalculate.enabled);
    EXPECT_TRUE(p.btGOSTprotocol.enabled);
    EXPECT_EQ(gost10180().current()->key, r.key) << "the new record is the current one";
}

TEST_F(JournalWrites, TrainingModeWritesTheTrainingKindInBothJournals) {
    // In training mode, the training kind replaces the series' own kind in both journals.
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
    // Each GOST 12801 result is stored as the text given, including the empty As.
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
    // The kind letter 'i' is stored as the number 2.
    EXPECT_EQ(r["TestTypeNum"], FieldValue(std::int64_t{2}));
    const Panel& p = station->panel;
    EXPECT_FALSE(p.btSave12801.enabled);
    EXPECT_FALSE(p.btCalc12801.enabled);
    EXPECT_TRUE(p.btPrint12801.enabled);
}

TEST_F(JournalWrites, TheTestKindNumberFollowsTheKindLetterAndIsEmptyForAnyOther) {
    // The letters s, r, i, c and m map to 0 through 4. Any other letter, and the zero character,
    // give an empty field (monostate).
    const std::pair<char, FieldValue> kinds[] = {
        {'s', std::int64_t{0}}, {'r', std::int64_t{1}}, {'i', std::int64_t{2}}, {'c', std::int64_t{3}},
        {'m', std::int64_t{4}}, {'x', std::monostate{}}, {0, std::monostate{}},
    };
    for (const auto& [letter, number] : kinds) {
        Gost12801Series s = bendingSet();
        s.testType = letter;
        // makeGost12801Record only builds the record, so the loop writes nothing to the journal.
        EXPECT_EQ(makeGost12801Record(*station, s)["TestTypeNum"], number) << static_cast<int>(letter);
    }
}

TEST_F(JournalWrites, ASecondClickOnTheSameSeriesWritesNothing) {
    ASSERT_TRUE(writeGost10180Record(*station, fourCubes()));
    // Each second call returns false, and each journal ends up with a single record.
    EXPECT_FALSE(writeGost10180Record(*station, fourCubes()));
    ASSERT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_FALSE(writeGost12801Record(*station, bendingSet()));
    EXPECT_EQ(gost10180().all().size(), 1u);
    EXPECT_EQ(gost12801().all().size(), 1u);
}

// A click that arrives while the GOST 12801 write lets the window's events run (as the
// double click's second press does) finds the write taken.
struct ReenteringPlatform : SimulatedPlatform {
    // The hook runs once, from inside the window's pending events, the way a second press of a
    // double click arrives.
    std::function<void()> duringEvents;
    void processPendingEvents() override {
        SimulatedPlatform::processPendingEvents();
        // std::exchange clears the hook before it runs. The nested write's own event processing
        // therefore finds no hook and cannot recurse.
        if (auto again = std::exchange(duringEvents, nullptr)) again();
    }
};

TEST(JournalWriteOnce, AClickArrivingDuringTheWriteWritesNothing) {
    auto platform = std::make_unique<ReenteringPlatform>();
    auto station = std::make_unique<Station>(*platform);
    platform->openJournal(Journal::Gost12801);
    station->panel.btSave12801.enabled = true;
    // secondWrote starts true, so the check below also fails if the hook never ran.
    bool secondWrote = true;
    platform->duringEvents = [&] { secondWrote = writeGost12801Record(*station, bendingSet()); };
    EXPECT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_FALSE(secondWrote);
    EXPECT_EQ(platform->journal(Journal::Gost12801).all().size(), 1u);
}

TEST_F(JournalWrites, AFailedWriteIsReportedAndKeepsTheSeriesWritable) {
    // A read-only failure is reported with both the engine text and the heading, plus an error
    // beep. Both buttons stay up so the operator can try again.
    gost10180().setFailure("attempt to write a readonly database", WriteFailure::ReadOnly);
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

    // A locked GOST 12801 file keeps both of its buttons up and stores nothing.
    gost12801().setFailure("database is locked", WriteFailure::Locked);
    EXPECT_FALSE(writeGost12801Record(*station, bendingSet()));
    EXPECT_TRUE(station->panel.btSave12801.enabled);
    EXPECT_TRUE(station->panel.btCalc12801.enabled);
    EXPECT_TRUE(gost12801().all().empty());
}

// The message of a failed write names the journal's file, the reason in the operator's
// words (the engine's text after it) and what to do, with the button to press again.
TEST_F(JournalWrites, AFailedWriteNamesTheFileTheReasonAndWhatToDo) {
    // The program folder is the path the message must show in front of the journal's file name.
    platform->setProgramFolder("/lab/press");
    // Each case holds a failure kind, the engine's text, the reason in the operator's words, and
    // the remedy. The Record case's remedy is just "нажмите", because the button part is checked
    // separately below.
    const struct {
        WriteFailure kind;
        const char* engine;
        const char* reason;
        const char* remedy;
    } cases[] = {
        {WriteFailure::ReadOnly, "attempt to write a readonly database", "файл журнала закрыт для записи",
         "разрешите запись в файл журнала"},
        {WriteFailure::Missing, "файл удалён или перемещён", "файл журнала не найден", "верните файл журнала на место"},
        {WriteFailure::DiskFull, "database or disk is full", "на диске нет места", "освободите место на диске"},
        {WriteFailure::DiskError, "disk I/O error", "диск с журналом не читается", "проверьте, подключён ли диск"},
        {WriteFailure::Locked, "database is locked", "файл журнала занят другой программой",
         "закройте программу, которая держит журнал"},
        {WriteFailure::Record, "NOT NULL constraint failed", "запись не принята базой данных", "нажмите"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        // Each case is tried on both journals. concrete marks GOST 10180, whose file and button
        // differ from GOST 12801's.
        for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
            const bool concrete = journal == Journal::Gost10180;
            platform->journal(journal).setFailure(c.engine, c.kind);
            const std::size_t before = platform->warnings().size();
            EXPECT_FALSE(concrete ? writeGost10180Record(*station, fourCubes())
                                  : writeGost12801Record(*station, bendingSet()));
            ASSERT_EQ(platform->warnings().size(), before + 1);
            const std::string& message = platform->warnings().back();
            EXPECT_NE(message.find("Журнал: /lab/press"), std::string::npos) << message;
            EXPECT_NE(message.find(concrete ? "krotest.db" : "test12801.db"), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("Причина: ") + c.reason), std::string::npos) << message;
            // The engine's own text appears in parentheses after the reason.
            EXPECT_NE(message.find(std::string("(") + c.engine + ")"), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("Что сделать: ") + c.remedy), std::string::npos) << message;
            EXPECT_NE(message.find(concrete ? "«Записать» ещё раз" : "«Сохранить» ещё раз"), std::string::npos)
                << message;
            EXPECT_TRUE(concrete ? station->panel.btGOSTWrite.enabled : station->panel.btSave12801.enabled);
            // The failure is cleared before the next journal. That way the loop ends with both
            // journals empty, as checked below.
            platform->journal(journal).setFailure("");
        }
    }
    EXPECT_TRUE(gost10180().all().empty());
    EXPECT_TRUE(gost12801().all().empty());
}

TEST_F(JournalWrites, TheTimeIsZeroPaddedInBothJournalsAndOldUnpaddedTimesShowPadded) {
    // The hour is padded to two digits, and the milliseconds are dropped. The 999 ms case shows
    // they are not rounded up into the next second.
    const std::pair<DateTime, const char*> times[] = {
        {{2026, 3, 7, 9, 19, 1, 0}, "09:19:01"},
        {{2026, 3, 7, 0, 0, 0, 999}, "00:00:00"},
        {{2026, 3, 7, 23, 59, 59, 0}, "23:59:59"},
    };
    for (const auto& [at, text] : times) {
        station->state.measure.lastReplyTime = at;
        // makeGost10180Record returns a variant. std::get fails here if the record was not built,
        // for example when a count did not convert.
        EXPECT_EQ(std::get<JournalRecord>(makeGost10180Record(*station, fourCubes()))["TimeIsp"],
                  FieldValue(std::string(text)));
        EXPECT_EQ(makeGost12801Record(*station, bendingSet())["Time"], FieldValue(std::string(text)));
    }
    // What the grid and the protocol show of a stored time; the record keeps what it holds.
    const std::tuple<Journal, const char*, const char*, const char*> shown[] = {
        {Journal::Gost10180, "TimeIsp", "9:19:01", "09:19:01"},
        {Journal::Gost10180, "TimeIsp", "09:19:01", "09:19:01"},
        {Journal::Gost10180, "TimeIsp", "19:19:01", "19:19:01"},
        {Journal::Gost10180, "TimeIsp", "9:19", "9:19"},         // not a time of ours: as stored
        {Journal::Gost10180, "TimeIsp", "9:1a:01", "9:1a:01"},
        {Journal::Gost10180, "Series", "9:19:01", "9:19:01"},    // only the time field
        {Journal::Gost12801, "Time", "9:19:01", "9:19:01"},      // always written padded
    };
    for (const auto& [journal, field, stored, text] : shown) {
        EXPECT_EQ(shownFieldText(journal, field, stored), text) << field << " " << stored;
    }
}

TEST_F(JournalWrites, ACountThatIsNotAWholeNumberStopsTheWriteWithTheConversionMessage) {
    Gost10180Series s = fourCubes();
    // "1OO" holds letters, not zeros. The warning quotes the text and names the SampleSize field.
    // Nothing is stored, and the button stays up.
    s.specimenSize = "1OO";
    EXPECT_FALSE(writeGost10180Record(*station, s));
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_EQ(platform->warnings()[0], "\"1OO\" не является целым числом (поле SampleSize)");
    EXPECT_TRUE(gost10180().all().empty());
    EXPECT_TRUE(station->panel.btGOSTWrite.enabled);
}

// A journal that was missing at start-up (or could not be opened) is looked for at the
// write: the series stays on the tab, reported, until its file is there and takes it.
TEST_F(JournalWrites, AJournalMissingAtTheWriteKeepsTheSeriesUntilItsFileIsBack) {
    // Both journals are closed and their files are absent, so each write must look for its file
    // and fail.
    platform->closeJournal(Journal::Gost10180);
    platform->closeJournal(Journal::Gost12801);
    platform->setJournalPresent(Journal::Gost10180, false);
    platform->setJournalPresent(Journal::Gost12801, false);
    EXPECT_FALSE(writeGost10180Record(*station, fourCubes()));
    EXPECT_FALSE(writeGost12801Record(*station, bendingSet()));
    ASSERT_EQ(platform->warnings().size(), 2u);
    // The first warning names the GOST 10180 file. The second gives the "not found" reason for
    // GOST 12801.
    EXPECT_NE(platform->warnings()[0].find("krotest.db"), std::string::npos) << platform->warnings()[0];
    EXPECT_NE(platform->warnings()[1].find("файл журнала не найден"), std::string::npos) << platform->warnings()[1];
    EXPECT_TRUE(station->panel.btGOSTWrite.enabled);
    EXPECT_TRUE(station->panel.btSave12801.enabled);

    // Once the files are back, the same calls succeed without the test reopening anything. The
    // buttons then turn over as after any write.
    platform->setJournalPresent(Journal::Gost10180, true);
    platform->setJournalPresent(Journal::Gost12801, true);
    EXPECT_TRUE(writeGost10180Record(*station, fourCubes()));
    EXPECT_TRUE(writeGost12801Record(*station, bendingSet()));
    EXPECT_EQ(gost10180().all().size(), 1u);
    EXPECT_EQ(gost12801().all().size(), 1u);
    EXPECT_FALSE(station->panel.btGOSTWrite.enabled);
    EXPECT_TRUE(station->panel.btGOSTprotocol.enabled);
    EXPECT_FALSE(station->panel.btSave12801.enabled);
    EXPECT_TRUE(station->panel.btPrint12801.enabled);
}

}  // namespace
