#pragma once
// A station whose simulated platform holds both journals open, in memory: the fixture of
// the journal commands' and journal writes' tests.
#include <gtest/gtest.h>

#include <memory>

#include "support/simulated_clock.h"
#include "core/station.h"

namespace station::test_support {

struct JournalStation : ::testing::Test {
    std::unique_ptr<SimulatedPlatform> platform = std::make_unique<SimulatedPlatform>();
    std::unique_ptr<Station> station = std::make_unique<Station>(*platform);
    MemoryJournal& gost10180() { return platform->journal(Journal::Gost10180); }
    MemoryJournal& gost12801() { return platform->journal(Journal::Gost12801); }

    void SetUp() override {
        platform->openJournal(Journal::Gost10180);
        platform->openJournal(Journal::Gost12801);
    }
};

}  // namespace station::test_support
