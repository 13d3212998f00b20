// "Отправить прежние записи…": records written while no laboratory server was named (or
// before the journal kept its outbox) are never delivered by themselves. The command counts
// them in both open journals, asks the operator, and puts them into the outboxes, each
// with an identifier of its own and a mark, so a second run sends nothing twice.
#include <string>

#include "qt_platform.h"
#include "station_lock.h"
#include "core/journal_record.h"

namespace app {

void QtPlatform::sendRecordsFromBefore() {
    if (!delivery_) return;
    std::int64_t found = 0;
    std::optional<std::string> failure;
    {
        StationReleased released;
        for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
            JournalModel& model = journalModel(journal);
            if (!model.isOpen()) continue;
            const auto count = model.recordsFromBefore();
            if (!count) {
                failure = station::journalFile(journal).generic_string();
                break;
            }
            found += *count;
        }
    }
    if (failure) {
        warningBox("Журнал " + *failure + " не прочитан: прежние записи не отправлены.");
        return;
    }
    if (found == 0) {
        warningBox("Прежних записей нет: все записи журналов уже отправлены на сервер лаборатории или ждут отправки.");
        return;
    }
    if (!questionBox("Записей, ещё не отправленных на сервер лаборатории: " + std::to_string(found) +
                     ". Отправить их?")) {
        return;
    }
    std::int64_t queued = 0;
    {
        StationReleased released;
        for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
            JournalModel& model = journalModel(journal);
            if (!model.isOpen()) continue;
            std::int64_t added = 0;
            if (auto trouble = model.queueRecordsFromBefore(added)) {
                failure = station::journalFile(journal).generic_string() + ": " + *trouble;
                break;
            }
            queued += added;
        }
        recountOutbox();
    }
    const std::string sent = "Поставлено в очередь отправки записей: " + std::to_string(queued) + ".";
    if (failure) {
        warningBox(sent + " Остальные не поставлены (журнал " + *failure + ").");
        return;
    }
    warningBox(sent);
}

}  // namespace app
