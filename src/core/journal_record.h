#pragma once
// The two test journals as the station sees them: their fields, one record's values, the
// prefix filter of a journal view, and the outcomes of opening and writing a journal.
// The database engine behind them is the platform's (see Platform's journal port).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/stored_curve.h"

namespace station {

enum class Journal { Gost10180, Gost12801 };

enum class FieldKind { Text, Integer, Real, Boolean };

struct JournalField {
    std::string_view name;
    FieldKind kind;
    bool required;  // a record is refused without it
};

// The fields of a journal in record order. The key (the engine's record number) is not
// among them: it lives in JournalRecord::key.
std::span<const JournalField> journalFields(Journal journal);
// The key field's name: "NumIsp" for GOST 10180, "RecNo" for GOST 12801.
std::string_view journalKeyField(Journal journal);
// The table inside the journal's database file: "dbTest" or "db12801".
std::string_view journalTable(Journal journal);
// The journal's file under the program folder: DB10180/krotest.db or db12801/test12801.db.
std::filesystem::path journalFile(Journal journal);
// The position of a field in journalFields(journal), if the journal has it.
std::optional<std::size_t> journalFieldIndex(Journal journal, std::string_view name);

// A column of a journal's grid: the field it shows, its title, its width in pixels and
// whether its texts are centred.
struct JournalColumn {
    std::string_view field;
    std::string_view title;
    int widthPx;
    bool centred;
};
std::span<const JournalColumn> journalColumns(Journal journal);
// A field's name in the operator's words: the grid's column title where the grid shows the
// field, else the words of the tab and the protocol; "№" for the key.
std::string_view journalFieldTitle(Journal journal, std::string_view field);

// A field's value: empty, an integer (booleans are 0 or 1), a real number or a text.
using FieldValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct JournalRecord {
    Journal journal = Journal::Gost10180;
    std::int64_t key = 0;             // 0 for a record not yet written
    std::vector<FieldValue> values;   // one per field of journalFields(journal)
    // The station that wrote it, for a record read from the laboratory's journal; empty for
    // a record of this station's own journal.
    std::string station;
    // The specimens' load curves, written with the record in the same transaction. A record
    // read from a journal carries none: its curves are read only when they are shown.
    std::vector<SpecimenCurve> curves;

    // A record of the journal with every field empty.
    static JournalRecord blank(Journal journal);

    // The value of a field by name; an unknown name is a programming error (throws
    // std::out_of_range).
    const FieldValue& operator[](std::string_view field) const;
    FieldValue& operator[](std::string_view field);

    bool operator==(const JournalRecord&) const = default;
};

// Reading values as the protocols and the export need them. A value of another kind than
// asked reads as nothing, never as an invented number.
std::optional<double> numberOf(const FieldValue& value);
std::optional<std::int64_t> integerOf(const FieldValue& value);
bool flagOf(const FieldValue& value);  // true only for a non-zero number
// The value's text: a text as stored, a number in its general form (up to 15 significant
// digits, "." as the decimal point), nothing for an empty value.
std::string textOf(const FieldValue& value);

// A field's text as the grids and the protocols show it: a time the GOST 10180 journal
// stored unpadded ("9:19:01", from before both journals wrote "09:19:01") shows padded.
// Only the showing changes: the record keeps what it holds, and neither filters (which match
// what is stored) nor the grids' order (the records' keys) depend on the time's text.
std::string shownFieldText(Journal journal, std::string_view field, std::string text);

// A condition of a journal view's filter: the field's text starts with `prefix`, compared
// character for character (case matters, no character has a special meaning).
struct PrefixCondition {
    std::string field;
    std::string prefix;
    bool operator==(const PrefixCondition&) const = default;
};
// All conditions hold at once; no condition shows every record.
using JournalFilter = std::vector<PrefixCondition>;

bool matchesFilter(const JournalRecord& record, const JournalFilter& filter);

// What became of opening a journal.
struct JournalOpening {
    enum class Status {
        Opened,
        Missing,   // no file: nothing is created
        Refused,   // a file that is not a journal of ours; it is left as it was
    };
    Status status = Status::Missing;
    std::string reason;  // Refused: why, in the operator's words
};

// Why a record could not be written: the journal's file and its disk, as far as they are
// the cause, or the record itself.
enum class WriteFailure {
    None,
    ReadOnly,   // the file, the files beside it or its folder may not be written
    Missing,    // the file is gone: deleted, moved, or its disk removed
    DiskFull,   // no room left on the disk
    DiskError,  // the disk could not be read or written
    Locked,     // another program holds the file
    Refused,    // the file is there but is not a journal of ours
    Record,     // the engine refused the record itself
};

// What became of writing a record.
struct JournalWrite {
    std::optional<std::int64_t> key;  // the new record's key when it was written
    std::string error;                // otherwise the engine's reason
    WriteFailure failure = WriteFailure::None;
};

}  // namespace station
