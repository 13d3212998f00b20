// The protocol pages filled from journal records: the specimen lines and where the lines
// below them go, the result block of each GOST 12801 kind, and records a series never
// writes (they print, with nothing invented).
#include "records/protocol_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "records/journal_csv.h"

using namespace station;

namespace {

// Builds a GOST 10180 record in which only the count field varies. All six specimens are filled
// whatever the count: Fi = 40 + i, Ri = 20 + i, none rejected, and RS = 25.0. So specimen 2
// carries F 42.0 and R 22.0, the numbers checked in the reject test.
JournalRecord series(FieldValue count) {
    JournalRecord r = JournalRecord::blank(Journal::Gost10180);
    r["DateIsp"] = std::string("07.03.2026");
    r["TypeIsp"] = std::string("Сжатие");
    r["NumSample"] = count;
    for (int i = 1; i <= 6; ++i) {
        r["F" + std::to_string(i)] = 40.0 + i;
        r["R" + std::to_string(i)] = 20.0 + i;
        r["BRAK" + std::to_string(i)] = std::int64_t{0};
    }
    r["RS"] = 25.0;
    return r;
}

// rfind with position 0 is a prefix test, so this counts every page text whose item begins with
// "str", the specimen lines.
int specimenLines(const ProtocolPage& page) {
    return static_cast<int>(std::count_if(page.texts.begin(), page.texts.end(),
                                          [](const PageText& t) { return t.item.rfind("str", 0) == 0; }));
}

// Finds the rule whose item is "lastLine"; its yMm is the line drawn under the last specimen line.
const PageRule& lastLine(const ProtocolPage& page) {
    const auto it = std::find_if(page.rules.begin(), page.rules.end(), [](const PageRule& r) { return r.item == "lastLine"; });
    EXPECT_NE(it, page.rules.end());
    return *it;
}

TEST(ProtocolLines, ASpecimenLineHoldsItsNumbersSixWideAndTheRejectMark) {
    // Layout of a specimen line: "     #" and the number, 32 spaces, F six wide with one decimal,
    // 24 spaces, R six wide, 24 spaces, then "брак" only when the reject flag is set.
    EXPECT_EQ(specimenLine(1, 45.2, 20.1, true),
              "     #1" + std::string(32, ' ') + "  45.2" + std::string(24, ' ') + "  20.1" + std::string(24, ' ') +
                  "брак");
    EXPECT_EQ(specimenLine(1, 45.2, 20.1, false),
              "     #1" + std::string(32, ' ') + "  45.2" + std::string(24, ' ') + "  20.1" + std::string(24, ' '));
    // The mean line puts RS six wide between a fixed label and the unit.
    EXPECT_EQ(meanStrengthLine(25.0), " Rср. =           25.0   Н/мм.кв.");
    // No value in the record: a blank place, never an invented 0.0.
    EXPECT_EQ(specimenLine(3, std::monostate{}, std::string("abc"), false),
              "     #3" + std::string(32, ' ') + std::string(6, ' ') + std::string(24, ' ') + std::string(6, ' ') +
                  std::string(24, ' '));
    // Without a mean strength value, the six-wide place stays blank and the label and unit still
    // print.
    EXPECT_EQ(meanStrengthLine(std::monostate{}), " Rср. =         " + std::string(6, ' ') + "   Н/мм.кв.");
}

// Each case gives the count field, the specimen lines expected and the top of the last line
// printed.
TEST(ProtocolLines, TheSpecimenCountDecidesTheLinesAndWhereTheRestOfThePageGoes) {
    struct Case {
        FieldValue count;
        int lines;
        double lastTop;  // V: the top of the last specimen line printed
    };
    // Every block below the specimens sits at a fixed offset from that top: for count 3, 137.9
    // puts lastLine at 146.4 and rez at 150.6. Count 9 is capped at six lines. Zero, negative,
    // missing and text counts print no line, and their base is 113.9.
    const Case cases[] = {
        {std::int64_t{2}, 2, 130.2}, {std::int64_t{3}, 3, 137.9},   {std::int64_t{4}, 4, 146.1},
        {std::int64_t{6}, 6, 161.6}, {std::int64_t{5}, 5, 153.8},
        // Counts no series has: the page still prints, with what the record allows.
        {std::int64_t{9}, 6, 161.6}, {std::int64_t{0}, 0, 113.9}, {std::int64_t{-3}, 0, 113.9},
        {std::monostate{}, 0, 113.9}, {std::string("четыре"), 0, 113.9},
    };
    for (const Case& c : cases) {
        // Default settings are enough here; only the count changes the layout.
        const ProtocolPage page = gost10180Protocol(Settings{}, series(c.count));
        const std::string label = textOf(c.count);
        EXPECT_EQ(specimenLines(page), c.lines) << label;
        EXPECT_DOUBLE_EQ(lastLine(page).yMm, c.lastTop + 8.5) << label;
        EXPECT_DOUBLE_EQ(page.text("rez")->yMm, c.lastTop + 12.7) << label;
        EXPECT_DOUBLE_EQ(page.text("note1")->yMm, c.lastTop + 42.3) << label;
        EXPECT_DOUBLE_EQ(page.text("note2")->yMm, c.lastTop + 56.4) << label;
        EXPECT_DOUBLE_EQ(page.text("lbName")->yMm, c.lastTop + 77.6) << label;
        // The count field is printed as the record holds it, so "четыре" or a blank appears as
        // text, not as a number.
        EXPECT_EQ(page.text("sampleNum")->text, label);
    }
}

// Only BRAK2 is set, so the mark must appear on str2 alone and not spill onto its neighbours.
TEST(ProtocolLines, ARejectedSpecimenIsMarkedOnItsOwnLine) {
    JournalRecord r = series(std::int64_t{3});
    r["BRAK2"] = std::int64_t{1};
    const ProtocolPage page = gost10180Protocol(Settings{}, r);
    EXPECT_EQ(page.text("str1")->text.find("брак"), std::string::npos);
    // The expected line is built from series' values for specimen 2 (F 42.0, R 22.0) with the
    // reject flag on.
    EXPECT_EQ(page.text("str2")->text, specimenLine(2, 42.0, 22.0, true));
    EXPECT_EQ(page.text("str3")->text.find("брак"), std::string::npos);
}

// The GOST 10180 page takes the laboratory, machine and serial number from Settings and the test
// date from the record. The GOST 12801 page takes the user name from the record itself.
TEST(ProtocolPages, TheGost10180PageTakesTheSettingsOfTodayAndTheGost12801PageItsRecord) {
    Settings settings;
    settings.name = "ЦЗЛ Дорстрой";
    settings.machine = "ПГМ-100";
    settings.serNum = "417";
    const ProtocolPage concrete = gost10180Protocol(settings, series(std::int64_t{2}));
    EXPECT_EQ(concrete.text("userName")->text, "ЦЗЛ Дорстрой");
    EXPECT_EQ(concrete.text("machineName")->text, "ПГМ-100");
    EXPECT_EQ(concrete.text("serNum")->text, "417");
    EXPECT_EQ(concrete.text("dateIsp")->text, "07.03.2026");
    // The two pages use different left margins: 10 mm here, 20 mm for GOST 12801.
    EXPECT_DOUBLE_EQ(concrete.margins.leftMm, 10);

    JournalRecord asphalt = JournalRecord::blank(Journal::Gost12801);
    asphalt["UserName"] = std::string("Лаборатория 2011");
    asphalt["TestTypeNum"] = std::int64_t{0};
    const ProtocolPage page = gost12801Protocol(asphalt);
    EXPECT_EQ(page.text("UserName")->text, "Лаборатория 2011");
    // A record field with no place on the page yields no text, so text() returns nullptr.
    EXPECT_EQ(page.text("Dummy"), nullptr) << "Dummy is not printed";
    EXPECT_DOUBLE_EQ(page.margins.leftMm, 20);
}

// Kinds 0 to 4 each have a title, a name and a value. The value comes from Rcalc for kinds 0 to 2
// and from As for kinds 3 and 4. Kind 5, a negative kind and a missing kind give no result block.
TEST(ProtocolPages, TheGost12801ResultBlockFollowsTheTestKind) {
    struct Case {
        FieldValue kind;
        const char* title;  // nullptr: no result block
        const char* name;
        const char* value;
        bool extraRows;
    };
    // Only kind 2 (bending) adds the rows that show Edef and Emod. Kinds 3 and 4 share a title,
    // which ends with a space, and differ only in the name.
    const Case cases[] = {
        {std::int64_t{0}, "Предел прочности при сжатии", "Rсж, МПа=", "3.1", false},
        {std::int64_t{1}, "Предел прочности на растяжение при расколе", "Rр, МПа=", "3.1", false},
        {std::int64_t{2}, "Предел прочности на растяжение при изгибе", "Rизг, МПа=", "3.1", true},
        {std::int64_t{3}, "Работа затраченная на разрушение ", "Аc, Дж=", "12.5", false},
        {std::int64_t{4}, "Работа затраченная на разрушение ", "Аm, Дж=", "12.5", false},
        {std::int64_t{5}, nullptr, nullptr, nullptr, false},
        {std::int64_t{-1}, nullptr, nullptr, nullptr, false},
        {std::monostate{}, nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        JournalRecord r = JournalRecord::blank(Journal::Gost12801);
        r["TestTypeNum"] = c.kind;
        r["Rcalc"] = std::string("3.1");
        r["As"] = std::string("12.5");
        r["Edef"] = std::string("0.0051");
        r["Emod"] = std::string("940");
        const ProtocolPage page = gost12801Protocol(r);
        const std::string label = "kind " + textOf(c.kind);
        if (c.title == nullptr) {
            EXPECT_EQ(page.text("qrlRez"), nullptr) << label;
            EXPECT_EQ(page.text("qrlRezVal"), nullptr) << label;
        } else {
            ASSERT_NE(page.text("qrlRez"), nullptr) << label;
            EXPECT_EQ(page.text("qrlRez")->text, c.title) << label;
            EXPECT_EQ(page.text("qrlRezName")->text, c.name) << label;
            EXPECT_EQ(page.text("qrlRezVal")->text, c.value) << label;
        }
        // Presence of qrlDef and qrlR3 is checked for every kind, so a stray extra row under
        // another kind fails too.
        EXPECT_EQ(page.text("qrlDef") != nullptr, c.extraRows) << label;
        EXPECT_EQ(page.text("qrlR3") != nullptr, c.extraRows) << label;
        if (c.extraRows) {
            EXPECT_EQ(page.text("qrlDef")->text, "0.0051");
            EXPECT_EQ(page.text("qrlMod")->text, "940");
        }
    }
}

// Checks the CSV quoting. A text holding ';' or '"' is quoted, with each inner quote doubled. A
// text with a CR LF keeps it inside its quotes. Unset fields stay empty between separators, and
// doubles print with a decimal comma.
TEST(JournalCsv, TextsStayAsStoredAndNumbersTakeTheDecimalComma) {
    JournalRecord r = JournalRecord::blank(Journal::Gost10180);
    r.key = 17;
    r["DateIsp"] = std::string("07.03.2026");
    r["TypeIsp"] = std::string("Сжатие; \"по ГОСТ\"");
    r["Series"] = std::string("две\r\nстроки");
    r["NumSample"] = std::int64_t{3};
    r["SampleSquare"] = 22500.5;
    r["F1"] = 45.25;
    const std::string line = csvLine(r);
    // The prefix shows the record key first, then the fields in journal order, with two empty
    // fields between TypeIsp and NumSample.
    EXPECT_EQ(line.rfind("17;07.03.2026;\"Сжатие; \"\"по ГОСТ\"\"\";;;3;\"две\r\nстроки\";", 0), 0u) << line;
    EXPECT_NE(line.find(";22500,5;"), std::string::npos);
    EXPECT_NE(line.find(";45,25;"), std::string::npos);
    // Each line ends with CR LF.
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

// The export's first line names every field in the operator's words: the grid's column
// titles for the fields the grid shows.
TEST(JournalCsv, TheFirstLineHoldsTheGridsColumnTitles) {
    // The header starts with the UTF-8 byte order mark, then "№" for the key column.
    EXPECT_EQ(csvHeader(Journal::Gost10180).rfind("\xEF\xBB\xBF№;Дата;Тип испытания;Время;Дата изготовления;", 0), 0u);
    EXPECT_EQ(csvHeader(Journal::Gost12801).rfind("\xEF\xBB\xBF№;Организация;", 0), 0u);
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        const std::string header = csvHeader(journal);
        // One separator per journal field: the № column plus the fields, joined by ';'.
        EXPECT_EQ(std::count(header.begin(), header.end(), ';'), static_cast<std::ptrdiff_t>(journalFields(journal).size()));
        for (const JournalColumn& column : journalColumns(journal)) {
            EXPECT_NE(header.find(";" + std::string(column.title) + ";"), std::string::npos) << column.title;
        }
        // No raw database field name may stand alone between separators; only the operator's
        // titles appear.
        for (const JournalField& field : journalFields(journal)) {
            EXPECT_EQ(header.find(";" + std::string(field.name) + ";"), std::string::npos)
                << "no field name of the database: " << field.name;
        }
    }
}

}  // namespace
