/*
 * Implements an in-memory journal view whose records are kept in key order, with a filter and a
 * cursor that follows what the view shows. open() checks presence, then refusal, before it marks
 * the journal open and puts the cursor on the last shown record. append() and remove() fail while
 * the journal is closed or while a failure reason is set. Writes take increasing keys, and the
 * cursor follows the records the filter shows. setFilter() keeps the cursor only while its record
 * is still shown.
 */
#include "support/memory_journal.h"

#include <algorithm>

namespace station {

JournalOpening MemoryJournal::open() {
    if (!present_) return {JournalOpening::Status::Missing, {}};
    if (!refusal_.empty()) return {JournalOpening::Status::Refused, refusal_};
    open_ = true;
    cursorToLastShown();
    return {JournalOpening::Status::Opened, {}};
}

std::optional<JournalRecord> MemoryJournal::current() const {
    // A cursor on a record that the filter hides gives no current record, though the key is kept.
    if (!open_ || !cursor_) return std::nullopt;
    for (const JournalRecord& r : records_) {
        if (r.key == *cursor_ && matchesFilter(r, filter_)) return r;
    }
    return std::nullopt;
}

JournalWrite MemoryJournal::append(const JournalRecord& record) {
    if (!open_) return {std::nullopt, "journal closed", WriteFailure::Missing};
    if (!failure_.empty()) return {std::nullopt, failure_, failureKind_};
    JournalRecord stored = record;
    stored.journal = journal_;
    stored.key = nextKey_++;
    records_.push_back(stored);
    // A record the filter hides is stored, but the cursor stays where it was.
    if (matchesFilter(stored, filter_)) cursor_ = stored.key;
    return {stored.key, {}};
}

std::optional<std::string> MemoryJournal::remove(std::int64_t key) {
    if (!open_) return "journal closed";
    if (!failure_.empty()) return failure_;
    // The shown list is taken before the erase so that the neighbours are found in view order. For
    // example, with shown keys 3, 5 and 8, removing 5 moves the cursor to 8, removing 8 moves it
    // to 5, and removing a lone 3 clears it.
    const std::vector<JournalRecord> before = shown();
    const auto at = std::find_if(before.begin(), before.end(), [&](const JournalRecord& r) { return r.key == key; });
    std::erase_if(records_, [&](const JournalRecord& r) { return r.key == key; });
    // A hidden or unknown key leaves the cursor alone, and the call still reports success.
    if (at != before.end()) {
        if (at + 1 != before.end()) {
            cursor_ = (at + 1)->key;
        } else if (at != before.begin()) {
            cursor_ = (at - 1)->key;
        } else {
            cursor_.reset();
        }
    }
    return std::nullopt;
}

void MemoryJournal::setFilter(const JournalFilter& filter) {
    filter_ = filter;
    if (!current()) cursorToLastShown();
}

std::vector<JournalRecord> MemoryJournal::shown() const {
    std::vector<JournalRecord> out;
    for (const JournalRecord& r : records_) {
        if (matchesFilter(r, filter_)) out.push_back(r);
    }
    return out;
}

std::int64_t MemoryJournal::seed(JournalRecord record) {
    record.journal = journal_;
    record.key = nextKey_++;
    records_.push_back(std::move(record));
    // As if the journal had been opened with it: the cursor on the last record.
    if (open_) cursorToLastShown();
    return records_.back().key;
}

void MemoryJournal::cursorToLastShown() {
    // The cursor is cleared first, so a view with no shown record ends with no cursor.
    cursor_.reset();
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        if (matchesFilter(*it, filter_)) {
            cursor_ = it->key;
            return;
        }
    }
}

}  // namespace station

namespace station {

std::variant<std::vector<SpecimenCurve>, std::string> MemoryJournal::curves(std::int64_t key) const {
    // The failure is reported even while the journal is closed. An unknown key gives an empty
    // list, just as a record without curves does.
    if (!failure_.empty()) return failure_;
    for (const JournalRecord& record : records_) {
        if (record.key == key) return record.curves;
    }
    return std::vector<SpecimenCurve>{};
}

}  // namespace station
