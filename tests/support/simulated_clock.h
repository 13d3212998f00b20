#pragma once
// Simulated time for running the station without a wall clock: the platform's clock
// advances only when told, waits advance it, and the two periodic ticks (10 ms training
// tick, 100 ms display tick) run in the order real timers would run them. A whole loading
// in training mode runs in milliseconds of CPU and repeats exactly.
#include <array>
#include <cstdint>
#include <filesystem>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "records/curves_window.h"
#include "support/memory_journal.h"

namespace station {

class SimulatedPlatform : public Platform {
public:
    // Time zero is this date and time.
    explicit SimulatedPlatform(DateTime start = {2026, 12, 12, 9, 0, 0, 0});

    DateTime now() const override;
    std::uint32_t milliseconds() const override { return static_cast<std::uint32_t>(elapsedMs_); }
    void setSerialExchangeEnabled(bool enabled) override;
    void wait(int milliseconds) override;
    void processPendingEvents() override { ++eventPumps_; }
    void errorBeep() override { ++errorBeeps_; }
    void questionBeep() override { ++questionBeeps_; }
    void warningBox(const std::string& text) override { warnings_.push_back(text); }
    bool confirmBox(const std::string& text) override {
        confirmations_.push_back(text);
        return confirmAnswer_;
    }
    // Questions share the confirmations' record and answer.
    bool questionBox(const std::string& text) override { return confirmBox(text); }

    std::uint64_t elapsedMs() const { return elapsedMs_; }
    void advanceTo(std::uint64_t elapsedMs);
    bool serialExchangeEnabled() const { return serialExchangeEnabled_; }
    // Every enable handshake asked for, in order.
    const std::vector<bool>& exchangeSwitches() const { return exchangeSwitches_; }
    // What the station showed and sounded, in order.
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::vector<std::string>& confirmations() const { return confirmations_; }
    int errorBeeps() const { return errorBeeps_; }
    int questionBeeps() const { return questionBeeps_; }
    int eventPumps() const { return eventPumps_; }
    // The operator's answer to the next confirmations.
    void setConfirmAnswer(bool ok) { confirmAnswer_ = ok; }

private:
    DateTime start_;
    std::uint64_t elapsedMs_ = 0;
    bool serialExchangeEnabled_ = false;
    std::vector<bool> exchangeSwitches_;
    std::vector<std::string> warnings_;
    std::vector<std::string> confirmations_;
    int errorBeeps_ = 0;
    int questionBeeps_ = 0;
    int eventPumps_ = 0;
    bool confirmAnswer_ = true;

    // ---- Main window ports: each call is recorded in calls() in the order asked ----
public:
    std::filesystem::path programFolder() const override { return programFolder_; }
    void createSerialPort() override { recordCall("createSerialPort"); }
    void destroySerialPort() override { recordCall("destroySerialPort"); }
    // Ports named in setAvailableSerialPorts() open; any other fails as a missing device does.
    SerialPortOpening openSerialPort(const std::string& name, const std::string& device) override;
    void createTimer(StationTimer timer) override;
    void setTimerEnabled(StationTimer timer, bool enabled) override;
    void destroyTimer(StationTimer timer) override;
    JournalOpening openJournal(Journal journal) override;
    void closeJournal(Journal journal) override;
    bool journalOpen(Journal journal) const override { return journals_[index(journal)].isOpen(); }
    std::optional<JournalRecord> currentJournalRecord(Journal journal) override {
        return journals_[index(journal)].current();
    }
    JournalWrite appendJournalRecord(Journal journal, const JournalRecord& record) override;
    void setJournalFilter(Journal journal, const JournalFilter& filter) override;
    bool journalBusy(Journal journal) const override { return static_cast<bool>(held_[index(journal)]); }
    void deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) override;
    void forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) override;
    JournalCurves journalCurves(Journal journal, std::int64_t key) override {
        return journals_[index(journal)].curves(key);
    }
    // With answers held, a delete or an export waits for its answer as one from a server
    // does, until the test gives it; a further request meanwhile is refused with a reason.
    void holdJournalAnswers(bool held) { holdAnswers_ = held; }
    // Carries out the held request of the journal as the journal stands now and completes
    // it; false when none waits.
    bool answerHeldJournalRequest(Journal journal);
    // Drops the held requests without an answer, as a view closed meanwhile does.
    void dropHeldJournalRequests() { held_ = {}; }
    // Protocol pages shown, in order.
    void showProtocol(const ProtocolPage& page) override { protocols_.push_back(page); }
    // Curves windows shown, in order.
    void showCurves(const CurvesWindow& window) override { curvesWindows_.push_back(window); }
    const std::vector<CurvesWindow>& curvesWindows() const { return curvesWindows_; }
    std::optional<std::string> connectLaboratory(const std::string& connection,
                                                 const std::string& stationName) override {
        laboratory_ = {connection, stationName};
        return laboratoryProblem_;
    }
    void disconnectLaboratory() override { laboratory_.reset(); }
    // The laboratory the station asked for (connection string, station name) while connected.
    const std::optional<std::pair<std::string, std::string>>& laboratory() const { return laboratory_; }
    // What the next connectLaboratory() answers.
    void setLaboratoryProblem(std::optional<std::string> problem) { laboratoryProblem_ = std::move(problem); }
    void closeMainWindow() override { recordCall("closeMainWindow"); }
    // Runs the hook given to onConfigurationDialog() while the dialog is "open".
    void showConfigurationDialog() override;
    // Runs the hook given to onLinearizerDialog() while the dialog is "open".
    void showLinearizerDialog() override;
    // Runs the hook given to onRegulatorDialog() while the dialog is "open".
    void showRegulatorDialog() override;
    void showAboutBox() override { recordCall("showAboutBox"); }
    void openHelp() override { recordCall("openHelp"); }
    // File dialogs answer with the paths queued by answerFileDialog(), then cancel.
    std::optional<std::filesystem::path> chooseFileToSave(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToOpen(const FileDialogRequest& request) override;
    void printChart(const std::vector<std::string>& titleLines) override { printedTitles_.push_back(titleLines); }

    void setProgramFolder(const std::filesystem::path& folder) { programFolder_ = folder; }
    void answerFileDialog(std::optional<std::filesystem::path> path) { fileDialogAnswers_.push_back(std::move(path)); }
    const std::vector<FileDialogRequest>& fileDialogs() const { return fileDialogs_; }
    const std::vector<std::vector<std::string>>& printedTitles() const { return printedTitles_; }
    void setAvailableSerialPorts(std::vector<std::string> names) { availablePorts_ = std::move(names); }
    void setJournalPresent(Journal journal, bool present) { journals_[index(journal)].setPresent(present); }
    // The in-memory journal behind each journal port.
    MemoryJournal& journal(Journal journal) { return journals_[index(journal)]; }
    const std::vector<ProtocolPage>& protocols() const { return protocols_; }
    void onConfigurationDialog(std::function<void()> operatorActions) { configurationDialog_ = std::move(operatorActions); }
    void onLinearizerDialog(std::function<void()> operatorActions) { linearizerDialog_ = std::move(operatorActions); }
    void onRegulatorDialog(std::function<void()> operatorActions) { regulatorDialog_ = std::move(operatorActions); }
    bool timerEnabled(StationTimer timer) const { return timerEnabled_[index(timer)]; }
    // The main-window port calls asked for, in order ("openSerialPort COM2", "enableTimer display" ...).
    // A test may add its own entries, for example from overridden waits.
    const std::vector<std::string>& calls() const { return calls_; }
    const std::string& lastSerialDevice() const { return lastSerialDevice_; }
    void recordCall(std::string call) { calls_.push_back(std::move(call)); }

private:
    static std::size_t index(StationTimer timer) { return timer == StationTimer::Display ? 0 : 1; }
    static std::size_t index(Journal journal) { return journal == Journal::Gost10180 ? 0 : 1; }

    std::filesystem::path programFolder_;
    std::vector<std::string> availablePorts_{"COM1", "COM2", "COM3"};
    std::optional<std::pair<std::string, std::string>> laboratory_;
    std::optional<std::string> laboratoryProblem_;
    std::array<MemoryJournal, 2> journals_{MemoryJournal(Journal::Gost10180), MemoryJournal(Journal::Gost12801)};
    bool holdAnswers_ = false;
    std::array<std::function<void()>, 2> held_;
    // Runs `request` now, or keeps it for answerHeldJournalRequest() while answers are held.
    void answer(Journal journal, std::function<void()> request, const JournalDone& done);
    std::vector<ProtocolPage> protocols_;
    std::vector<CurvesWindow> curvesWindows_;
    std::array<bool, 2> timerEnabled_{};
    std::function<void()> configurationDialog_;
    std::function<void()> linearizerDialog_;
    std::function<void()> regulatorDialog_;
    std::vector<std::string> calls_;
    std::string lastSerialDevice_;
    std::deque<std::optional<std::filesystem::path>> fileDialogAnswers_;
    std::vector<FileDialogRequest> fileDialogs_;
    std::vector<std::vector<std::string>> printedTitles_;
    std::optional<std::filesystem::path> nextFileDialogAnswer(const FileDialogRequest& request);
};

// Periodic callbacks on simulated time. Like the program's thread timers, each callback
// runs `period` after the previous one finished (time spent in waits inside a callback
// delays the next one; a late tick is not made up).
class SimulatedTimers {
public:
    explicit SimulatedTimers(SimulatedPlatform& platform) : platform_(platform) {}

    // The first call happens `firstDelay` from now, then every `period`.
    void add(int period, int firstDelay, std::function<void()> callback);
    // Runs every callback that falls due before `elapsedMs`, in time order, and leaves the
    // clock at `elapsedMs`.
    void runUntil(std::uint64_t elapsedMs);
    void runFor(std::uint64_t durationMs) { runUntil(platform_.elapsedMs() + durationMs); }
    // Runs until the predicate holds after a callback, or the limit passes; tells which.
    bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs);

private:
    struct Timer {
        int period;
        std::uint64_t due;
        std::function<void()> callback;
    };
    Timer* nextDue();

    SimulatedPlatform& platform_;
    std::vector<Timer> timers_;
};

}  // namespace station
