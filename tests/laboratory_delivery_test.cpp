// The station's side of the laboratory journal that needs no server: record identifiers,
// the pause between attempts, and the status bar's text.
#include "records/laboratory_delivery.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace station;
using namespace std::chrono_literals;

TEST(LaboratoryDelivery, RecordIdentifiersAreRandomVersion4UuidsAndAreCheckedWhenReadBack) {
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::string uid = newRecordUid();
        ASSERT_TRUE(isRecordUid(uid)) << uid;
        ASSERT_EQ(uid[14], '4') << uid;                                      // version 4
        ASSERT_NE(std::string("89ab").find(uid[19]), std::string::npos) << uid;  // the standard variant
        ASSERT_TRUE(seen.insert(uid).second) << "repeated: " << uid;
    }
    for (const char* notOne : {"", "0123", "0f1e2d3c-4b5a-4697-8877-66554433221",      // one short
                               "0f1e2d3c-4b5a-4697-8877-6655443322110",                // one long
                               "0F1E2D3C-4B5A-4697-8877-665544332211",                 // upper case
                               "0f1e2d3c4b5a-4697-8877-6655-44332211",                 // dashes misplaced
                               "0f1e2d3c-4b5a-4697-8877-66554433221g", "0f1e2d3c-4b5a-4697-8877-66554433221\n"}) {
        EXPECT_FALSE(isRecordUid(notOne)) << notOne;
    }
    EXPECT_TRUE(isRecordUid("0f1e2d3c-4b5a-4697-8877-665544332211"));
}

TEST(LaboratoryDelivery, ThePauseDoublesUpToAMinuteAndStartsAgainAfterASuccess) {
    DeliveryPause pause;
    std::vector<std::chrono::milliseconds> pauses;
    for (int i = 0; i < 9; ++i) pauses.push_back(pause.afterFailure());
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
    pause.reset();
    EXPECT_EQ(pause.afterFailure(), 1s);
}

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
        {{Link::Unreachable, "timeout expired", 3, 0, {}}, "Лаборатория: нет связи (timeout expired), ждут отправки: 3",
         "Лаборатория: нет связи, ждут 3", true},
        {{Link::Reachable, {}, 1, 1, "new row violates row-level security policy"},
         "Лаборатория: на связи, ждут отправки: 1, отклонено сервером: 1 (new row violates row-level security policy)",
         "Лаборатория: отказ сервера, ждут 1", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(laboratoryStatusText(c.status), c.text);
        EXPECT_EQ(laboratoryStatusPanelText(c.status), c.panel);
        EXPECT_EQ(laboratoryStatusIsWarning(c.status), c.warning) << c.text;
    }
}
