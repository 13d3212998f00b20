#include "station/station_lifecycle.h"

#include "config/settings_file.h"
#include "station/actions.h"
#include "link/port_selection.h"
#include "measure/mode_tabs.h"
#include "procedures/gost12801_setup.h"
#include "records/journal_commands.h"

namespace station {

namespace {

using StationTimer = Platform::StationTimer;
using Journal = Platform::Journal;

constexpr const char* kJournalErrorLine = "   Ошибка отрытия базы данных ! ";
constexpr const char* kLaboratoryErrorLine = "Лабораторный журнал на сервере не подключён:";

constexpr const char* kCloseWhileWorkingQuestion =
    " Пресс в работе ! \n\nВернуть пресс в исходное положение и закрыть программу? ";
constexpr const char* kHeldForQuestionHint =
    "Пресс остановлен на время вопроса о закрытии программы. Для продолжения нажмите «Старт»";
// A force above this many codes counts as a load on the specimen (the contact level).
constexpr std::int32_t kLoadedForceCodes = 64;
// How long a close waits for the exchange to take the return, with a link and without.
constexpr int kLongestReturnWaitMs = 5000;
constexpr int kNoLinkReturnWaitMs = 500;

// Opens a journal if its file is there and is a journal; otherwise tells the operator
// which file and why, and the program runs on without that journal.
void openJournal(Platform& platform, Journal journal, const char* fileName) {
    const JournalOpening opening = platform.openJournal(journal);
    if (opening.status == JournalOpening::Status::Opened) {
        return;
    }
    const std::string fileLine = opening.status == JournalOpening::Status::Missing
                                     ? std::string("    Не найден файл ") + fileName
                                     : std::string("    Файл ") + fileName + " не является журналом испытаний:\n    " +
                                           opening.reason;
    platform.errorBeep();
    platform.warningBox(std::string(kJournalErrorLine) + "\n\n" + fileLine);
}

// Starts the delivery to the laboratory journal when the settings name a server; settings
// that cannot be used are named in one message, and the station keeps its journals to itself.
void connectLaboratory(Station& station) {
    const Settings& settings = station.settings;
    if (settings.laboratoryConnection.empty()) {
        return;
    }
    std::optional<std::string> problem;
    if (settings.laboratoryStation.find_first_not_of(" \t") == std::string::npos) {
        problem = "в разделе [LABORATORY] файла настроек не указано имя станции (STATION)";
    } else {
        problem = station.platform.connectLaboratory(settings.laboratoryConnection, settings.laboratoryStation);
    }
    if (problem) {
        station.platform.errorBeep();
        station.platform.warningBox(std::string(kLaboratoryErrorLine) + "\n\n    " + *problem +
                                    "\n\nЖурналы станции ведутся как обычно, без отправки в лабораторию.");
    }
}

// A 100 ms wait that keeps the user interface turning, so that work the workers have
// already handed to the main thread can complete.
void pause(Platform& platform) {
    for (int half = 0; half < 2; ++half) {
        platform.wait(50);
        platform.processPendingEvents();
    }
}

void warn(Platform& platform, const std::string& text) {
    platform.errorBeep();
    platform.warningBox(text);
}

void reportSettingsFailure(Platform& platform, const SaveResult& result) {
    if (!result.ok) warn(platform, result.message);
}

// Loads the settings with the version check and tells the operator, one box for each, what
// became of a file of another version and which values were replaced by their defaults.
void loadSettings(Station& station) {
    Platform& platform = station.platform;
    SettingsFile file(platform.programFolder());
    const StartUpSettings loaded = file.loadWithVersionCheck(station.settings);
    station.heldSettingsLines = loaded.held;
    if (!loaded.rebuildMessage.empty()) warn(platform, loaded.rebuildMessage);
    if (!loaded.replaced.empty()) warn(platform, replacedValuesMessage(file.path(), loaded.replaced));
}

}  // namespace

void startStation(Station& station) {
    Platform& platform = station.platform;
    StationState& st = station.state;
    st.measure.lastReplyTime = DateTime{};

    // A settings file of another version is rebuilt with the defaults, a copy kept beside
    // it; values that cannot be taken as written run as their defaults.
    loadSettings(station);
    platform.processPendingEvents();

    // The program runs on without a journal whose table file is missing.
    openJournal(platform, Journal::Gost10180, "..\\DB10180\\KROTEST.DB");
    openJournal(platform, Journal::Gost12801, "..\\DB12801\\test12801.DB");
    connectLaboratory(station);
    // "Протокол" only where the view has a record to print.
    followJournalView(station, Journal::Gost10180);
    followJournalView(station, Journal::Gost12801);

    platform.createSerialPort();
    // The exchange may run as soon as the port is open, before the rest of the start-up:
    // the window opens in the return state, so the very first request is a return.
    st.link.pendingDriveCommand = true;
    selectSerialPort(station, station.settings.linkPort);
    platform.wait(5);
    platform.createTimer(StationTimer::Display);
    platform.createTimer(StationTimer::Training);
    // No GOST 10180 series is armed at start: its tab opens cleared.
    performAction(station, &Panel::btGOSTclear);

    station.panel.lbCycle.visible = false;
    showSamplingDateToday(station);
    st.link.trainingMode = false;

    platform.setTimerEnabled(StationTimer::Display, true);
    platform.wait(5);
    platform.setTimerEnabled(StationTimer::Training, true);

    // The first drive command sent is a return to the initial position, in Zone 1.
    performAction(station, &Panel::btBack);
    platform.processPendingEvents();
    performAction(station, &Panel::mnZ1);
    platform.processPendingEvents();

    st.measure.sampleSkip = 0;
    st.drive.handSpeedStep = 1;
    st.measure.lastReplyTime = platform.now();
    st.link.pendingDriveCommand = true;

    tabFreeShow(station);
}

bool pressNeedsReturnBeforeClose(const Station& station) {
    const Panel& p = station.panel;
    if (p.btPlay.down) {
        return true;
    }
    // A force above the contact level is a load on the specimen.
    return p.btStop.down && station.state.measure.forceCode > kLoadedForceCodes;
}

namespace {

void holdPressForCloseQuestion(Station& station) {
    Panel& p = station.panel;
    if (!p.btPlay.down) {
        return;  // already held, or returning
    }
    // Whatever the programme, the drive stops where it is (a GOST loading too, which the
    // operator's Stop does not pause): nothing loads while nobody can reach АВАРИЯ.
    p.btPlay.down = false;
    p.btStop.down = true;
    station.state.link.pendingDriveCommand = true;
    showDriveHint(p, kHeldForQuestionHint);
}

}  // namespace

bool prepareClose(Station& station, bool operatorMayRefuse) {
    Platform& platform = station.platform;
    if (pressNeedsReturnBeforeClose(station)) {
        if (operatorMayRefuse) {
            // The question is modal: the press is held first, so that it does not go on
            // loading while the operator reads it.
            holdPressForCloseQuestion(station);
            platform.questionBeep();
            if (!platform.questionBox(kCloseWhileWorkingQuestion)) {
                return false;  // the press stays held; Start goes on
            }
        }
        performAction(station, &Panel::btBack);  // told to the drive even within a tick of Start
    }
    // The last drive command (the return, or one a termination signal already made) goes
    // out with the next exchange, and the close waits until the controller has answered it:
    // then it holds that command whatever happens to the line. A live link carries it
    // within a pass or two, however busy the computer; without a link nothing will, and the
    // close does not wait long for it.
    const ExchangeState& link = station.state.link;
    const auto carried = [&link] {
        return !link.pendingDriveCommand && link.driveCommandsAnswered == link.driveCommandsSent;
    };
    if (carried()) {
        return true;
    }
    const int longest = link.linkWatchdog > 0 || link.trainingMode ? kLongestReturnWaitMs : kNoLinkReturnWaitMs;
    for (int waited = 0; !carried() && waited < longest; waited += 50) {
        platform.wait(50);
        platform.processPendingEvents();
    }
    return true;
}

bool returnOnTermination(Station& station) {
    if (!pressNeedsReturnBeforeClose(station)) {
        return false;
    }
    performAction(station, &Panel::btBack);
    return true;
}

void closeStation(Station& station) {
    Platform& platform = station.platform;
    station.chart.clearPoints();

    platform.disconnectLaboratory();
    platform.closeJournal(Journal::Gost10180);
    platform.processPendingEvents();
    platform.closeJournal(Journal::Gost12801);
    platform.processPendingEvents();

    reportSettingsFailure(platform,
                          SettingsFile(platform.programFolder()).save(station.settings, station.heldSettingsLines));
    station.state.link.trainingMode = false;
    pause(platform);

    // Producers stop first, with pauses for the work they have already handed over.
    platform.setSerialExchangeEnabled(false);
    pause(platform);
    platform.setTimerEnabled(StationTimer::Display, false);
    pause(platform);
    platform.setTimerEnabled(StationTimer::Training, false);
    pause(platform);
    platform.processPendingEvents();

    platform.destroySerialPort();
    platform.processPendingEvents();
    platform.destroyTimer(StationTimer::Display);
    platform.processPendingEvents();
    platform.destroyTimer(StationTimer::Training);
    platform.processPendingEvents();
}

}  // namespace station
