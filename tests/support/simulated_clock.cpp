/*
 * Implements the simulated platform and its timers. The clock is the fixed start plus an
 * elapsed-millisecond counter, and only waits, exchange handshakes and advanceTo() move it.
 * SimulatedTimers runs the earliest-due callback first and moves the clock to its due time. Port
 * methods append their names to calls(). Journal calls go to two MemoryJournals, and deletes and
 * exports pass through answer(), which can hold one request per journal.
 */
#include "support/simulated_clock.h"

#include <algorithm>
#include <chrono>

namespace station {

SimulatedPlatform::SimulatedPlatform(DateTime start) : start_(start) {}

DateTime SimulatedPlatform::now() const {
    namespace chr = std::chrono;
    // The date is rebuilt from a day count, so elapsed time rolls over midnight and month ends.
    // For example, a start of 23:59:59.900 plus 200 ms gives 00:00:00.100 on the next day.
    const chr::sys_days day0 = chr::year_month_day{chr::year{start_.year}, chr::month{static_cast<unsigned>(start_.month)},
                                                   chr::day{static_cast<unsigned>(start_.day)}};
    const auto t = chr::time_point_cast<chr::milliseconds>(day0) + chr::hours{start_.hour} +
                   chr::minutes{start_.minute} + chr::seconds{start_.second} + chr::milliseconds{start_.millisecond} +
                   chr::milliseconds{static_cast<std::int64_t>(elapsedMs_)};
    const chr::sys_days today = chr::floor<chr::days>(t);
    const chr::year_month_day ymd{today};
    const chr::hh_mm_ss clock{t - today};
    DateTime out;
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.hour = static_cast<int>(clock.hours().count());
    out.minute = static_cast<int>(clock.minutes().count());
    out.second = static_cast<int>(clock.seconds().count());
    out.millisecond = static_cast<int>(clock.subseconds().count());
    return out;
}

void SimulatedPlatform::setSerialExchangeEnabled(bool enabled) {
    serialExchangeEnabled_ = enabled;
    exchangeSwitches_.push_back(enabled);
    // Every switch, on or off, costs 100 ms of simulated time.
    elapsedMs_ += 100;  // the handshake waits 100 ms for the worker to follow
}

void SimulatedPlatform::wait(int milliseconds) {
    // Zero or negative waits leave the clock where it is.
    if (milliseconds > 0) {
        elapsedMs_ += static_cast<std::uint64_t>(milliseconds);
    }
}

void SimulatedPlatform::advanceTo(std::uint64_t elapsedMs) {
    // The clock never goes back, so a callback that waited past the target leaves it later.
    if (elapsedMs > elapsedMs_) {
        elapsedMs_ = elapsedMs;
    }
}

void SimulatedTimers::add(int period, int firstDelay, std::function<void()> callback) {
    // The due time is absolute, counted from the clock at the moment the timer is added.
    timers_.push_back({period, platform_.elapsedMs() + static_cast<std::uint64_t>(firstDelay), std::move(callback)});
}

SimulatedTimers::Timer* SimulatedTimers::nextDue() {
    Timer* next = nullptr;
    for (Timer& t : timers_) {
        // The strict comparison gives ties to the timer added first.
        if (next == nullptr || t.due < next->due) {
            next = &t;
        }
    }
    return next;
}

void SimulatedTimers::runUntil(std::uint64_t elapsedMs) {
    runUntil([] { return false; }, elapsedMs);
}

bool SimulatedTimers::runUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    // A timer due exactly at the limit does not run in this call.
    for (Timer* t = nextDue(); t != nullptr && t->due < limitMs; t = nextDue()) {
        platform_.advanceTo(t->due);
        t->callback();
        // The next due time is counted from the clock after the callback. For example, with a
        // period of 10 and a due time of 105, a callback that waits 30 ms ends at 135, so the next
        // due time is 145.
        t->due = platform_.elapsedMs() + static_cast<std::uint64_t>(t->period);
        // done is checked only after a callback, so true always follows at least one callback.
        if (done()) {
            return true;
        }
    }
    // With no timer left before the limit, the clock ends at the limit unless a callback already
    // took it past.
    platform_.advanceTo(limitMs);
    return false;
}

namespace {
const char* timerName(Platform::StationTimer timer) {
    // These names make the entries in calls(), such as "enableTimer display".
    return timer == Platform::StationTimer::Display ? "display" : "training";
}
const char* journalName(Platform::Journal journal) {
    return journal == Platform::Journal::Gost10180 ? "10180" : "12801";
}
}  // namespace

Platform::SerialPortOpening SimulatedPlatform::openSerialPort(const std::string& name, const std::string& device) {
    recordCall("openSerialPort " + name);
    lastSerialDevice_ = device;
    // Only the port name decides the result; the device is just stored.
    if (std::find(availablePorts_.begin(), availablePorts_.end(), name) != availablePorts_.end()) {
        return {true, " COM-port has NO Errors "};
    }
    return {false, "  Внимание: ошибка при попытке открыть порт связи " + name + "   "};
}

void SimulatedPlatform::createTimer(StationTimer timer) {
    recordCall(std::string("createTimer ") + timerName(timer));
}

void SimulatedPlatform::setTimerEnabled(StationTimer timer, bool enabled) {
    timerEnabled_[index(timer)] = enabled;
    recordCall(std::string(enabled ? "enableTimer " : "disableTimer ") + timerName(timer));
}

void SimulatedPlatform::destroyTimer(StationTimer timer) {
    // A destroyed timer also reads as disabled.
    timerEnabled_[index(timer)] = false;
    recordCall(std::string("destroyTimer ") + timerName(timer));
}

JournalOpening SimulatedPlatform::openJournal(Journal journal) {
    recordCall(std::string("openJournal ") + journalName(journal));
    return journals_[index(journal)].open();
}

void SimulatedPlatform::closeJournal(Journal journal) {
    recordCall(std::string("closeJournal ") + journalName(journal));
    journals_[index(journal)].close();
}

JournalWrite SimulatedPlatform::appendJournalRecord(Journal journal, const JournalRecord& record) {
    recordCall(std::string("appendJournalRecord ") + journalName(journal));
    return journals_[index(journal)].append(record);
}

void SimulatedPlatform::setJournalFilter(Journal journal, const JournalFilter& filter) {
    recordCall(std::string("setJournalFilter ") + journalName(journal));
    journals_[index(journal)].setFilter(filter);
}

void SimulatedPlatform::answer(Journal journal, std::function<void()> request, const JournalDone& done) {
    // Each journal holds at most one request. While one waits, a new one is refused at once,
    // whether or not holding is on.
    if (held_[index(journal)]) {
        done(std::string("the journal's view is busy"));
        return;
    }
    if (holdAnswers_) {
        // A held request neither runs nor calls done until answerHeldJournalRequest().
        held_[index(journal)] = std::move(request);
        return;
    }
    request();
}

bool SimulatedPlatform::answerHeldJournalRequest(Journal journal) {
    auto request = std::move(held_[index(journal)]);
    // The slot is emptied before the request runs. A moved-from function has no defined state, and
    // the request may start a new one that must not be refused.
    held_[index(journal)] = nullptr;
    if (!request) return false;
    request();
    return true;
}

void SimulatedPlatform::deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) {
    recordCall(std::string("deleteJournalRecord ") + journalName(journal) + " " + std::to_string(key));
    answer(
        journal, [this, journal, key, done] { done(journals_[index(journal)].remove(key)); }, done);
}

void SimulatedPlatform::forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) {
    recordCall(std::string("forEachJournalRecord ") + journalName(journal));
    answer(
        journal,
        [this, journal, visit = std::move(visit), done] {
            // Whether the journal is open is checked when the request is answered, not when it is
            // made.
            if (!journals_[index(journal)].isOpen()) {
                done(std::string("journal closed"));
                return;
            }
            // The loop walks a copy of the shown records, so visit may change the journal. A visit
            // that stops early still ends in success.
            for (const JournalRecord& record : journals_[index(journal)].shown()) {
                if (!visit(record)) break;
            }
            done(std::nullopt);
        },
        done);
}

void SimulatedPlatform::showConfigurationDialog() {
    recordCall("showConfigurationDialog");
    // Without a hook, the dialog is only recorded.
    if (configurationDialog_) {
        configurationDialog_();
    }
}

void SimulatedPlatform::showLinearizerDialog() {
    recordCall("showLinearizerDialog");
    if (linearizerDialog_) {
        linearizerDialog_();
    }
}

void SimulatedPlatform::showRegulatorDialog() {
    recordCall("showRegulatorDialog");
    if (regulatorDialog_) {
        regulatorDialog_();
    }
}

std::optional<std::filesystem::path> SimulatedPlatform::nextFileDialogAnswer(const FileDialogRequest& request) {
    // Each request is logged even when nothing is queued. An empty queue or a queued nullopt
    // answers as a cancel.
    fileDialogs_.push_back(request);
    if (fileDialogAnswers_.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(fileDialogAnswers_.front());
    fileDialogAnswers_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> SimulatedPlatform::chooseFileToSave(const FileDialogRequest& request) {
    return nextFileDialogAnswer(request);
}

std::optional<std::filesystem::path> SimulatedPlatform::chooseFileToOpen(const FileDialogRequest& request) {
    return nextFileDialogAnswer(request);
}

}  // namespace station
