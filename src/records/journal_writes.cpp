/*
 * Builds the records of accepted GOST 10180 and GOST 12801 series and appends them to their
 * journals, reporting a failure in the operator's words. Each write command disables its button
 * first, so pressing again while a write is under way or after it succeeded does nothing; the
 * button is enabled again only when building or appending fails. append reopens a closed journal
 * before writing and turns an opening or write failure into a message naming the journal file, the
 * reason and the remedy. After a success the calculate button is disabled and the journal view's
 * buttons follow the new record.
 */
#include "records/journal_writes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "core/file_store.h"
#include "records/journal_commands.h"

namespace station {

namespace {

// The first line of every write-failure message.
constexpr const char* kWriteErrorLine = "   Ошибка записи в базу данных ! ";
// The write buttons as they read on their tabs.
constexpr const char* kGost10180WriteButton = "Записать";
// These names are quoted back in the remedy, e.g. «Сохранить» ещё раз.
constexpr const char* kGost12801WriteButton = "Сохранить";

// The date and time of a record: the date "dd.mm.yyyy" and the time "hh:mm:ss", both
// zero-padded and the same in both journals.
std::string dateText(const DateTime& t) {
    char text[16];
    // The modulo keeps each field within its width, so the text is at most 10 characters and fits
    // the buffer.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day % 100, t.month % 100, t.year % 10000);
    return text;
}

std::string timeText(const DateTime& t) {
    char text[16];
    // As with the date, the modulo bounds each field, keeping the text at 8 characters.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return text;
}

// A 16-bit integer field from a control's text (blanks around it allowed).
std::optional<std::int16_t> smallInteger(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Only spaces and tabs are trimmed; " 12 " gives 12, "12a" fails because the parse stops
    // before the end, "40000" is above the int16 maximum, and empty text fails.
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

std::optional<std::int64_t> testTypeNumber(char testType) {
    // Maps the test-type letters to their stored numbers; an unknown letter gives nothing, so the
    // caller leaves TestTypeNum as the blank record has it.
    switch (testType) {
        case 's': return 0;
        case 'r': return 1;
        case 'i': return 2;
        case 'c': return 3;
        case 'm': return 4;
        default: return std::nullopt;
    }
}

// The operator's words for a failed write: the file, the reason and what to do, with the
// engine's own text after them for whoever looks after the computer.
std::string writeFailureMessage(const Station& station, Journal journal, const JournalWrite& failed,
                                std::string_view button) {
    const std::string again = "нажмите «" + std::string(button) + "» ещё раз";
    std::string reason;
    std::string remedy;
    // Each failure kind picks a reason and a remedy; None and Record share the generic pair,
    // covering a write that returned no key without naming a cause.
    switch (failed.failure) {
        case WriteFailure::ReadOnly:
            reason = "файл журнала закрыт для записи";
            remedy = "разрешите запись в файл журнала, в файлы -wal и -shm рядом с ним и в его папку, затем " + again;
            break;
        case WriteFailure::Missing:
            reason = "файл журнала не найден (удалён, перемещён или его диск отключён)";
            remedy = "верните файл журнала на место или подключите его диск, затем " + again;
            break;
        case WriteFailure::DiskFull:
            reason = "на диске нет места";
            remedy = "освободите место на диске, затем " + again;
            break;
        case WriteFailure::DiskError:
            reason = "диск с журналом не читается или не пишется";
            remedy = "проверьте, подключён ли диск и исправен ли он, затем " + again;
            break;
        case WriteFailure::Locked:
            reason = "файл журнала занят другой программой";
            remedy = "закройте программу, которая держит журнал, затем " + again;
            break;
        case WriteFailure::Refused:
            reason = "файл не является журналом испытаний";
            remedy = "верните на место файл журнала, затем " + again;
            break;
        case WriteFailure::None:
        case WriteFailure::Record:
            reason = "запись не принята базой данных";
            remedy = again + "; если ошибка повторится, сообщите администратору";
            break;
    }
    // The journal's path is built from the program folder and the journal's file name; the
    // engine's error text is added in parentheses only when present.
    std::string message = std::string(kWriteErrorLine) + "\n\n    Журнал: " +
                          pathText(station.platform.programFolder() / journalFile(journal)) +
                          "\n    Причина: " + reason;
    if (!failed.error.empty()) {
        message += " (" + failed.error + ")";
    }
    message += "\n    Что сделать: " + remedy +
               ".\n    Результаты остаются на экране, пока они не записаны или не сброшены.";
    return message;
}

// Writes the record; false (reported) when it could not be written. A journal that is not
// open (missing at start-up, or lost since) is looked for again first, so a series is
// written once its file is back; the platform reopens an open journal whose file failed.
bool append(Station& station, Journal journal, const JournalRecord& record, std::string_view button) {
    Platform& platform = station.platform;
    JournalWrite written;
    // A closed journal is opened first; a Missing status maps to Missing, any other status that is
    // not Opened to Refused, and the opening's reason becomes the error text.
    if (!platform.journalOpen(journal)) {
        const JournalOpening opening = platform.openJournal(journal);
        if (opening.status != JournalOpening::Status::Opened) {
            written.error = opening.reason;
            written.failure = opening.status == JournalOpening::Status::Missing ? WriteFailure::Missing
                                                                                : WriteFailure::Refused;
        }
    }
    // The append is tried only when opening did not fail; success is known by a returned key.
    if (written.failure == WriteFailure::None) {
        written = platform.appendJournalRecord(journal, record);
        if (written.key) {
            return true;
        }
    }
    // Any failure beeps, shows the message and returns false, so the caller enables its button
    // again.
    platform.errorBeep();
    platform.warningBox(writeFailureMessage(station, journal, written, button));
    return false;
}

}  // namespace

std::variant<JournalRecord, std::string> makeGost10180Record(const Station& station, const Gost10180Series& series) {
    // The record's date and time come from the last reply of the measurement, not from a clock
    // read here.
    const DateTime& at = station.state.measure.lastReplyTime;
    JournalRecord r = JournalRecord::blank(Journal::Gost10180);
    r["DateIsp"] = dateText(at);
    // In training mode the test kind is kTrainingTestKind instead of the series' own.
    r["TypeIsp"] = station.state.link.trainingMode ? std::string(kTrainingTestKind) : series.testKind;
    r["TimeIsp"] = timeText(at);
    r["DateMake"] = series.castingDate;
    // The three integer fields are parsed in order; the first that fails, e.g. "6 шт", returns a
    // message and no record is made.
    const std::pair<const char*, const std::string*> integers[] = {
        {"NumSample", &series.specimenCount}, {"SampleSize", &series.specimenSize}, {"SampleWater", &series.moisture}};
    for (const auto& [field, text] : integers) {
        const auto value = smallInteger(*text);
        if (!value) {
            return "\"" + *text + "\" не является целым числом (поле " + field + ")";
        }
        r[field] = std::int64_t{*value};
    }
    r["Series"] = series.marking;
    r["BetonType"] = series.concreteType;
    r["BetonMark"] = series.concreteGrade;
    r["SampleType"] = series.specimenShape;
    r["SampleSquare"] = series.specimenArea;
    // All six specimen slots are written whatever the count, with the "Брак" flag stored as 1 or
    // 0.
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        r["BRAK" + n] = std::int64_t{series.rejected[i] ? 1 : 0};
        r["F" + n] = series.maximalForce[i];
        r["R" + n] = series.strength[i];
    }
    r["RS"] = series.seriesStrength;
    // The curves of the specimens the series counts, each with its "Брак" mark.
    const auto counted = static_cast<std::size_t>(std::clamp<std::int64_t>(*integerOf(r["NumSample"]), 0, 6));
    for (std::size_t i = 0; i < counted; ++i) {
        // A slot without points adds no curve, and each kept curve carries its number i+1 and its
        // rejected mark.
        if (!series.curves[i].empty()) {
            r.curves.push_back({static_cast<int>(i) + 1, series.rejected[i], series.curves[i]});
        }
    }
    return r;
}

// Every field is copied as the series holds it, so this builder has no failing case and returns
// the record itself.
JournalRecord makeGost12801Record(const Station& station, const Gost12801Series& series) {
    const DateTime& at = station.state.measure.lastReplyTime;
    JournalRecord r = JournalRecord::blank(Journal::Gost12801);
    r["UserName"] = station.settings.name;
    r["MachineName"] = station.settings.machine;
    r["MachineSerNum"] = station.settings.serNum;
    r["Date"] = dateText(at);
    r["Time"] = timeText(at);
    r["TestType"] = station.state.link.trainingMode ? std::string(kTrainingTestKind) : series.testKind;
    if (const auto number = testTypeNumber(series.testType)) {
        r["TestTypeNum"] = *number;
    }
    r["SampleType"] = series.sampleForm;
    r["SampleSize"] = series.sampleSize;
    r["Square"] = series.area;
    r["LenPoint"] = series.supportSpan;
    r["Speed"] = series.speed;
    // Three specimen slots, each with force, deformation and time.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        r["F" + n] = series.maximalForce[i];
        r["D" + n] = series.maximalDeformation[i];
        r["T" + n] = series.time[i];
    }
    r["Rcalc"] = series.strength;
    r["As"] = series.work;
    r["Edef"] = series.limitStrain;
    r["Emod"] = series.modulus;
    r["TypeMix"] = series.mixType;
    r["SerNum"] = series.seriesAddress;
    r["TSample"] = series.temperature;
    r["MarkMix"] = series.mixMark;
    r["SerDate"] = series.samplingDate;
    r["Dummy"] = std::string(kGost12801Dummy);
    // Every slot of the series' curves is considered, not limited by a count; GOST 12801 curves
    // are never marked rejected.
    for (std::size_t i = 0; i < series.curves.size(); ++i) {
        if (!series.curves[i].empty()) {
            r.curves.push_back({static_cast<int>(i) + 1, false, series.curves[i]});
        }
    }
    return r;
}

bool writeGost10180Record(Station& station, const Gost10180Series& series) {
    Panel& p = station.panel;
    // A disabled button means the series is written or being written, so nothing is done.
    if (!p.btGOSTWrite.enabled) {
        return false;  // this series has been written, or is being written
    }
    // Disabled before the record is built, so a second press during the write is refused.
    p.btGOSTWrite.enabled = false;
    auto made = makeGost10180Record(station, series);
    // A field that does not parse is reported and the button enabled again, so the operator can
    // correct it and press again.
    if (const auto* message = std::get_if<std::string>(&made)) {
        station.platform.errorBeep();
        station.platform.warningBox(*message);
        p.btGOSTWrite.enabled = true;
        return false;
    }
    // A failed append has already been reported; the button is enabled again so the same results
    // can be written once the cause is removed.
    if (!append(station, Journal::Gost10180, std::get<JournalRecord>(made), kGost10180WriteButton)) {
        p.btGOSTWrite.enabled = true;
        return false;
    }
    // Once the series is in the journal, calculating is switched off and the write button stays
    // disabled.
    p.btGOSTcalculate.enabled = false;
    // The protocol and curves buttons follow whether the view now has a record under its cursor.
    followJournalView(station, Journal::Gost10180);
    return true;
}

bool writeGost12801Record(Station& station, const Gost12801Series& series) {
    Panel& p = station.panel;
    // A disabled button means this series is written or being written.
    if (!p.btSave12801.enabled) {
        return false;
    }
    // Disabled before the append, so a second press during the write is refused; it is enabled
    // again only on failure.
    p.btSave12801.enabled = false;
    if (!append(station, Journal::Gost12801, makeGost12801Record(station, series), kGost12801WriteButton)) {
        p.btSave12801.enabled = true;
        return false;
    }
    // The view follows the new record before the buttons change.
    station.platform.processPendingEvents();
    station.platform.processPendingEvents();
    // After the write, calculating is switched off and the save button stays disabled.
    p.btCalc12801.enabled = false;
    followJournalView(station, Journal::Gost12801);
    return true;
}

}  // namespace station
