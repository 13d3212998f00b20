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

// A chart on a sheet: a frame in millimetres holding a title line, the plot and its axis
// labels; the axes' ranges and label steps in their own units; the curve as a line.
struct PageAxis {
    double minimum = 0;
    double maximum = 1;
    double step = 0.5;  // spacing of labels and grid lines
    std::string title;
};

struct PageChart {
    double xMm = 0;
    double yMm = 0;
    double widthMm = 0;
    double heightMm = 0;
    std::string title;
    bool rejected = false;  // drawn in the reject's colour
    PageAxis x;
    PageAxis y;
    struct Point {
        double x = 0;
        double y = 0;
    };
    std::vector<Point> points;
};

// A sheet after the protocol's own (the specimens' curves): texts and charts.
struct PageSheet {
    std::vector<PageText> texts;
    std::vector<PageChart> charts;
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
    // Further sheets after the page itself; none for a protocol as it always was.
    std::vector<PageSheet> sheets;

    // The text item of that name, or null (tests and the adjusters of the page).
    const PageText* text(const std::string& itemName) const;
};

}  // namespace station
