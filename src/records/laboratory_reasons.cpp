/*
 * Maps a failure from the laboratory server or its client library to a short Russian phrase for
 * the operator, and keeps the original message as the detail. laboratoryReason first looks for a
 * row-level security refusal by its text. It then matches the five-character code against exact
 * codes and two-character classes, then the message against fragments, and otherwise falls back to
 * a generic phrase. A message already in Russian passes through unchanged. The stored form puts
 * words and detail on two lines; a stored text without a newline is classified afresh as if it
 * were a library message.
 */
#include "records/laboratory_reasons.h"

#include <algorithm>
#include <cctype>

namespace station {

namespace {

// An entry of kCodes: a five-character code matches exactly, and a two-character one matches every
// code of that class.
struct CodeWords {
    std::string_view code;  // a whole code, or a class of two characters
    std::string_view words;
};

// The server's codes, the whole code before its class.
constexpr CodeWords kCodes[] = {
    {"28P01", "пароль станции не принят сервером"},
    {"28000", "сервер не допускает эту станцию"},
    {"3D000", "на сервере нет базы данных лаборатории"},
    {"57P01", "сервер остановлен администратором"},
    {"57P02", "сервер перезапускается после сбоя"},
    {"57P03", "сервер ещё не готов принимать подключения"},
    {"53300", "на сервере нет свободных подключений"},
    {"25006", "сервер только для чтения (резервный)"},
    {"42P01", "на сервере нет таблиц лабораторного журнала"},
    {"42703", "схема сервера не та, что ждёт программа"},
    {"23505", "запись с таким номером уже есть на сервере"},
    {"08", "связь с сервером прервана"},
    {"22", "сервер не принял значение поля записи"},
    {"23", "сервер не принял запись (нарушено правило таблицы)"},
    {"40", "конфликт на сервере, запись будет отправлена снова"},
    {"53", "серверу не хватает ресурсов"},
    {"57", "сервер прервал работу"},
    {"58", "сбой на сервере"},
    {"XX", "внутренняя ошибка сервера"},
};

// An entry of kTexts, matched as a substring of the lower-cased message.
struct TextWords {
    std::string_view fragment;  // in lower case
    std::string_view words;
};

// The client library's messages (and the server's, where no code came with them), by a
// part of their text; the first that matches wins.
constexpr TextWords kTexts[] = {
    {"row-level security", "сервер не принимает записи под этим именем станции"},
    {"password authentication failed", "пароль станции не принят сервером"},
    {"no password supplied", "нет пароля станции в файле паролей (pgpass)"},
    {"no pg_hba.conf entry", "сервер не допускает эту станцию (pg_hba.conf)"},
    {"certificate verify failed", "сертификат сервера не подтверждён"},
    {"root certificate file", "нет корневого сертификата лаборатории"},
    {"server certificate for", "сертификат сервера выдан другому имени"},
    {"ssl", "ошибка шифрованного соединения"},
    {"role \"", "на сервере нет роли этой станции"},
    {"database \"", "на сервере нет базы данных лаборатории"},
    {"terminating connection due to administrator command", "сервер остановлен администратором"},
    {"the database system is shutting down", "сервер останавливается"},
    {"the database system is starting up", "сервер запускается"},
    {"the database system is in recovery mode", "сервер восстанавливается после сбоя"},
    {"not yet accepting connections", "сервер ещё не готов принимать подключения"},
    {"too many clients", "на сервере нет свободных подключений"},
    {"remaining connection slots", "на сервере нет свободных подключений"},
    {"read-only transaction", "сервер только для чтения (резервный)"},
    {"permission denied", "у роли станции нет права на это"},
    {"connection refused", "сервер не запущен или не принимает подключения"},
    {"no such file or directory", "сервер не запущен или не принимает подключения"},
    {"could not translate host name", "имя сервера не найдено в сети"},
    {"name or service not known", "имя сервера не найдено в сети"},
    {"no route to host", "сеть до сервера недоступна"},
    {"network is unreachable", "сеть до сервера недоступна"},
    {"timeout expired", "сервер не отвечает"},
    {"timed out", "сервер не отвечает"},
    {"server closed the connection unexpectedly", "сервер разорвал соединение"},
    {"connection to server was lost", "связь с сервером прервана"},
    {"no connection to the server", "связь с сервером прервана"},
    {"could not receive data", "связь с сервером прервана"},
    {"could not send data", "связь с сервером прервана"},
    {"out of memory", "не хватает памяти"},
};

// These words are used when neither a code nor a fragment matches; the message still goes into the
// detail.
constexpr std::string_view kUnknown = "ошибка сервера";

// Folds case byte by byte through unsigned char, so that std::tolower gets a valid argument; all
// fragments in kTexts are written in lower case to match.
std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The program's own messages are Russian: any byte of a multi-byte UTF-8 character that
// starts the Cyrillic block (0xD0 or 0xD1) before any Latin letter.
bool ownWords(std::string_view text) {
    // Returns at the first byte that decides. A Cyrillic lead byte means Russian; a letter as
    // std::isalpha sees it means a foreign message. A text with neither, such as an empty one or
    // one of digits only, counts as foreign.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0xD0 || byte == 0xD1) return true;
        if (std::isalpha(byte) != 0) return false;
    }
    return false;
}

}  // namespace

LaboratoryReason laboratoryReason(std::string_view sqlState, std::string_view message) {
    // A Russian message is treated as the program's own and kept whole as the words, with an empty
    // detail.
    if (ownWords(message)) return {std::string(message), {}};
    // Starts from the generic words with the full message as the detail; every match below
    // replaces only the words.
    LaboratoryReason reason{std::string(kUnknown), std::string(message)};
    const std::string lower = lowered(message);
    // A refusal by row-level security comes with the code of any missing right (42501):
    // the text tells the two apart.
    for (const TextWords& text : kTexts) {
        // This pass looks only at the row-level security fragment, so that text wins over any code
        // that came with it.
        if (text.fragment == "row-level security" && lower.find(text.fragment) != std::string::npos) {
            reason.words = text.words;
            return reason;
        }
    }
    // A code of any other length, such as the empty one when the library failed before the server
    // answered, skips straight to the text fragments.
    if (sqlState.size() == 5) {
        for (const CodeWords& code : kCodes) {
            // Whole codes come before classes in kCodes. So 57P01 gets its own words before class
            // 57 is tried, while 57014 falls to the class.
            if (code.code.size() == 5 ? sqlState == code.code : sqlState.substr(0, 2) == code.code) {
                reason.words = code.words;
                return reason;
            }
        }
    }
    // The order of kTexts settles overlaps: a message holding two fragments gets the words of the
    // earlier one.
    for (const TextWords& text : kTexts) {
        if (lower.find(text.fragment) != std::string::npos) {
            reason.words = text.words;
            return reason;
        }
    }
    return reason;
}

std::string laboratoryReasonText(const LaboratoryReason& reason) {
    // For example, words "сервер не отвечает" with detail "timeout expired" give "сервер не
    // отвечает (timeout expired)".
    if (reason.detail.empty()) return reason.words;
    return reason.words + " (" + reason.detail + ")";
}

// Words and detail are joined by a newline. laboratoryReasonFromStored splits at the first
// newline, so a detail of several lines comes back whole.
std::string storedLaboratoryReason(const LaboratoryReason& reason) { return reason.words + "\n" + reason.detail; }

LaboratoryReason laboratoryReasonFromStored(std::string_view stored) {
    const auto newline = stored.find('\n');
    // A text without a newline is classified again from the message alone, with no code.
    if (newline == std::string_view::npos) return laboratoryReason({}, stored);
    return {std::string(stored.substr(0, newline)), std::string(stored.substr(newline + 1))};
}

}  // namespace station
