// The station's side of the laboratory journal that needs no server: record identifiers,
// the pause between attempts, and the status bar's text.
#include "records/laboratory_delivery.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace station;
using namespace std::chrono_literals;

// Ten thousand draws, each checked for shape, version and variant; a repeat makes the set's insert
// report false and stops the test with the repeated text.
TEST(LaboratoryDelivery, RecordIdentifiersAreRandomVersion4UuidsAndAreCheckedWhenReadBack) {
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::string uid = newRecordUid();
        ASSERT_TRUE(isRecordUid(uid)) << uid;
        // Index 14 is the first character of the third group, after "xxxxxxxx-xxxx-" (8 + 1 + 4 +
        // 1 characters).
        ASSERT_EQ(uid[14], '4') << uid;                                      // version 4
        // Index 19 is the first character of the fourth group (8 + 1 + 4 + 1 + 4 + 1); the
        // standard variant puts one of 8, 9, a or b there.
        ASSERT_NE(std::string("89ab").find(uid[19]), std::string::npos) << uid;  // the standard variant
        ASSERT_TRUE(seen.insert(uid).second) << "repeated: " << uid;
    }
    // Each text breaks one rule of the accepted one below. The last two keep its 36 characters and
    // dashes but end in a non-hex letter or a newline, so a check of length and dash places alone
    // would pass them.
    for (const char* notOne : {"", "0123", "0f1e2d3c-4b5a-4697-8877-66554433221",      // one short
                               "0f1e2d3c-4b5a-4697-8877-6655443322110",                // one long
                               "0F1E2D3C-4B5A-4697-8877-665544332211",                 // upper case
                               "0f1e2d3c4b5a-4697-8877-6655-44332211",                 // dashes misplaced
                               "0f1e2d3c-4b5a-4697-8877-66554433221g", "0f1e2d3c-4b5a-4697-8877-66554433221\n"}) {
        EXPECT_FALSE(isRecordUid(notOne)) << notOne;
    }
    // Lower-case hex in groups of 8-4-4-4-12 is accepted.
    EXPECT_TRUE(isRecordUid("0f1e2d3c-4b5a-4697-8877-665544332211"));
}

// afterFailure starts at 1s and doubles each time: 1, 2, 4, 8, 16, 32. The seventh doubling would
// give 64s and is held at 60s from then on; reset() makes the next pause 1s again.
TEST(LaboratoryDelivery, ThePauseDoublesUpToAMinuteAndStartsAgainAfterASuccess) {
    DeliveryPause pause;
    std::vector<std::chrono::milliseconds> pauses;
    for (int i = 0; i < 9; ++i) pauses.push_back(pause.afterFailure());
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
    pause.reset();
    EXPECT_EQ(pause.afterFailure(), 1s);
}

// Each case gives the full status-bar text, the shorter panel text and whether the status counts
// as a warning. In the cases the panel drops the detail in parentheses, shortens "ждут отправки:
// N" to "ждут N", and shows "отказ сервера" in place of the link state when the server rejected
// records. The last case's extra field yields the unverified-server note and, in this case, no
// warning.
TEST(LaboratoryDelivery, TheStatusTextSaysWhatTheOperatorMustKnow) {
    using Link = LaboratoryStatus::Link;
    const struct {
        LaboratoryStatus status;
        const char* text;
        const char* panel;
        bool warning;
    } cases[] = {
        {{Link::Off, {}, 0, 0, {}}, "Лаборатория: не подключена", "Лаборатория: не подключена", false},
        {{Link::Connecting, {}, 2, 0, {}}, "Лаборатория: подключение, ждут отправки: 2",
         "Лаборатория: подключение, ждут 2", false},
        {{Link::Reachable, {}, 0, 0, {}}, "Лаборатория: на связи, ждут отправки: 0", "Лаборатория: на связи, ждут 0",
         false},
        {{Link::Unreachable, {"сервер не отвечает", "timeout expired"}, 3, 0, {}},
         "Лаборатория: нет связи (сервер не отвечает (timeout expired)), ждут отправки: 3",
         "Лаборатория: нет связи (сервер не отвечает), ждут 3", true},
        {{Link::Reachable, {}, 1, 1, {"сервер не принимает записи под этим именем станции", "new row violates"}},
         "Лаборатория: на связи, ждут отправки: 1, отклонено сервером: 1 (сервер не принимает записи под этим именем "
         "станции (new row violates))",
         "Лаборатория: отказ сервера (сервер не принимает записи под этим именем станции), ждут 1", true},
        {{Link::Reachable, {}, 0, 0, {}, true},
         "Лаборатория: на связи (сервер не проверен (в строке подключения нет sslmode=verify-full)), ждут отправки: 0",
         "Лаборатория: на связи (сервер не проверен), ждут 0", false},
    };
    // The warning check prints the full text so a failing case can be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(laboratoryStatusText(c.status), c.text);
        EXPECT_EQ(laboratoryStatusPanelText(c.status), c.panel);
        EXPECT_EQ(laboratoryStatusIsWarning(c.status), c.warning) << c.text;
    }
}

// With no SQLSTATE the library's message alone picks the words; with one, the code leads. Code
// 42501 still splits by message into a row-level security refusal and a missing grant. A text that
// matches nothing, with no code, gets the general "ошибка сервера". The detail is always the
// message as given.
TEST(LaboratoryDelivery, TheServersReasonsAreGivenInTheOperatorsWords) {
    const struct {
        const char* sqlState;
        const char* message;
        const char* words;
    } cases[] = {
        // Failures to connect come without a code: the library's text tells them apart.
        {"", "connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: No such file or directory",
         "сервер не запущен или не принимает подключения"},
        {"", "connection to server at \"192.168.10.5\", port 5432 failed: Connection refused",
         "сервер не запущен или не принимает подключения"},
        {"", "could not translate host name \"lab-server\" to address: Name or service not known",
         "имя сервера не найдено в сети"},
        {"", "connection to server at \"10.0.0.9\", port 5432 failed: timeout expired", "сервер не отвечает"},
        {"", "connection to server ... failed: FATAL:  password authentication failed for user \"press2\"",
         "пароль станции не принят сервером"},
        {"", "connection to server ... failed: fe_sendauth: no password supplied",
         "нет пароля станции в файле паролей (pgpass)"},
        {"", "connection to server ... failed: FATAL:  database \"lab\" does not exist",
         "на сервере нет базы данных лаборатории"},
        {"", "connection to server ... failed: FATAL:  no pg_hba.conf entry for host \"10.0.0.7\"",
         "сервер не допускает эту станцию (pg_hba.conf)"},
        {"", "server closed the connection unexpectedly", "сервер разорвал соединение"},
        // The server's refusals come with its code, which wins over the text.
        {"57P01", "terminating connection due to administrator command", "сервер остановлен администратором"},
        {"42501", "new row violates row-level security policy for table \"db12801\"",
         "сервер не принимает записи под этим именем станции"},
        {"42501", "permission denied for table db12801", "у роли станции нет права на это"},
        {"08006", "something new", "связь с сервером прервана"},
        {"XX000", "internal", "внутренняя ошибка сервера"},
        {"", "a text nobody foresaw", "ошибка сервера"},
    };
    // Besides the words, each reason must come back equal, words and detail both, after
    // storedLaboratoryReason turns it into the outbox's text and laboratoryReasonFromStored reads
    // it back.
    for (const auto& c : cases) {
        const LaboratoryReason reason = laboratoryReason(c.sqlState, c.message);
        EXPECT_EQ(reason.words, c.words) << c.message;
        EXPECT_EQ(reason.detail, c.message);
        // A reason survives the outbox's text field whole.
        EXPECT_EQ(laboratoryReasonFromStored(storedLaboratoryReason(reason)), reason);
    }
    // The program's own Russian texts stay as they are, without a detail.
    EXPECT_EQ(laboratoryReason("", "сервер не ответил вовремя"), (LaboratoryReason{"сервер не ответил вовремя", ""}));
    // laboratoryReasonText joins the two parts as "words (detail)", the form the status text above
    // embeds.
    EXPECT_EQ(laboratoryReasonText({"сервер не отвечает", "timeout expired"}), "сервер не отвечает (timeout expired)");
    // A refusal kept before words were given is read as the library's text.
    EXPECT_EQ(laboratoryReasonFromStored("new row violates row-level security policy").words,
              "сервер не принимает записи под этим именем станции");
}
