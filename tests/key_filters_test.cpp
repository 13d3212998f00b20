#include "measure/key_filters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace station;

namespace {

// A field taking keystrokes at the end of its text: Backspace deletes the last character,
// any other character is inserted while the text is shorter than the field's limit.
void type(std::string& text, std::string_view field, char32_t typed) {
    const std::optional<char32_t> inserted = filterFieldKeystroke(field, text, typed);
    if (!inserted) return;
    if (*inserted == kBackspace) {
        if (!text.empty()) text.pop_back();
        return;
    }
    ASSERT_LT(*inserted, 0x80u);  // every field here takes ASCII only
    if (static_cast<int>(text.size()) < fieldInputRule(field)->maxLength) {
        text.push_back(static_cast<char>(*inserted));
    }
}

}  // namespace

TEST(KeyFilters, TypedCharactersFollowTheFieldsFilter) {
    struct Case {
        const char* field;
        const char* before;
        char32_t typed;
        const char* after;
    };
    const Case cases[] = {
        {"edFreeCycleCount", "0", U'0', "0"},        // no second leading zero
        {"edFreeCycleCount", "0", U'5', "05"},       // a zero followed by another digit
        {"edFreeCycleCount", "", U'0', "0"},
        {"edFreeCycleCount", "05", U'1', "05"},      // two characters at most
        {"edFreeSimpleSetForce", "10", U'0', "100"},
        {"edFreeSimpleSetForce", "10", U'a', "10"},
        {"edFreeSimpleSetForce", "10", U',', "10"},
        {"edAUTOSTOP", "262", kBackspace, "26"},
        {"edGOSTmassa", "500", kBackspace, "500"},  // strict: Backspace is dropped
        {"edGOSTmassa", "500", U'1', "5001"},
        {"edPointLen", "0", U'0', "0"},
        {"edFreeSimpleSetSpeed", "", U',', "."},
        {"edFreeSimpleSetSpeed", "5", U'.', "5."},
        {"edFreeSimpleSetSpeed", "0.5", U'0', "0.5"},  // limit of three characters
        {"edFreeSimpleSetSpeed", "0.", U'0', "0.0"},   // a zero after the point passes
        {"edFreeSimpleSetSpeed", "0", U'0', "0"},
        {"edFreeSimpleSetSpeed", "0", U'x', "0"},
        {"edFreeSimpleSetSpeed", "0.5", kBackspace, "0."},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        type(text, c.field, c.typed);
        EXPECT_EQ(text, c.after) << c.field << " \"" << c.before << "\" + " << static_cast<unsigned>(c.typed);
    }
}

TEST(KeyFilters, DecimalFilterLetsAZeroPassAfterAPointWhateverTheLength) {
    // Independent of the field's length limit: the filter itself passes the zero.
    EXPECT_EQ(filterKeystroke(KeyFilter::Decimal, "0.5", U'0'), U'0');
    EXPECT_EQ(filterKeystroke(KeyFilter::Decimal, "0", U'0'), std::nullopt);
    EXPECT_EQ(filterKeystroke(KeyFilter::Digits, "0", U'\x0430'), std::nullopt);  // Cyrillic letter
}

TEST(KeyFilters, DateSeparatorsBecomeSlashes) {
    std::string text;
    for (char32_t typed : {U'0', U'1', U'.', U'0', U'2', U'-', U'2', U'0', U'1', U'0'}) {
        type(text, "edGOSTdate", typed);
    }
    EXPECT_EQ(text, "01/02/2010");
    type(text, "edGOSTdate", U'5');  // ten characters at most
    EXPECT_EQ(text, "01/02/2010");
    EXPECT_EQ(filterKeystroke(KeyFilter::Date, "", U'x'), U'x');
}

TEST(KeyFilters, FieldsWithoutARuleTakeEveryCharacter) {
    EXPECT_FALSE(fieldInputRule("edFREEmarka"));
    EXPECT_EQ(filterFieldKeystroke("edFREEmarka", "0", U'0'), U'0');
    const auto massa = fieldInputRule("edGOSTmassa");
    ASSERT_TRUE(massa);
    EXPECT_EQ(massa->filter, KeyFilter::StrictDigits);
    EXPECT_EQ(massa->maxLength, 5);
}
