/*
 * Checks IniDocument from the outside. Parsing then serialising gives back the input byte for
 * byte. Lookups ignore the case and surrounding spaces of section and key names, and they use the
 * first section of a name. setValue rewrites only the line it changes, and it appends new keys and
 * sections with CRLF endings. Any line break inside a value is turned into a space, so a value can
 * never add a line.
 */
#include "config/ini_document.h"

#include <gtest/gtest.h>

#include <string>

using namespace station;

TEST(IniDocument, SerialisesBackTheExactBytes) {
    // The inputs cover an empty text, a last line with no break, lone CRs, mixed CRLF and LF, and
    // text after a section's closing bracket. One input holds a NUL byte; it is built with an
    // explicit length of 10 so that the NUL is not cut off.
    const std::string inputs[] = {
        "",
        "a",
        "a\n",
        "\n\n",
        "a\r\n\r\n",
        "[S]\r\nk=v\nx\r\r\ny",
        std::string("k=\0v\r\n;c\n", 10),
        "  [S] trailing\n k = v \t\n",
    };
    for (const auto& input : inputs) EXPECT_EQ(IniDocument::parse(input).serialise(), input);
}

TEST(IniDocument, FindsSectionsAndKeysWithoutRegardToCase) {
    const auto doc = IniDocument::parse(
        "NAME=before any section\n"
        "[User]\r\n"
        "; NAME=commented out\r\n"
        " name =  Alpha  \r\n"
        "NAME=second\r\n"
        "Empty=\r\n"
        "[ config ]\n"
        "Port=COM2\n"
        "[USER]\n"
        "MACHINE=in a repeated section\n");
    EXPECT_EQ(doc.value("USER", "NAME"), "Alpha");
    EXPECT_EQ(doc.value("user", "nAmE"), "Alpha");
    EXPECT_EQ(doc.value("USER", "EMPTY"), "");
    EXPECT_EQ(doc.value("CONFIG", "PORT"), "COM2");
    EXPECT_EQ(doc.value("USER", "MACHINE"), std::nullopt);  // the first section of a name is used
    EXPECT_EQ(doc.value("CONFIG", "NAME"), std::nullopt);
    EXPECT_EQ(doc.value("SYSTEM", "NAME"), std::nullopt);
}

TEST(IniDocument, ChangesAKeyOnItsOwnLine) {
    auto doc = IniDocument::parse("[User]\r\n name =  Alpha  \r\nNEXT=1\n");
    doc.setValue("USER", "NAME", "Alpha");
    EXPECT_EQ(doc.serialise(), "[User]\r\n name =  Alpha  \r\nNEXT=1\n");  // same value: untouched
    doc.setValue("USER", "NAME", "Beta");
    doc.setValue("user", "next", "2");
    // The key and the spaces up to the old value stay as they were, while the old value's trailing
    // spaces go. For example, " name =  Alpha  " becomes " name =  Beta", and each line keeps its
    // own ending.
    EXPECT_EQ(doc.serialise(), "[User]\r\n name =  Beta\r\nNEXT=2\n");
}

TEST(IniDocument, AddsKeysAtTheEndOfTheirSectionAndSectionsAtTheEnd) {
    auto doc = IniDocument::parse("[A]\nx=1\n; about B\n\n[B]\ny=2");
    doc.setValue("A", "z", "3");
    doc.setValue("B", "w", "4");
    doc.setValue("C", "k", "v");
    // A new key goes right after the section's last key line, before the comment and the blank
    // line that follow it. B's last line had no break, so it gets CRLF first. A new section is
    // preceded by an empty CRLF line.
    EXPECT_EQ(doc.serialise(), "[A]\nx=1\nz=3\r\n; about B\n\n[B]\ny=2\r\nw=4\r\n\r\n[C]\r\nk=v\r\n");

    auto empty = IniDocument::parse("");
    empty.setValue("S", "k", "v");
    // In an empty document the first section is written with no blank line before it.
    EXPECT_EQ(empty.serialise(), "[S]\r\nk=v\r\n");
}

TEST(IniDocument, AValueCannotAddLines) {
    auto doc = IniDocument::parse("[USER]\r\nNAME=x\r\n");
    doc.setValue("USER", "NAME", "evil\r\n[SYSTEM]\nVER_INI_FILE=2");
    doc.setValue("USER", "MACHINE", "m\nX=1");
    EXPECT_EQ(doc.lineCount(), 3u);
    // Each CR and LF became one space, so "\r\n" left two spaces and "\n" one. The document still
    // has three lines: [USER], NAME and MACHINE.
    EXPECT_EQ(doc.value("USER", "NAME"), "evil  [SYSTEM] VER_INI_FILE=2");
    EXPECT_EQ(doc.value("USER", "X"), std::nullopt);
    EXPECT_EQ(doc.value("SYSTEM", "VER_INI_FILE"), std::nullopt);
}
