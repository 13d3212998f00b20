/*
 * Formats journal records as CSV lines and a header line, quoting text cells only when needed and
 * giving numbers a decimal comma. Both functions use the same column order: the station name, then
 * the key, then the journal's fields. csvHeader adds the station column only when asked, while
 * csvLine adds it whenever the record has a station.
 */
#include "records/journal_csv.h"

#include <algorithm>

namespace station {

namespace {

std::string quoted(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a text is doubled, e.g. a"b;c becomes "a""b;c".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string cell(const FieldValue& value) {
    if (std::holds_alternative<std::string>(value)) {
        return quoted(std::get<std::string>(value));
    }
    // Numbers: a Russian spreadsheet reads "12,5" as a number and "12.5" as a text or a date.
    std::string number = textOf(value);
    // A number such as 12.5 is written 12,5.
    std::replace(number.begin(), number.end(), '.', ',');
    return number;
}

}  // namespace

std::string csvHeader(Journal journal, bool withStation) {
    std::string line = "\xEF\xBB\xBF";
    if (withStation) line += quoted("Станция") + ";";
    line += quoted(std::string(journalFieldTitle(journal, journalKeyField(journal))));
    for (const JournalField& field : journalFields(journal)) {
        line += ';';
        line += quoted(std::string(journalFieldTitle(journal, field.name)));
    }
    return line + "\r\n";
}

std::string csvLine(const JournalRecord& record) {
    std::string line = record.station.empty() ? std::string() : quoted(record.station) + ";";
    line += std::to_string(record.key);
    for (const FieldValue& value : record.values) {
        line += ';';
        line += cell(value);
    }
    return line + "\r\n";
}

}  // namespace station
