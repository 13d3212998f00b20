#include "records/journal_commands.h"

#include <memory>

#include "core/file_store.h"
#include "records/journal_csv.h"
#include "records/protocol_curves.h"
#include "records/protocol_layouts.h"

namespace station {

namespace {

void deleteCurrentRecord(Station& station, Journal journal) {
    Platform& platform = station.platform;
    // A view still waiting for the answer to a delete or an export takes no other request:
    // refused without a message, as during a run (the view's line says what it waits for).
    if (station.state.run.testRunning || station.state.link.trainingMode || !platform.journalOpen(journal) ||
        platform.journalBusy(journal)) {
        return;
    }
    // The record is taken by its key before the question: whatever the view does while the
    // operator answers, the record deleted is the one that was highlighted.
    const auto current = platform.currentJournalRecord(journal);
    if (!current) {
        return;
    }
    platform.questionBeep();
    if (!platform.confirmBox(kDeleteQuestion)) {
        return;
    }
    // The answer may come later (a server's), on the window's thread with the station held;
    // a request dropped at the close answers nothing.
    platform.deleteJournalRecord(journal, current->key, [&station, journal](const std::optional<std::string>& failure) {
        Platform& platform = station.platform;
        if (failure) {
            platform.errorBeep();
            platform.warningBox("   Ошибка удаления записи из базы данных ! \n\n    " + *failure);
            return;
        }
        if (journal == Journal::Gost12801) {
            platform.processPendingEvents();
            platform.processPendingEvents();
        }
        followJournalView(station, journal);
    });
}

void showProtocol(Station& station, Journal journal) {
    Platform& platform = station.platform;
    if (!platform.journalOpen(journal)) {
        return;
    }
    const auto current = platform.currentJournalRecord(journal);
    if (!current) {
        return;
    }
    ProtocolPage page = journal == Journal::Gost10180 ? gost10180Protocol(station.settings, *current)
                                                      : gost12801Protocol(*current);
    // The specimens' curves follow on a sheet of their own; a record without curves prints
    // as it always did, one whose curves cannot be read says so on that sheet.
    const Platform::JournalCurves curves = platform.journalCurves(journal, current->key);
    if (const auto* kept = std::get_if<std::vector<SpecimenCurve>>(&curves)) {
        addCurvesSheet(page, *current, *kept);
    } else {
        addUnreadCurvesSheet(page, *current, std::get<std::string>(curves));
    }
    platform.showProtocol(page);
}

void exportJournal(Station& station, Journal journal) {
    Platform& platform = station.platform;
    if (!platform.journalOpen(journal) || platform.journalBusy(journal)) {
        return;
    }
    Platform::FileDialogRequest request;
    request.title = "Сохранить записи журнала в файл CSV...";
    request.filterDescription = "Файлы CSV (*.csv)";
    request.pattern = "*.csv";
    request.initialFolder = platform.programFolder();
    request.defaultExtension = "csv";
    const auto path = platform.chooseFileToSave(request);
    if (!path) {
        return;
    }
    // The records may arrive page by page (from a server); the file is written once the
    // last has come, and only if all of them could be read. The laboratory's records carry
    // their station's name, which comes first, as in the grid.
    struct Export {
        std::string lines;
        bool withStation = false;
    };
    auto text = std::make_shared<Export>();
    platform.forEachJournalRecord(
        journal,
        [text](const JournalRecord& record) {
            text->withStation = text->withStation || !record.station.empty();
            text->lines += csvLine(record);
            return true;
        },
        [&platform, text, journal, file = *path](const std::optional<std::string>& unreadable) {
            const auto failure =
                unreadable ? unreadable
                           : replaceFileContent(file, csvHeader(journal, text->withStation) + text->lines, ".tmp");
            if (failure) {
                platform.errorBeep();
                platform.warningBox("Не удалось записать файл " + pathText(file) + ": " + *failure);
            }
        });
}

}  // namespace

JournalFilter gost12801FilterFromEdits(const Panel& panel) {
    JournalFilter filter;
    const std::pair<const char*, const Control*> edits[] = {
        {"Date", &panel.edDate}, {"TestType", &panel.edType}, {"SerDate", &panel.edSeria}};
    for (const auto& [field, edit] : edits) {
        if (!edit->text.empty()) {
            filter.push_back({field, edit->text});
        }
    }
    return filter;
}

void applyJournalFilter(Station& station) {
    if (station.platform.journalOpen(Journal::Gost12801)) {
        station.platform.setJournalFilter(Journal::Gost12801, gost12801FilterFromEdits(station.panel));
        followJournalView(station, Journal::Gost12801);
    }
}

void journalViewShows(Station& station, Journal journal, bool hasRecord) {
    Panel& p = station.panel;
    if (journal == Journal::Gost10180) {
        p.btGOSTprotocol.enabled = hasRecord;
        p.mnDBprptocol.enabled = hasRecord;
        p.btGOSTcurves.enabled = hasRecord;
        p.mnDBcurves.enabled = hasRecord;
    } else {
        p.btPrint12801.enabled = hasRecord;
        p.btCurves12801.enabled = hasRecord;
    }
}

void followJournalView(Station& station, Journal journal) {
    Platform& platform = station.platform;
    journalViewShows(station, journal, platform.journalOpen(journal) && platform.currentJournalRecord(journal));
}

void BitBtn1Click(Station& station) {
    Panel& p = station.panel;
    p.edDate.text.clear();
    p.edType.text.clear();
    p.edSeria.text.clear();
    applyJournalFilter(station);
}

void mnDBdeleteClick(Station& station) { deleteCurrentRecord(station, Journal::Gost10180); }

void BitBtn2DeleteClick(Station& station) { deleteCurrentRecord(station, Journal::Gost12801); }

void btGOSTprotocolClick(Station& station) { showProtocol(station, Journal::Gost10180); }

void mnDBprptocolClick(Station& station) {
    if (!station.state.run.testRunning) {
        showProtocol(station, Journal::Gost10180);
    }
}

void btPrint12801Click(Station& station) { showProtocol(station, Journal::Gost12801); }

void btExport10180Click(Station& station) { exportJournal(station, Journal::Gost10180); }

void btExport12801Click(Station& station) { exportJournal(station, Journal::Gost12801); }

}  // namespace station
