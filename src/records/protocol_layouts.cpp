/*
 * Builds the two protocol pages as flat lists of positioned texts and rules, in millimetres. A
 * PageBuilder appends every text and rule to the page it wraps, in call order; texts drawn from
 * the record or the settings are marked fromRecord so a later layout pass may move or break them,
 * while the page's own captions and underscores are not. The specimen and mean-strength lines are
 * fixed-width strings padded with blanks. The PDF file name is built from the standard, the
 * record's key and its date.
 */
#include "records/protocol_layouts.h"

#include <array>
#include <string>
#include <string_view>

#include "core/number_text.h"

namespace station {

// A linear search that returns the first text whose item matches. Fixed captions all carry an
// empty item, so an empty name returns the first caption added.
const PageText* ProtocolPage::text(const std::string& itemName) const {
    for (const PageText& t : texts) {
        if (t.item == itemName) return &t;
    }
    return nullptr;
}

namespace {

constexpr const char* kArial = "Arial";
constexpr const char* kCourier = "Courier New";

// Brace-initialised in member order, so {kArial, 12, false, true} is italic and not bold.
struct Style {
    const char* font;
    double points;
    bool bold = false;
    bool italic = false;
};

// Keeps a reference to the page, so it must not outlive it; every call adds at the end of the
// page's lists.
class PageBuilder {
public:
    explicit PageBuilder(ProtocolPage& page) : page_(page) {}

    // A width of 0 leaves the text as wide as its content; align only matters within a non-zero
    // width.
    void text(double x, double y, const Style& style, std::string content, std::string item = {},
              double width = 0, TextAlign align = TextAlign::Left) {
        PageText t;
        t.item = std::move(item);
        t.xMm = x;
        t.yMm = y;
        t.widthMm = width;
        t.align = align;
        t.font = style.font;
        t.points = style.points;
        t.bold = style.bold;
        t.italic = style.italic;
        t.text = std::move(content);
        page_.texts.push_back(std::move(t));
    }
    void centred(double x, double y, double width, const Style& style, std::string content, std::string item = {}) {
        text(x, y, style, std::move(content), std::move(item), width, TextAlign::Centre);
    }
    // A text taken from the record or the settings, of whatever length they hold.
    void record(double x, double y, const Style& style, std::string content, std::string item, double width = 0) {
        text(x, y, style, std::move(content), std::move(item), width);
        // Marks the text that text() has just pushed, which relies on that call always appending
        // exactly one item.
        page_.texts.back().fromRecord = true;
    }
    void centredRecord(double x, double y, double width, const Style& style, std::string content, std::string item) {
        centred(x, y, width, style, std::move(content), std::move(item));
        // Same pattern as record(): centred() pushes one text, and back() is that text.
        page_.texts.back().fromRecord = true;
    }
    void rule(double x1, double x2, double y, std::string item = {}) { page_.rules.push_back({std::move(item), x1, x2, y}); }

private:
    ProtocolPage& page_;
};

// "%6.1f" of a number; six blanks where the record holds none.
std::string sixWide(const FieldValue& value) {
    // Empty or non-numeric values give six blanks, so the columns after them keep their place; for
    // example 25.37 gives "  25.4".
    const auto number = numberOf(value);
    return number ? formatNumber("%6.1f", *number) : std::string(6, ' ');
}

std::string underscores(std::size_t count) { return std::string(count, '_'); }

// The specimen lines' tops on the GOST 10180 page.
constexpr std::array<double, 6> kSpecimenLineY = {122.4, 130.2, 137.9, 146.1, 153.8, 161.6};
// The column heads' top: where the rules below the lines start from when no line prints.
constexpr double kSpecimenHeadsY = 113.9;

// "Протокол ГОСТ 10180 №17 от 12.03.2026": the characters no file name may hold (a date
// stored as "12/03/2026", say) become "-".
std::string protocolFileName(const char* standard, const JournalRecord& record, const char* dateField) {
    // A key of 0 or below adds no number, so such a record's name holds only the standard and the
    // date.
    std::string name = std::string("Протокол ") + standard;
    if (record.key > 0) name += " №" + std::to_string(record.key);
    std::string date = textOf(record[dateField]);
    // Only bytes below 0x20 and the reserved characters are replaced. Bytes of multi-byte UTF-8
    // characters are 0x80 or above, so Cyrillic in a date passes through unchanged.
    for (char& c : date) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '-';
    }
    while (!date.empty() && (date.back() == ' ' || date.back() == '.')) date.pop_back();
    if (!date.empty()) name += " от " + date;
    return name;
}

}  // namespace

// The fields are separated by fixed runs of blanks. Specimen 3 with force 125.3 and no strength
// gives "     #3", 32 blanks, " 125.3", 24 blanks, six blanks, then 24 blanks and nothing further
// when not rejected.
std::string specimenLine(int specimen, const FieldValue& force, const FieldValue& strength, bool rejected) {
    return "     #" + std::to_string(specimen) + std::string(32, ' ') + sixWide(force) + std::string(24, ' ') +
           sixWide(strength) + std::string(24, ' ') + (rejected ? "брак" : "");
}

std::string meanStrengthLine(const FieldValue& seriesStrength) {
    return " Rср. =         " + sixWide(seriesStrength) + "   Н/мм.кв.";
}

// Organisation, machine and serial number come from the current settings, not from the record.
// Every other value is the record's field text, placed at fixed coordinates.
ProtocolPage gost10180Protocol(const Settings& settings, const JournalRecord& record) {
    ProtocolPage page;
    page.title = "Протокол испытания";
    page.fileName = protocolFileName("ГОСТ 10180", record, "DateIsp");
    page.margins = {10, 10, 10, 10};
    PageBuilder b(page);
    const Style caption{kArial, 12};
    const Style value{kArial, 12, true};
    const Style title{kArial, 14, true};
    // Reads the field's text; the value is taken afresh on each call.
    const auto field = [&](const char* name) { return textOf(record[name]); };
    constexpr double kRuleLeft = 19.8;
    constexpr double kRuleRight = 191.2;

    b.text(20.5, 10.9, title, "Протокол проведения испытания  по ГОСТ 10180 от");
    b.record(157.0, 10.9, title, field("DateIsp"), "dateIsp");
    b.rule(kRuleLeft, kRuleRight, 20.5);
    b.text(20.8, 25.0, caption, "Организация");
    b.record(80.4, 25.0, value, settings.name, "userName", 110.1);
    b.text(20.5, 31.8, caption, "Испытательная машина");
    b.record(80.1, 31.8, value, settings.machine, "machineName", 43.7);
    b.text(126.3, 31.8, caption, "зав. №");
    b.record(143.6, 31.8, value, settings.serNum, "serNum");
    b.rule(kRuleLeft, kRuleRight, 38.1);
    b.text(20.5, 44.1, caption, "Вид испытания:");
    b.record(68.8, 44.1, value, field("TypeIsp"), "typeIsp");
    b.text(20.5, 52.2, caption, "Время проведения :");
    b.record(68.4, 52.2, value, shownFieldText(Journal::Gost10180, "TimeIsp", field("TimeIsp")), "timeIsp");
    b.text(20.5, 59.6, caption, "Серия :");
    b.record(68.4, 59.6, value, field("Series"), "seriaIsp");
    b.text(102.7, 59.6, caption, "из");
    b.centredRecord(110.4, 59.6, 8.1, value, field("NumSample"), "sampleNum");
    b.text(120.7, 59.6, caption, "образцов");
    b.text(144.3, 59.6, caption, "от");
    b.centredRecord(153.5, 59.6, 24.7, value, field("DateMake"), "dateSample");
    b.rule(kRuleLeft, kRuleRight, 68.4);
    const Style group{kArial, 12, false, true};
    b.centred(40.2, 72.7, 14.8, group, "Бетон");
    b.centred(134.8, 72.7, 21.9, group, "Образец");
    b.text(21.2, 81.8, caption, "тип");
    b.record(56.4, 81.8, value, field("BetonType"), "betonType");
    b.text(119.6, 81.8, caption, "тип");
    b.record(157.0, 81.8, value, field("SampleType"), "sampleType");
    b.text(20.8, 88.5, caption, "марка");
    b.record(56.8, 88.5, value, field("BetonMark"), "betonMark");
    b.text(119.6, 88.5, caption, "размер, мм");
    b.record(157.0, 88.5, value, field("SampleSize"), "sampleSize");
    b.text(20.8, 95.6, caption, "влажность %");
    b.record(56.8, 95.6, value, field("SampleWater"), "betonWater");
    b.text(119.9, 95.6, caption, "площадь, мм.кв");
    b.record(157.0, 95.6, value, field("SampleSquare"), "sampleSquare");
    b.rule(kRuleLeft, kRuleRight, 106.5);
    const Style head{kArial, 10};
    b.centred(28.2, kSpecimenHeadsY, 19.8, head, "№ пп");
    b.text(67.7, kSpecimenHeadsY, head, "Нагрузка, КН");
    b.text(108.0, kSpecimenHeadsY, head, "R, Н/мм.кв.");
    b.text(145.3, kSpecimenHeadsY, head, "Примечание");

    // As many lines as the series had specimens (six at most); none for a count that is
    // missing or below one.
    const std::int64_t count = integerOf(record["NumSample"]).value_or(0);
    // v ends on the top of the last specimen line printed. It starts at the column heads, so with
    // no lines the rule still falls 8.5 mm under the heads.
    double v = kSpecimenHeadsY;
    // The loop stops at six whatever the count says, so a count of 9 prints six lines.
    for (int i = 1; i <= 6; ++i) {
        // A missing count reads as 0, and the break then comes on the first pass.
        if (count < i) break;
        const std::string n = std::to_string(i);
        const double y = kSpecimenLineY[static_cast<std::size_t>(i - 1)];
        // Given a 148.9 mm box but not marked fromRecord, so the layout pass treats the line as
        // the page's own text.
        b.text(28.9, y, value, specimenLine(i, record["F" + n], record["R" + n], flagOf(record["BRAK" + n])),
               "str" + n, 148.9);
        v = y;
    }
    // Everything from here down is placed relative to v, so the page closes up under fewer
    // specimens. With a count of 3, v is 137.9: the rule lands at 146.4, the mean at 150.6 and the
    // signature at 215.5.
    b.rule(28.9, 172.1, v + 8.5, "lastLine");
    b.text(86.1, v + 12.7, value, meanStrengthLine(record["RS"]), "rez");
    b.text(20.5, v + 42.3, {kArial, 11}, "Примечание" + underscores(70), "note1");
    b.text(20.8, v + 56.4, {kArial, 10}, underscores(92), "note2");
    b.text(39.2, v + 77.6, caption, "Испытание провел (а)" + underscores(42), "lbName");
    return page;
}

// Every value here, machine included, comes from the record as stored. The 20 mm left margin is
// wider than the GOST 10180 page's 10 mm.
ProtocolPage gost12801Protocol(const JournalRecord& record) {
    ProtocolPage page;
    page.title = "Протокол ГОСТ 12801-98...";
    page.fileName = protocolFileName("ГОСТ 12801", record, "Date");
    page.margins = {20, 10, 10, 10};
    PageBuilder b(page);
    const Style caption{kCourier, 12};
    const Style value{kCourier, 12, true};
    const Style stamp{kArial, 10, true};
    const Style result{kCourier, 14, true, true};
    const auto field = [&](const char* name) { return textOf(record[name]); };
    constexpr double kRuleLeft = 20.5;
    constexpr double kRuleRight = 199.3;

    b.text(163.6, 10.4, stamp, "ГОСТ 12801-98 RUS");
    b.centred(27.7, 12.4, 93.5, {kCourier, 14, true}, "Протокол проведения испытания от");
    b.record(125.6, 12.4, {kCourier, 14, true, true}, field("Date"), "Date");
    b.text(163.6, 15.7, stamp, "СТ РК 1218-2003 KZ");
    b.rule(kRuleLeft, kRuleRight, 20.5);
    b.text(25.6, 31.5, caption, "организация");
    b.record(59.5, 31.5, value, field("UserName"), "UserName", 134.7);
    b.text(25.6, 40.3, caption, "машина испытательная ");
    b.record(83.8, 40.3, value, field("MachineName"), "MachineName");
    b.text(140.2, 40.3, caption, "зав. №");
    b.record(158.3, 40.3, value, field("MachineSerNum"), "MachineSerNum");
    b.rule(kRuleLeft, kRuleRight, 49.6);
    b.text(25.6, 52.7, caption, "вид испытания");
    b.record(68.4, 52.7, value, field("TestType"), "TestType", 130.1);
    b.text(25.6, 61.3, caption, "образец");
    b.record(68.4, 61.3, value, field("SampleType"), "SampleType");
    b.record(96.6, 61.3, value, field("SampleSize"), "SampleSize");
    b.text(137.8, 61.3, caption, "Т, грд. = ");
    b.record(166.2, 61.3, value, field("TSample"), "TSample");
    b.text(25.6, 68.8, caption, "смесь ");
    b.record(68.4, 68.8, value, field("TypeMix"), "TypeMix");
    b.record(113.6, 68.8, value, field("MarkMix"), "MarkMix");
    b.text(25.6, 76.3, caption, "проба");
    b.record(68.4, 76.3, value, field("SerNum"), "SerNum");
    b.text(103.0, 76.3, caption, "от");
    b.record(111.1, 76.3, value, field("SerDate"), "SerDate");
    b.rule(kRuleLeft, kRuleRight, 85.3);
    b.text(25.6, 90.4, caption, "площадь поперечного сечения образца, см.кв. ");
    b.record(149.5, 90.4, value, field("Square"), "Square");
    b.text(25.6, 97.7, caption, "скорость нагружения, мм/мин.");
    b.record(149.5, 97.7, value, field("Speed"), "Speed");
    b.text(25.6, 105.2, caption, "расстояние между опорами  L, мм =");
    b.record(149.5, 105.2, value, field("LenPoint"), "LenPoint");
    b.rule(kRuleLeft, kRuleRight, 115.3);
    b.text(91.5, 119.9, {kCourier, 14, true}, "Результаты");
    const Style head{kCourier, 11};
    b.text(72.3, 135.4, head, "F max, кН ");
    b.text(105.2, 135.4, head, "D max, мм ");
    b.text(137.8, 135.4, head, "Тисп., сек");
    // All three specimen rows always print; empty fields simply leave their centred boxes blank.
    constexpr std::array<double, 3> kSpecimenY = {146.4, 153.9, 161.0};
    const Style number{kCourier, 11, true};
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        const double y = kSpecimenY[static_cast<std::size_t>(i - 1)];
        b.text(37.0, y, head, "образец " + n);
        // Each force, deformation and time value is centred in a 17.6 mm box under its head, so
        // short numbers line up on the head's centre.
        b.centredRecord(75.2, y, 17.6, number, field(("F" + n).c_str()), "F" + n);
        b.centredRecord(108.0, y, 17.6, number, field(("D" + n).c_str()), "D" + n);
        b.centredRecord(141.6, y, 17.6, number, field(("T" + n).c_str()), "T" + n);
    }

    // The result block of the test kind; a record of no known kind prints none.
    struct ResultRows {
        const char* title;
        const char* name;
        const char* valueField;
    };
    // The table is indexed by TestTypeNum. Entries 3 and 4 share a title and differ only in the
    // name of the quantity, and the first three read the same field.
    constexpr std::array<ResultRows, 5> kResults = {{
        {"Предел прочности при сжатии", "Rсж, МПа=", "Rcalc"},
        {"Предел прочности на растяжение при расколе", "Rр, МПа=", "Rcalc"},
        {"Предел прочности на растяжение при изгибе", "Rизг, МПа=", "Rcalc"},
        {"Работа затраченная на разрушение ", "Аc, Дж=", "As"},
        {"Работа затраченная на разрушение ", "Аm, Дж=", "As"},
    }};
    const auto kind = integerOf(record["TestTypeNum"]);
    // A missing kind, or one outside 0…4, skips the whole block rather than indexing past the
    // table.
    if (kind && *kind >= 0 && *kind < static_cast<std::int64_t>(kResults.size())) {
        const ResultRows& rows = kResults[static_cast<std::size_t>(*kind)];
        b.text(30.0, 180.6, result, rows.title, "qrlRez");
        b.text(89.7, 190.3, result, rows.name, "qrlRezName");
        b.record(126.1, 190.3, result, field(rows.valueField), "qrlRezVal");
        // Kind 2 (bending) alone adds the ultimate strain and modulus rows below the main result.
        if (*kind == 2) {
            b.text(30.0, 204.4, result, "Предельная относительная деформация", "qrlR2");
            b.text(90.0, 213.7, result, "e =", "qrlRN2");
            b.record(126.3, 213.7, result, field("Edef"), "qrlDef");
            b.text(30.2, 225.3, result, "Модуль деформации", "qrlR3");
            b.text(90.2, 233.7, result, "E, МПа =", "qrlRN3");
            b.record(126.3, 233.7, result, field("Emod"), "qrlMod");
        }
    }
    // The closing rule and the signature sit at fixed heights, whichever result block printed.
    b.rule(kRuleLeft, kRuleRight, 250.3);
    b.text(35.1, 265.7, {kCourier, 11, false, true}, "Испытание провел(а) " + underscores(41));
    return page;
}

}  // namespace station
