/*
 * Keeps the two journals' layouts as constant tables and answers lookups by linear search: fields
 * in record order, grid columns, and titles for the fields the grids leave out. A JournalRecord's
 * values line up with journalFields by position, so operator[] and matchesFilter go from a name to
 * an index through journalFieldIndex. The value readers turn a FieldValue into a number, integer,
 * flag or text without inventing values.
 */
#include "core/journal_record.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "core/number_text.h"

namespace station {

namespace {

using K = FieldKind;

// Entry order is record order: values[i] of a GOST 10180 record belongs to entry i, so reordering
// entries changes which value each field reads.
constexpr std::array<JournalField, 31> kGost10180Fields = {{
    {"DateIsp", K::Text, true},      {"TypeIsp", K::Text, true},      {"TimeIsp", K::Text, false},
    {"DateMake", K::Text, false},    {"NumSample", K::Integer, true}, {"Series", K::Text, false},
    {"BetonType", K::Text, false},   {"BetonMark", K::Text, false},   {"SampleType", K::Text, false},
    {"SampleSize", K::Integer, false}, {"SampleSquare", K::Real, false}, {"SampleWater", K::Integer, false},
    {"BRAK1", K::Boolean, false},    {"BRAK2", K::Boolean, false},    {"BRAK3", K::Boolean, false},
    {"BRAK4", K::Boolean, false},    {"BRAK5", K::Boolean, false},    {"BRAK6", K::Boolean, false},
    {"F1", K::Real, false},          {"F2", K::Real, false},          {"F3", K::Real, false},
    {"F4", K::Real, false},          {"F5", K::Real, false},          {"F6", K::Real, false},
    {"R1", K::Real, false},          {"R2", K::Real, false},          {"R3", K::Real, false},
    {"R4", K::Real, false},          {"R5", K::Real, false},          {"R6", K::Real, false},
    {"RS", K::Real, true},
}};

// Every GOST 12801 field is Text except TestTypeNum, and none is required, so loads and results
// are held as texts.
constexpr std::array<JournalField, 31> kGost12801Fields = {{
    {"UserName", K::Text, false},    {"MachineName", K::Text, false}, {"MachineSerNum", K::Text, false},
    {"Date", K::Text, false},        {"Time", K::Text, false},        {"TestType", K::Text, false},
    {"TestTypeNum", K::Integer, false}, {"SampleType", K::Text, false}, {"SampleSize", K::Text, false},
    {"Square", K::Text, false},      {"LenPoint", K::Text, false},    {"Speed", K::Text, false},
    {"F1", K::Text, false},          {"D1", K::Text, false},          {"T1", K::Text, false},
    {"F2", K::Text, false},          {"D2", K::Text, false},          {"T2", K::Text, false},
    {"F3", K::Text, false},          {"D3", K::Text, false},          {"T3", K::Text, false},
    {"Rcalc", K::Text, false},       {"As", K::Text, false},          {"Edef", K::Text, false},
    {"Emod", K::Text, false},        {"TypeMix", K::Text, false},     {"SerNum", K::Text, false},
    {"TSample", K::Text, false},     {"MarkMix", K::Text, false},     {"SerDate", K::Text, false},
    {"Dummy", K::Text, false},
}};

// These five fields plus the 26 in kGost10180Titles make up all 31 fields, so journalFieldTitle
// finds each field in exactly one table; the same split holds for GOST 12801.
constexpr std::array<JournalColumn, 5> kGost10180Columns = {{
    {"DateIsp", "Дата", 78, true},
    {"TimeIsp", "Время", 70, true},
    {"TypeIsp", "Тип испытания", 118, true},
    {"Series", "Серия", 128, true},
    {"BetonMark", "Марка бетона", 87, true},
}};

constexpr std::array<JournalColumn, 5> kGost12801Columns = {{
    {"Date", "Дата", 69, false},
    {"SerDate", "Дата отбора", 77, true},
    {"TestType", "Вид испытания", 197, false},
    {"SerNum", "Адрес", 96, true},
    {"TSample", "Т, грд.", 45, true},
}};

struct FieldTitle {
    std::string_view field;
    std::string_view title;
};

// The fields the grids do not show.
constexpr std::array<FieldTitle, 26> kGost10180Titles = {{
    {"DateMake", "Дата изготовления"}, {"NumSample", "Число образцов"}, {"BetonType", "Тип бетона"},
    {"SampleType", "Тип образца"},     {"SampleSize", "Размер, мм"},   {"SampleSquare", "Площадь, мм.кв"},
    {"SampleWater", "Влажность, %"},   {"BRAK1", "Брак 1"},            {"BRAK2", "Брак 2"},
    {"BRAK3", "Брак 3"},               {"BRAK4", "Брак 4"},            {"BRAK5", "Брак 5"},
    {"BRAK6", "Брак 6"},               {"F1", "Нагрузка 1, кН"},       {"F2", "Нагрузка 2, кН"},
    {"F3", "Нагрузка 3, кН"},          {"F4", "Нагрузка 4, кН"},       {"F5", "Нагрузка 5, кН"},
    {"F6", "Нагрузка 6, кН"},          {"R1", "R 1, Н/мм.кв."},        {"R2", "R 2, Н/мм.кв."},
    {"R3", "R 3, Н/мм.кв."},           {"R4", "R 4, Н/мм.кв."},        {"R5", "R 5, Н/мм.кв."},
    {"R6", "R 6, Н/мм.кв."},           {"RS", "Rср, Н/мм.кв."},
}};

constexpr std::array<FieldTitle, 26> kGost12801Titles = {{
    {"UserName", "Организация"},
    {"MachineName", "Машина испытательная"},
    {"MachineSerNum", "Зав. №"},
    {"Time", "Время"},
    {"TestTypeNum", "Код вида испытания"},
    {"SampleType", "Образец"},
    {"SampleSize", "Размер образца"},
    {"Square", "Площадь, см.кв."},
    {"LenPoint", "Расстояние между опорами, мм"},
    {"Speed", "Скорость нагружения, мм/мин"},
    {"F1", "F max 1, кН"},
    {"D1", "D max 1, мм"},
    {"T1", "Тисп. 1, сек"},
    {"F2", "F max 2, кН"},
    {"D2", "D max 2, мм"},
    {"T2", "Тисп. 2, сек"},
    {"F3", "F max 3, кН"},
    {"D3", "D max 3, мм"},
    {"T3", "Тисп. 3, сек"},
    {"Rcalc", "R, МПа"},
    {"As", "A, Дж"},
    {"Edef", "Предельная относительная деформация"},
    {"Emod", "Модуль деформации, МПа"},
    {"TypeMix", "Смесь"},
    {"MarkMix", "Марка смеси"},
    {"Dummy", "Метка"},
}};

}  // namespace

std::span<const JournalColumn> journalColumns(Journal journal) {
    if (journal == Journal::Gost10180) return kGost10180Columns;
    return kGost12801Columns;
}

// The first match wins: the key field, then the grid columns, then the other titles. An unknown
// name comes back unchanged, so "Foo" gives "Foo".
std::string_view journalFieldTitle(Journal journal, std::string_view field) {
    if (field == journalKeyField(journal)) return "№";
    for (const JournalColumn& column : journalColumns(journal)) {
        if (column.field == field) return column.title;
    }
    const std::span<const FieldTitle> titles =
        journal == Journal::Gost10180 ? std::span<const FieldTitle>(kGost10180Titles) : kGost12801Titles;
    for (const FieldTitle& title : titles) {
        if (title.field == field) return title.title;
    }
    return field;
}

std::span<const JournalField> journalFields(Journal journal) {
    if (journal == Journal::Gost10180) return kGost10180Fields;
    return kGost12801Fields;
}

std::string_view journalKeyField(Journal journal) { return journal == Journal::Gost10180 ? "NumIsp" : "RecNo"; }

std::string_view journalTable(Journal journal) { return journal == Journal::Gost10180 ? "dbTest" : "db12801"; }

std::filesystem::path journalFile(Journal journal) {
    return journal == Journal::Gost10180 ? std::filesystem::path("DB10180") / "krotest.db"
                                         : std::filesystem::path("db12801") / "test12801.db";
}

// The index it gives is the position in JournalRecord::values.
std::optional<std::size_t> journalFieldIndex(Journal journal, std::string_view name) {
    const auto fields = journalFields(journal);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name) return i;
    }
    return std::nullopt;
}

// Every slot starts as std::monostate, the empty value; operator[] depends on values having one
// slot per field.
JournalRecord JournalRecord::blank(Journal journal) {
    JournalRecord record;
    record.journal = journal;
    record.values.resize(journalFields(journal).size());
    return record;
}

// A record whose values are shorter than the field list also throws: a default-constructed record
// has none, so record["DateIsp"] throws.
const FieldValue& JournalRecord::operator[](std::string_view field) const {
    const auto index = journalFieldIndex(journal, field);
    if (!index || *index >= values.size()) {
        throw std::out_of_range("journal field " + std::string(field));
    }
    return values[*index];
}

// Reuses the const lookup; casting constness away is sound because *this is not const here.
FieldValue& JournalRecord::operator[](std::string_view field) {
    return const_cast<FieldValue&>(static_cast<const JournalRecord&>(*this)[field]);
}

// NaN and infinities read as nothing, as do texts and empty values.
std::optional<double> numberOf(const FieldValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d)) return *d;
    }
    return std::nullopt;
}

// A real counts only when whole and below 9e15 in magnitude: 3.0 gives 3, while 3.5 and 1e16 give
// nothing.
std::optional<std::int64_t> integerOf(const FieldValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // A whole number stored as real still reads as that integer; anything else is not one.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e15) return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

// A text, even "1", reads as false; 0.5 reads as true.
bool flagOf(const FieldValue& value) {
    const auto n = numberOf(value);
    return n && *n != 0;
}

// The integer 42 gives "42"; an empty value gives an empty text.
std::string textOf(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return formatNumber("%.15g", *d);
    return {};
}

// An unknown field or a non-text value fails the record, so a numeric field never matches a
// prefix; an empty filter matches every record.
bool matchesFilter(const JournalRecord& record, const JournalFilter& filter) {
    for (const PrefixCondition& condition : filter) {
        const auto index = journalFieldIndex(record.journal, condition.field);
        if (!index || *index >= record.values.size()) return false;
        const auto* text = std::get_if<std::string>(&record.values[*index]);
        // compare takes at most the text's first prefix-length characters, so "12" against "123"
        // fails, while an empty prefix matches any text.
        if (text == nullptr || text->compare(0, condition.prefix.size(), condition.prefix) != 0) return false;
    }
    return true;
}

// Only a seven-character GOST 10180 TimeIsp shaped d:dd:dd gains a leading zero ("7:05:30" becomes
// "07:05:30"); any other text comes back as given.
std::string shownFieldText(Journal journal, std::string_view field, std::string text) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The size test runs first and && stops at the first false, so digit() never indexes past the
    // text.
    if (journal == Journal::Gost10180 && field == "TimeIsp" && text.size() == 7 && digit(0) && text[1] == ':' &&
        digit(2) && digit(3) && text[4] == ':' && digit(5) && digit(6)) {
        text.insert(text.begin(), '0');
    }
    return text;
}

}  // namespace station
