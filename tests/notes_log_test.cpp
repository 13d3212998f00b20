/*
 * Tests how the notes log numbers and formats each added reading, and that clearing it empties the
 * log and restarts the numbering.
 */
#include "core/notes_log.h"

#include <gtest/gtest.h>

using namespace station;

TEST(NotesLog, NumbersLinesFromOneAndNeverCutsTheNumber) {
    NotesLog log;
    log.add(12.5, 1.5, 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], " [001]  F= 12.500 кН    L=  1.500 мм    D=  0.000 мм ");
    // The first line plus these 998 make 999, so the next line is number 1000 and its four digits
    // widen the bracket.
    for (int i = 0; i < 998; ++i) log.add(0, 0, 0);
    log.add(-1.25, 0, 0);
    EXPECT_EQ(log.lines().back().substr(0, 19), " [1000]  F= -1.250 ");
    log.clear();
    EXPECT_TRUE(log.lines().empty());
    // After clear() the count restarts, so this line is numbered 001 again.
    log.add(0, 0, 0);
    EXPECT_EQ(log.lines()[0].substr(0, 7), " [001] ");
}
