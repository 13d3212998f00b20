// The platform's journals: the journal files' views, their writes, deletes and exports, and
// the laboratory journal's delivery and views.
#include "qt_platform.h"


#include "station_lock.h"

namespace app {

void QtPlatform::reportJournalView(std::size_t index) {
    if (!journalViewObserver_) return;
    const bool hasRecord = showingLaboratory_[index] ? laboratories_[index]->cursorRow().has_value()
                                                     : journals_[index]->cursorKey().has_value();
    journalViewObserver_(index == 0 ? Journal::Gost10180 : Journal::Gost12801, hasRecord);
}

station::JournalOpening QtPlatform::openJournal(Journal journal) {
    StationReleased released;
    return journalModel(journal).open(programFolder() / station::journalFile(journal));
}

void QtPlatform::closeJournal(Journal journal) {
    StationReleased released;
    journalModel(journal).close();
}

bool QtPlatform::journalOpen(Journal journal) const {
    const std::size_t i = journal == Journal::Gost10180 ? 0 : 1;
    return showingLaboratory_[i] ? laboratories_[i]->available() : journals_[i]->isOpen();
}

std::optional<station::JournalRecord> QtPlatform::currentJournalRecord(Journal journal) {
    StationReleased released;
    if (showingLaboratory(journal)) return laboratoryModel(journal).currentRecord();
    return journalModel(journal).currentRecord();
}

station::JournalWrite QtPlatform::appendJournalRecord(Journal journal, const station::JournalRecord& record) {
    // The write waits for the disk: the station is let go meanwhile.
    StationReleased released;
    // The record goes into this station's journal (and its outbox) first; its view shows it.
    showLaboratory(journal, false);
    const station::JournalWrite written = journalModel(journal).append(record);
    if (written.key && delivery_) delivery_->wake();
    return written;
}

station::Platform::JournalCurves QtPlatform::journalCurves(Journal journal, std::int64_t key) {
    StationReleased released;
    // The laboratory's record: its curves as the server has them.
    if (showingLaboratory(journal)) return laboratoryModel(journal).curves(key);
    return journalModel(journal).curves(key);
}

void QtPlatform::setJournalFilter(Journal journal, const station::JournalFilter& filter) {
    StationReleased released;
    journalModel(journal).setFilter(filter);
    laboratoryModel(journal).setFilter(filter);
}

bool QtPlatform::journalBusy(Journal journal) const {
    const std::size_t i = journal == Journal::Gost10180 ? 0 : 1;
    return showingLaboratory_[i] && laboratories_[i]->busy();
}

namespace {

// The laboratory's answers come later, from the window's event loop: each holds the station
// for the station's part.
station::Platform::JournalDone heldDone(station::Platform::JournalDone done) {
    return [done = std::move(done)](const std::optional<std::string>& failure) {
        StationAccess station;
        done(failure);
    };
}

station::Platform::JournalVisit heldVisit(station::Platform::JournalVisit visit) {
    return [visit = std::move(visit)](const station::JournalRecord& record) {
        StationAccess station;
        return visit(record);
    };
}

}  // namespace

// This station's journal answers at once (read and written with the station let go); the
// laboratory's once its server has, on this thread, in the model's context (a model that is
// gone, or a reader dropped at the close, answers nothing).
void QtPlatform::deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) {
    if (showingLaboratory(journal)) {
        laboratoryModel(journal).remove(key, heldDone(std::move(done)));
        return;
    }
    std::optional<std::string> failure;
    {
        StationReleased released;
        failure = journalModel(journal).remove(key);
        if (!failure) recountOutbox();
    }
    done(failure);
}

void QtPlatform::forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) {
    if (showingLaboratory(journal)) {
        laboratoryModel(journal).forEach(heldVisit(std::move(visit)), heldDone(std::move(done)));
        return;
    }
    std::optional<std::string> failure;
    {
        StationReleased released;
        failure = journalModel(journal).forEach(heldVisit(std::move(visit)));
    }
    done(failure);
}

std::optional<std::string> QtPlatform::connectLaboratory(const std::string& connection,
                                                         const std::string& stationName) {
    StationReleased released;
    disconnectLaboratory();
    if (auto problem = connectionStringProblem(connection)) return problem;
    std::vector<std::pair<Journal, std::filesystem::path>> files;
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        JournalModel& model = journalModel(journal);
        if (!model.isOpen()) continue;
        if (auto failure = model.keepOutbox()) {
            return "в журнале " + station::journalFile(journal).generic_string() +
                   " нет места для очереди отправки: " + *failure;
        }
        files.emplace_back(journal, programFolder() / station::journalFile(journal));
    }
    delivery_ = std::make_unique<LaboratoryDelivery>(LaboratorySettings{connection, stationName}, std::move(files));
    laboratoryReader_ = std::make_unique<LaboratoryReader>(connection);
    for (auto& model : laboratories_) model->setReader(laboratoryReader_.get());
    if (laboratoryObserver_) laboratoryObserver_();
    return std::nullopt;
}

void QtPlatform::recountOutbox() {
    if (!delivery_) return;
    station::LaboratoryStatus counted;
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        if (!journalModel(journal).isOpen()) continue;  // not delivered from
        const auto counts = journalModel(journal).outboxCounts();
        if (!counts) return;  // unreadable now: the worker's own count follows
        counted.waiting += counts->waiting;
        counted.refused += counts->refused;
        if (!counts->lastRefusal.empty()) counted.refusal = station::laboratoryReasonFromStored(counts->lastRefusal);
    }
    delivery_->outboxChanged(counted.waiting, counted.refused, counted.refusal);
    if (laboratoryObserver_) laboratoryObserver_();
}

void QtPlatform::disconnectLaboratory() {
    if (!delivery_ && !laboratoryReader_) return;
    StationReleased released;
    showingLaboratory_ = {};
    for (auto& model : laboratories_) model->setReader(nullptr);
    laboratoryReader_.reset();
    delivery_.reset();
    if (laboratoryObserver_) laboratoryObserver_();
}

void QtPlatform::showLaboratory(Journal journal, bool shown) {
    const std::size_t i = journal == Journal::Gost10180 ? 0 : 1;
    shown = shown && laboratoryReader_ != nullptr;
    if (showingLaboratory_[i] == shown) return;
    showingLaboratory_[i] = shown;
    // The laboratory's records are read anew each time they are shown.
    if (shown) laboratories_[i]->refresh();
    reportJournalView(i);
    if (laboratoryObserver_) laboratoryObserver_();
}

bool QtPlatform::showingLaboratory(Journal journal) const {
    return showingLaboratory_[journal == Journal::Gost10180 ? 0 : 1];
}

void QtPlatform::refreshLaboratoryViews() {
    if (!delivery_) return;
    const std::uint64_t delivered = delivery_->delivered();
    for (std::size_t i = 0; i < laboratories_.size(); ++i) {
        LaboratoryModel& model = *laboratories_[i];
        if (!showingLaboratory_[i] || model.loading()) continue;
        if (!model.lastError().isEmpty()) {
            // A shown view whose read failed tries again on every tick, so it fills as soon
            // as the server answers, whatever pause the delivery is in.
            model.retry();
            viewFailed_[i] = true;
        } else if (delivered != deliveredSeen_) {
            model.refresh();
        }
        if (viewFailed_[i] && !model.loading() && model.lastError().isEmpty()) {
            // The view reached the server again: the delivery tries at once, not after its pause.
            viewFailed_[i] = false;
            delivery_->wake();
        }
    }
    deliveredSeen_ = delivered;
}

std::optional<station::LaboratoryStatus> QtPlatform::laboratoryStatus() const {
    if (!delivery_) return std::nullopt;
    return delivery_->status();
}

}  // namespace app
