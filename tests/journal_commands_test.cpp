// The operator's commands on the journals: the GOST 12801 filter, delete with its
// refusals and its confirmation, the protocols of the current record, the export, and the
// journals at start-up.
#include "records/journal_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "station/actions.h"
#include "support/simulated_clock.h"
#include "records/journal_writes.h"
#include "support/journal_station.h"
#include "station/station_lifecycle.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

// Builds a GOST 12801 record that fills only the three fields the filter edits match on, plus
// TestTypeNum. Every other field is left as JournalRecord::blank makes it.
JournalRecord gost12801Record(const std::string& date, const std::string& kind, const std::string& samplingDate) {
    JournalRecord r = JournalRecord::blank(Journal::Gost12801);
    r["Date"] = date;
    r["TestType"] = kind;
    r["SerDate"] = samplingDate;
    r["TestTypeNum"] = std::int64_t{0};
    return r;
}

// GOST 10180 records built here differ only by their series marking. The fixed date, kind, count
// of 2 and strength give the grid and the protocol something to show.
JournalRecord gost10180Record(const std::string& series) {
    JournalRecord r = JournalRecord::blank(Journal::Gost10180);
    r["DateIsp"] = std::string("07.03.2026");
    r["TypeIsp"] = std::string("Сжатие");
    r["Series"] = series;
    r["NumSample"] = std::int64_t{2};
    r["RS"] = 25.0;
    return r;
}

// The fixture reads what each journal's view shows through the simulated platform. It changes the
// filter edits the way the operator does, through the station's text-change handler.
struct JournalCommands : test_support::JournalStation {
    // The series markings / dates of the records the view shows, in order.
    std::vector<std::string> shown(Journal journal, const char* field) {
        std::vector<std::string> out;
        // textOf turns each field into text, so the shown records can be compared as plain
        // strings.
        for (const JournalRecord& r : platform->journal(journal).shown()) out.push_back(textOf(r[field]));
        return out;
    }
    // Sets the edit's text, then fires the handler registered under the control's name. The name
    // comes from comparing member pointers, and any edit other than edDate or edType is taken as
    // edSeria. The ASSERT fails the test when no handler answers to that name.
    void type(Control Panel::*edit, const std::string& text) {
        (station->panel.*edit).text = text;
        const char* name = edit == &Panel::edDate ? "edDate" : edit == &Panel::edType ? "edType" : "edSeria";
        ASSERT_TRUE(performTextChange(*station, name));
    }
};

// Empty edits give an empty filter. Each non-empty edit adds a (field, prefix) pair in the order
// Date, TestType, SerDate.
TEST_F(JournalCommands, TheFilterIsEachNonEmptyEditAsTheStartOfItsFieldAllAtOnce) {
    Panel& p = station->panel;
    EXPECT_TRUE(gost12801FilterFromEdits(p).empty());
    p.edDate.text = "12";
    p.edType.text = "п.1";
    EXPECT_EQ(gost12801FilterFromEdits(p), (JournalFilter{{"Date", "12"}, {"TestType", "п.1"}}));
    // A single space counts as non-empty. It is kept as typed, not trimmed away.
    p.edSeria.text = " ";
    EXPECT_EQ(gost12801FilterFromEdits(p), (JournalFilter{{"Date", "12"}, {"TestType", "п.1"}, {"SerDate", " "}}));
}

TEST_F(JournalCommands, EveryChangeOfAFilterEditNarrowsTheViewAndNewRecordsFollowTheFilter) {
    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    gost12801().seed(gost12801Record("12.04.2026", "п.13 Сжатие", "01.04.2026"));
    gost12801().seed(gost12801Record("13.03.2026", "п.15 Изгиб", "01.03.2026"));

    // The date prefix "12" keeps the first two seeded records. Adding the kind prefix "п.15" keeps
    // only the record that matches both edits.
    type(&Panel::edDate, "12");
    EXPECT_EQ(shown(Journal::Gost12801, "Date"), (std::vector<std::string>{"12.03.2026", "12.04.2026"}));
    type(&Panel::edType, "п.15");
    EXPECT_EQ(shown(Journal::Gost12801, "Date"), (std::vector<std::string>{"12.03.2026"}));

    // A record written now that does not match stays hidden; one that matches is shown.
    platform->appendJournalRecord(Journal::Gost12801, gost12801Record("14.03.2026", "п.15 Изгиб", "01.03.2026"));
    // The two appended records go through the live filter. The one whose date does not start with
    // "12" stays hidden, and the one that matches joins the view.
    platform->appendJournalRecord(Journal::Gost12801, gost12801Record("12.05.2026", "п.15 Изгиб", "01.05.2026"));
    EXPECT_EQ(shown(Journal::Gost12801, "Date"), (std::vector<std::string>{"12.03.2026", "12.05.2026"}));

    // BitBtn1 clears all three edits at once. The view then shows all five records: three seeded
    // and two appended.
    performAction(*station, "BitBtn1");
    EXPECT_EQ(station->panel.edDate.text, "");
    EXPECT_EQ(station->panel.edType.text, "");
    EXPECT_EQ(station->panel.edSeria.text, "");
    EXPECT_EQ(shown(Journal::Gost12801, "Date").size(), 5u);
}

TEST_F(JournalCommands, WithTheJournalClosedTheFilterAsksNothing) {
    platform->closeJournal(Journal::Gost12801);
    // The call log is counted before the edits. With the journal closed, neither typing nor
    // clearing the filter may add a platform call.
    const std::size_t calls = platform->calls().size();
    type(&Panel::edDate, "12");
    performAction(*station, "BitBtn1");
    EXPECT_EQ(platform->calls().size(), calls);
}

TEST_F(JournalCommands, DeleteAsksWithTheWarningAndDeletesTheHighlightedRecord) {
    for (const char* series : {"А-1", "А-2", "А-3"}) gost10180().seed(gost10180Record(series));
    // Puts the cursor on the middle record by its key, so the delete has a neighbour on each side.
    gost10180().moveCursor(gost10180().all()[1].key);

    // One delete shows exactly one confirmation, with the warning text and a question beep. The
    // default answer is OK.
    performAction(*station, "mnDBdelete");
    ASSERT_EQ(platform->confirmations().size(), 1u);
    EXPECT_EQ(platform->confirmations()[0],
              " Внимание! Данные будут утеряны! \n\r Вы согласны ? \n\r\t[ OK ]       - да \n\r\t[ Отмена ] - нет");
    EXPECT_EQ(platform->questionBeeps(), 1);
    EXPECT_EQ(shown(Journal::Gost10180, "Series"), (std::vector<std::string>{"А-1", "А-3"}));
    // The cursor goes to the next record; after the last one, to the one before.
    EXPECT_EQ(textOf(gost10180().current().value()["Series"]), "А-3");
    performAction(*station, "mnDBdelete");
    // А-3 was the last record, so once it is deleted the cursor goes back to А-1.
    EXPECT_EQ(textOf(gost10180().current().value()["Series"]), "А-1");

    // A false answer stands for pressing Cancel in the confirmation.
    platform->setConfirmAnswer(false);
    performAction(*station, "mnDBdelete");
    EXPECT_EQ(shown(Journal::Gost10180, "Series"), (std::vector<std::string>{"А-1"})) << "Cancel keeps it";
}

TEST_F(JournalCommands, DeleteInAFilteredViewTakesTheHighlightedRecordByItsKey) {
    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    const std::int64_t wanted = gost12801().seed(gost12801Record("12.04.2026", "п.13 Сжатие", "01.04.2026"));
    gost12801().seed(gost12801Record("13.03.2026", "п.15 Изгиб", "01.03.2026"));
    // The kind prefix leaves only the middle record in the view, so the cursor must be on it.
    type(&Panel::edType, "п.13");
    ASSERT_EQ(gost12801().current()->key, wanted);

    // BitBtn2 is the GOST 12801 delete. The last call must start with the journal's number and the
    // key of the record under the cursor, which rfind at position 0 checks. The other two records
    // stay in the journal but are hidden by the filter.
    performAction(*station, "BitBtn2");
    EXPECT_EQ(platform->calls().back().rfind("deleteJournalRecord 12801 " + std::to_string(wanted), 0), 0u)
        << platform->calls().back();
    EXPECT_TRUE(gost12801().shown().empty());
    EXPECT_EQ(gost12801().all().size(), 2u);
    EXPECT_FALSE(gost12801().current()) << "nothing left in the view: no cursor";

    // The view is empty now: nothing is asked and nothing goes.
    performAction(*station, "BitBtn2");
    // The confirmation count is still one: the second press found an empty view and asked nothing.
    EXPECT_EQ(platform->confirmations().size(), 1u);
    EXPECT_EQ(gost12801().all().size(), 2u);
}

TEST_F(JournalCommands, DeleteIsRefusedSilentlyDuringARunInTrainingModeAndWithTheJournalClosed) {
    gost10180().seed(gost10180Record("А-1"));
    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    // Each lambda sets up one refusal. The loop resets the run flag and the training flag and
    // reopens both journals before each lambda, so every refusal is tried on its own.
    const std::function<void()> refusals[] = {
        [&] { station->state.run.testRunning = true; },
        [&] { station->state.link.trainingMode = true; },
        [&] {
            platform->closeJournal(Journal::Gost10180);
            platform->closeJournal(Journal::Gost12801);
        },
    };
    for (const auto& refuse : refusals) {
        station->state.run.testRunning = false;
        station->state.link.trainingMode = false;
        platform->openJournal(Journal::Gost10180);
        platform->openJournal(Journal::Gost12801);
        refuse();
        // Both journals' delete commands are tried under each refusal.
        performAction(*station, "mnDBdelete");
        performAction(*station, "BitBtn2");
    }
    // A refusal shows nothing, beeps nothing and deletes nothing.
    EXPECT_TRUE(platform->confirmations().empty());
    EXPECT_EQ(platform->questionBeeps(), 0);
    EXPECT_EQ(gost10180().all().size(), 1u);
    EXPECT_EQ(gost12801().all().size(), 1u);
}

TEST_F(JournalCommands, AFailedDeleteIsReported) {
    gost10180().seed(gost10180Record("А-1"));
    // The simulated journal fails every delete with this engine text. The warning must carry that
    // text, and the record stays.
    gost10180().setFailure("database is locked");
    performAction(*station, "mnDBdelete");
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_NE(platform->warnings()[0].find("database is locked"), std::string::npos);
    EXPECT_EQ(gost10180().all().size(), 1u);
}

// A view that reads from a server answers a delete or an export later: the command ends
// at once, the answer takes effect (or is reported) when it comes, and meanwhile the view
// takes no further request.
TEST_F(JournalCommands, ADeleteAnsweredLaterTakesEffectThenAndTheViewTakesOneRequestAtATime) {
    for (const char* series : {"А-1", "А-2"}) gost10180().seed(gost10180Record(series));
    // From here on, the platform keeps each journal answer until answerHeldJournalRequest or
    // dropHeldJournalRequests.
    platform->holdJournalAnswers(true);
    performAction(*station, "mnDBdelete");
    ASSERT_EQ(platform->confirmations().size(), 1u);
    EXPECT_EQ(gost10180().all().size(), 2u) << "nothing deleted before the answer";
    // The GOST 10180 view counts as busy while its delete waits for an answer.
    EXPECT_TRUE(platform->journalBusy(Journal::Gost10180));

    // While it waits: neither a second delete nor an export is asked or sent.
    platform->answerFileDialog(fs::temp_directory_path() / "never-written.csv");
    performAction(*station, "mnDBdelete");
    performAction(*station, "btExport10180");
    EXPECT_EQ(platform->confirmations().size(), 1u);
    EXPECT_TRUE(platform->fileDialogs().empty());
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "never-written.csv"));
    // The other journal's view is not concerned.
    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    // The GOST 12801 delete still asks, because a waiting request blocks only its own journal's
    // view.
    performAction(*station, "BitBtn2");
    EXPECT_EQ(platform->confirmations().size(), 2u);

    // When the answer comes, the delete takes effect. The view then shows only А-1, no warning
    // appears, and the view is free again.
    ASSERT_TRUE(platform->answerHeldJournalRequest(Journal::Gost10180));
    EXPECT_EQ(shown(Journal::Gost10180, "Series"), (std::vector<std::string>{"А-1"}));
    EXPECT_TRUE(platform->warnings().empty());
    EXPECT_FALSE(platform->journalBusy(Journal::Gost10180));

    // A failure that comes with the answer is reported then.
    gost10180().setFailure("сервер не удалил запись: станция удаляет только свои записи");
    performAction(*station, "mnDBdelete");
    // The failure is not reported when the command runs, only when its answer arrives, with one
    // error beep. The record is kept.
    EXPECT_TRUE(platform->warnings().empty());
    ASSERT_TRUE(platform->answerHeldJournalRequest(Journal::Gost10180));
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_NE(platform->warnings()[0].find("станция удаляет только свои записи"), std::string::npos);
    EXPECT_EQ(platform->errorBeeps(), 1);
    EXPECT_EQ(gost10180().all().size(), 1u);
}

TEST_F(JournalCommands, AnExportAnsweredLaterWritesItsFileThenAndOneDroppedWritesNothing) {
    // Each run starts from an empty folder, so a file left by an earlier run cannot pass the
    // checks.
    const fs::path folder = fs::temp_directory_path() / "journal-export-later";
    fs::remove_all(folder);
    fs::create_directories(folder);
    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    platform->holdJournalAnswers(true);

    platform->answerFileDialog(folder / "later.csv");
    performAction(*station, "btExport12801");
    EXPECT_FALSE(fs::exists(folder / "later.csv")) << "written once the records have come";
    // A record written meanwhile is in the export: the records are read when they come.
    gost12801().seed(gost12801Record("13.03.2026", "п.13 Сжатие", "01.03.2026"));
    // The file written at the answer holds both records, including the one seeded after the export
    // was asked. This shows the records are read when the answer comes, not when the button is
    // pressed.
    ASSERT_TRUE(platform->answerHeldJournalRequest(Journal::Gost12801));
    std::string text;
    {
        std::ifstream in(folder / "later.csv", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("12.03.2026"), std::string::npos) << text;
    EXPECT_NE(text.find("13.03.2026"), std::string::npos) << text;

    // The window closed while it waited: the request is dropped, nothing is written or said.
    platform->answerFileDialog(folder / "dropped.csv");
    performAction(*station, "btExport12801");
    // Dropping the held requests stands for the window closing. Nothing is left to answer, so
    // answerHeldJournalRequest returns false.
    platform->dropHeldJournalRequests();
    EXPECT_FALSE(platform->answerHeldJournalRequest(Journal::Gost12801));
    EXPECT_FALSE(fs::exists(folder / "dropped.csv"));
    EXPECT_TRUE(platform->warnings().empty());
    fs::remove_all(folder);
}

TEST_F(JournalCommands, ProtocolsShowTheCurrentRecordAndNothingWithoutOne) {
    // With both journals empty, neither protocol button produces a protocol.
    performAction(*station, "btGOSTprotocol");
    performAction(*station, "btPrint12801");
    EXPECT_TRUE(platform->protocols().empty()) << "empty journals print nothing";

    // The station's name setting is what the protocol prints as userName.
    station->settings.name = "ЦЗЛ Дорстрой";
    gost10180().seed(gost10180Record("А-1"));
    gost10180().seed(gost10180Record("А-2"));
    performAction(*station, "btGOSTprotocol");
    ASSERT_EQ(platform->protocols().size(), 1u);
    // The protocol shows the current record, which is the last one seeded.
    EXPECT_EQ(platform->protocols()[0].text("seriaIsp")->text, "А-2");
    EXPECT_EQ(platform->protocols()[0].text("userName")->text, "ЦЗЛ Дорстрой");

    station->state.run.testRunning = true;
    // The menu item (spelt as it stands) is refused while a test runs and works again once the run
    // ends.
    performAction(*station, "mnDBprptocol");
    EXPECT_EQ(platform->protocols().size(), 1u) << "not from the menu during a run";
    station->state.run.testRunning = false;
    performAction(*station, "mnDBprptocol");
    EXPECT_EQ(platform->protocols().size(), 2u);

    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    // The date prefix "99" hides the only GOST 12801 record, so there is nothing to print.
    // Clearing the filter brings the record back, and the third protocol shows its Date.
    type(&Panel::edDate, "99");
    performAction(*station, "btPrint12801");
    EXPECT_EQ(platform->protocols().size(), 2u) << "a filter that hides every record leaves nothing to print";
    performAction(*station, "BitBtn1");
    performAction(*station, "btPrint12801");
    ASSERT_EQ(platform->protocols().size(), 3u);
    EXPECT_EQ(platform->protocols()[2].text("Date")->text, "12.03.2026");
}

// "Протокол" can be pressed only while the view has a record under its cursor: after the
// start-up, a write, a delete and a filter, in both journals.
TEST_F(JournalCommands, ProtocolIsEnabledOnlyWhileTheViewHasARecord) {
    const Panel& p = station->panel;
    // For GOST 10180, both the button and the menu item must be enabled. For GOST 12801 only the
    // print button counts.
    const auto protocolEnabled = [&](Journal journal) {
        return journal == Journal::Gost10180 ? p.btGOSTprotocol.enabled && p.mnDBprptocol.enabled
                                             : p.btPrint12801.enabled;
    };
    // The test follows both views first, so the panel reflects them from the start.
    followJournalView(*station, Journal::Gost10180);
    followJournalView(*station, Journal::Gost12801);
    EXPECT_FALSE(protocolEnabled(Journal::Gost10180)) << "an empty journal";
    EXPECT_FALSE(protocolEnabled(Journal::Gost12801));

    // The write is accepted only with the write button up. The count, size and moisture are set to
    // whole numbers because the write converts them and stops on anything else.
    station->panel.btGOSTWrite.enabled = true;
    Gost10180Series series;
    series.specimenCount = "2";
    series.specimenSize = "100";
    series.moisture = "0";
    ASSERT_TRUE(writeGost10180Record(*station, series));
    EXPECT_TRUE(protocolEnabled(Journal::Gost10180)) << "after a write";
    // The default confirmation answer is OK, so this deletes the journal's only record.
    performAction(*station, "mnDBdelete");
    EXPECT_FALSE(protocolEnabled(Journal::Gost10180)) << "after its only record was deleted";

    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    type(&Panel::edDate, "12");
    EXPECT_TRUE(protocolEnabled(Journal::Gost12801));
    type(&Panel::edDate, "99");
    EXPECT_FALSE(protocolEnabled(Journal::Gost12801)) << "a filter that hides every record";
    performAction(*station, "BitBtn1");
    EXPECT_TRUE(protocolEnabled(Journal::Gost12801));

    // The window reports the views its own way (a laboratory's view chosen, say).
    journalViewShows(*station, Journal::Gost12801, false);
    EXPECT_FALSE(protocolEnabled(Journal::Gost12801));

    // A journal missing at start-up has no protocol either.
    auto missing = std::make_unique<SimulatedPlatform>();
    auto started = std::make_unique<Station>(*missing);
    missing->setProgramFolder(fs::temp_directory_path() / "journal-protocol-station");
    fs::create_directories(missing->programFolder());
    missing->setJournalPresent(Journal::Gost10180, false);
    missing->journal(Journal::Gost12801).seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    startStation(*started);
    EXPECT_FALSE(started->panel.btGOSTprotocol.enabled);
    EXPECT_TRUE(started->panel.btPrint12801.enabled);
    // The start-up leaves the settings file read-only. The test makes it writable so that
    // remove_all can delete it on Windows.
    fs::permissions(missing->programFolder() / "TarvikVerez.ini", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(missing->programFolder());
}

TEST_F(JournalCommands, TheExportWritesWhatTheViewShows) {
    const fs::path folder = fs::temp_directory_path() / "journal-export-station";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The program folder is the export folder. That way the entry count at the end shows whether
    // the cancelled export left anything behind.
    platform->setProgramFolder(folder);
    gost12801().seed(gost12801Record("12.03.2026", "п.15 Изгиб", "01.03.2026"));
    gost12801().seed(gost12801Record("13.03.2026", "п.13 Сжатие", "01.03.2026"));
    type(&Panel::edType, "п.13");

    // This sets the path the next file dialog returns. The dialog is asked for a csv default
    // extension.
    platform->answerFileDialog(folder / "out.csv");
    performAction(*station, "btExport12801");
    ASSERT_EQ(platform->fileDialogs().size(), 1u);
    EXPECT_EQ(platform->fileDialogs()[0].defaultExtension, "csv");
    std::string text;
    {
        std::ifstream in(folder / "out.csv", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }  // closed: Windows removes no file that is open
    // The file must begin with the expected prefix bytes and the semicolon-separated header. rfind
    // at position 0 checks that prefix.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF№;Организация;Машина испытательная;Зав. №;Дата;Время;Вид испытания;", 0), 0u)
        << text;
    EXPECT_EQ(text.find("12.03.2026"), std::string::npos) << "the filtered-out record is not exported";
    // The kept record's row follows a CRLF. Fields the seeded record does not fill show as empty
    // columns between the semicolons.
    EXPECT_NE(text.find("\r\n2;;;;13.03.2026;;п.13 Сжатие;0;"), std::string::npos) << text;

    // Cancelled: nothing is written.
    performAction(*station, "btExport10180");
    // Only out.csv is in the folder, so the cancelled GOST 10180 export wrote no file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

TEST(JournalStartUp, AFileThatIsNotAJournalIsNamedWithTheReasonAndTheStationRunsOn) {
    auto platform = std::make_unique<SimulatedPlatform>();
    auto station = std::make_unique<Station>(*platform);
    const fs::path folder = fs::temp_directory_path() / "journal-start-station";
    fs::create_directories(folder);
    platform->setProgramFolder(folder);
    // The GOST 10180 file exists but is refused for the given reason, and the GOST 12801 file is
    // absent. Each case gives its own warning.
    platform->journal(Journal::Gost10180).setRefusal("файл пуст");
    platform->setJournalPresent(Journal::Gost12801, false);
    startStation(*station);
    // The first warning names the file and the refusal's reason. The second says the file was not
    // found.
    EXPECT_EQ(platform->warnings(),
              (std::vector<std::string>{
                  "   Ошибка отрытия базы данных ! \n\n    Файл ..\\DB10180\\KROTEST.DB не является журналом "
                  "испытаний:\n    файл пуст",
                  "   Ошибка отрытия базы данных ! \n\n    Не найден файл ..\\DB12801\\test12801.DB",
              }));
    // There is one error beep per warning. GOST 10180 stays closed, and the display timer shows
    // the start-up carried on.
    EXPECT_EQ(platform->errorBeeps(), 2);
    EXPECT_FALSE(platform->journalOpen(Journal::Gost10180));
    EXPECT_TRUE(platform->timerEnabled(Platform::StationTimer::Display)) << "the start-up went on";
    // The settings file the start-up created is read-only, which on Windows forbids removing it.
    fs::permissions(folder / "TarvikVerez.ini", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(folder);
}

}  // namespace
