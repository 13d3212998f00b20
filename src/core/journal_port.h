#pragma once
// The journals: one database file each, shown in a view with a cursor, and the
// laboratory journal on a database server they deliver to.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/journal_record.h"

namespace station {

class JournalPort {
public:
    virtual ~JournalPort() = default;

    using Journal = station::Journal;
    // Opens a journal if its file exists and is a journal of ours, its view's cursor on the
    // last record. Opening never creates a file, and a file that is refused is left as it was.
    virtual JournalOpening openJournal(Journal journal) = 0;
    // Closes a journal if it is open.
    virtual void closeJournal(Journal journal) = 0;
    virtual bool journalOpen(Journal journal) const = 0;
    // The record under the view's cursor; nothing when the view shows no record.
    virtual std::optional<JournalRecord> currentJournalRecord(Journal journal) = 0;
    // Writes a record as one transaction that is on the disk when this returns. The view
    // shows it and its cursor moves onto it, unless the view's filter hides it.
    virtual JournalWrite appendJournalRecord(Journal journal, const JournalRecord& record) = 0;
    // The view shows only the records the filter keeps, now and after later writes. The
    // cursor stays on its record if it is still shown, else goes to the last one shown.
    virtual void setJournalFilter(Journal journal, const JournalFilter& filter) = 0;

    // Deletes and exports answer through a completion: nothing when the request succeeded,
    // else the reason. This station's journal answers before the call returns; the
    // laboratory's records (a view that reads from a server) answer later, on the window's
    // thread, so that nothing waits for the server. A completion runs at most once, and not
    // at all once the view has been closed or disconnected (the request is then dropped).
    using JournalDone = std::function<void(const std::optional<std::string>& failure)>;
    using JournalVisit = std::function<bool(const JournalRecord&)>;
    // A delete or an export of the view still waits for its answer. A view takes one such
    // request at a time; a further one is refused with a reason.
    virtual bool journalBusy(Journal journal) const = 0;
    // Deletes the record with that key as one transaction; the cursor goes to the next
    // record the view shows, else to the previous one. The failure is the engine's reason.
    virtual void deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) = 0;
    // Visits the records the view shows, in its order, until the visitor returns false, then
    // completes. The failure is the reason they could not be read.
    virtual void forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) = 0;
    // The specimens' load curves kept with the record of that key, read only when asked
    // (shown or printed): none for a record without curves; the reason when they cannot be
    // read.
    using JournalCurves = std::variant<std::vector<SpecimenCurve>, std::string>;
    virtual JournalCurves journalCurves(Journal journal, std::int64_t key) = 0;
    // ---- The laboratory journal on a database server ----
    // Delivers every record written into the open journals from now on to the laboratory
    // journal named by the connection string, in the background, and lets the journal views
    // show the laboratory's records. Gives the operator's words for settings that cannot be
    // used (the station then keeps its journals to itself).
    virtual std::optional<std::string> connectLaboratory(const std::string& connection,
                                                         const std::string& stationName) = 0;
    // Stops the delivery (what waits stays in the journals' outboxes for the next start).
    virtual void disconnectLaboratory() = 0;
};

}  // namespace station
