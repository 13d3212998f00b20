#pragma once
// The operator's commands on the two journals: the GOST 12801 journal's filter, deleting
// the record under a view's cursor, printing its protocol, and exporting what a view shows
// to a CSV file.
#include "core/station.h"

namespace station {

// The GOST 12801 filter as the three edits give it: each non-empty edit is a literal,
// case-sensitive prefix of its field (edDate of Date, edType of TestType, edSeria of
// SerDate), all of them at once.
JournalFilter gost12801FilterFromEdits(const Panel& panel);

// Every change of the text of edDate, edType or edSeria: the filter follows the edits.
void applyJournalFilter(Station& station);
// BitBtn1 "Показать все записи...": empties the three edits and shows every record.
void BitBtn1Click(Station& station);

// mnDBdelete (GOST 10180) and BitBtn2 under the GOST 12801 journal (the notes window has
// a BitBtn2 of its own, see notes_commands.h): after the operator's confirmation,
// deletes the record that was under the cursor when the question was asked. Nothing
// happens, and nothing is asked, during a run, in training mode, with the journal closed,
// with no record under the cursor, or while the view still waits for the answer to an
// earlier delete or export. A failure is reported when the answer comes.
void mnDBdeleteClick(Station& station);
void BitBtn2DeleteClick(Station& station);

// The protocol of the record under the cursor, in the print preview. The GOST 10180 grid's
// menu mnDB (Протокол, Справка, Удалить) pops up only while Panel::mnDB is enabled: a GOST
// 10180 series switches it off at "Принять" and on again at its end or at "Сброс".
void btGOSTprotocolClick(Station& station);
void mnDBprptocolClick(Station& station);  // not during a run
void btPrint12801Click(Station& station);

// "Протокол" of a journal (btGOSTprotocol with the grid menu's mnDBprptocol; btPrint12801)
// can be pressed only while the journal's view has a record under its cursor: a journal
// that is missing, empty or filtered down to nothing has no protocol to print. The window
// reports every change of a view's cursor here; the journal commands ask after their own.
void journalViewShows(Station& station, Journal journal, bool hasRecord);
void followJournalView(Station& station, Journal journal);

// btExport10180 / btExport12801: the records the view shows, in its order, into a CSV
// file the operator chooses, written once every record has been read. Refused, like a
// delete, while the view waits for an earlier answer.
void btExport10180Click(Station& station);
void btExport12801Click(Station& station);

// The confirmation asked before a record is deleted, naming its buttons as they read.
inline constexpr const char* kDeleteQuestion =
    " Внимание! Данные будут утеряны! \n\r Вы согласны ? \n\r\t[ OK ]       - да \n\r\t[ Отмена ] - нет";

}  // namespace station
