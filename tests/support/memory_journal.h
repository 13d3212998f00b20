#pragma once
// A journal kept in memory with the behaviour of a journal view: records in key order, a
// filter, and a cursor. The simulated platform answers the station's journal port with two
// of these, so the journal commands are tested without a database file.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/journal_record.h"

namespace station {

class MemoryJournal {
public:
    explicit MemoryJournal(Journal journal) : journal_(journal) {}

    // The file exists (true by default); a missing journal does not open.
    void setPresent(bool present) { present_ = present; }
    // Opening refuses the file with this reason (empty: it opens).
    void setRefusal(std::string reason) { refusal_ = std::move(reason); }
    // The next writes and deletes fail with this reason until it is cleared; a write's
    // failure is of this kind.
    void setFailure(std::string reason, WriteFailure kind = WriteFailure::Record) {
        failure_ = std::move(reason);
        failureKind_ = kind;
    }

    JournalOpening open();
    void close() { open_ = false; }
    bool isOpen() const { return open_; }

    std::optional<JournalRecord> current() const;
    JournalWrite append(const JournalRecord& record);
    std::optional<std::string> remove(std::int64_t key);
    // The curves written with a record (none for a record without, or no such record); the
    // failure's reason while one is set.
    std::variant<std::vector<SpecimenCurve>, std::string> curves(std::int64_t key) const;
    void setFilter(const JournalFilter& filter);
    const JournalFilter& filter() const { return filter_; }
    // The records the view shows, in order.
    std::vector<JournalRecord> shown() const;
    // Every record, filtered or not (tests).
    const std::vector<JournalRecord>& all() const { return records_; }
    // The operator puts the cursor on a record (tests).
    void moveCursor(std::int64_t key) { cursor_ = key; }
    // Puts a record straight in, as an earlier run of the program left it; an open journal
    // shows it as if it had been opened with it, its cursor on the last record (tests).
    std::int64_t seed(JournalRecord record);

private:
    void cursorToLastShown();

    Journal journal_;
    bool present_ = true;
    bool open_ = false;
    std::string refusal_;
    std::string failure_;
    WriteFailure failureKind_ = WriteFailure::Record;
    std::vector<JournalRecord> records_;  // ascending keys
    std::int64_t nextKey_ = 1;
    JournalFilter filter_;
    std::optional<std::int64_t> cursor_;
};

}  // namespace station
