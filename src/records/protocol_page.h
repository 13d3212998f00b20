#pragma once
// A printed protocol as a list of what goes where on an A4 sheet: texts and horizontal
// rules, positioned in millimetres from the sheet's top-left corner. The station fills the
// page from a journal record; the platform draws it on whatever prints (preview, printer,
// PDF file).
#include <string>
#include <vector>

namespace station {

enum class TextAlign { Left, Centre };

struct PageText {
    std::string item;     // the item's name on the page ("dateIsp", "str3"), empty for fixed captions
    double xMm = 0;       // top-left corner of the item
    double yMm = 0;
    double widthMm = 0;   // 0: as wide as its text
    TextAlign align = TextAlign::Left;  // within widthMm
    std::string font;     // "Arial", "Courier New"
    double points = 12;
    bool bold = false;
    bool italic = false;
    std::string text;
    // Taken from the record or the settings, so of any length they hold; the page's own
    // texts (captions, rules drawn as underscores) are not.
    bool fromRecord = false;
};

struct PageRule {
    std::string item;
    double x1Mm = 0;
    double x2Mm = 0;
    double yMm = 0;
};

struct PageMargins {
    double leftMm = 10;
    double topMm = 10;
    double rightMm = 10;
    double bottomMm = 10;
};

struct ProtocolPage {
    std::string title;  // the report's title (the preview window's caption, the PDF's title)
    // The name a PDF file of the page is offered under (without ".pdf"): the journal, the
    // record and its date, so that one protocol's file never replaces another's.
    std::string fileName;
    PageMargins margins;
    std::vector<PageText> texts;
    std::vector<PageRule> rules;

    // The text item of that name, or null (tests and the adjusters of the page).
    const PageText* text(const std::string& itemName) const;
};

}  // namespace station
