#include "records/protocol_flow.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace station {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
// The least room between two texts on a line.
constexpr double kGapMm = 2.0;
// A line added below another is this many font sizes lower.
constexpr double kLineSpacing = 1.25;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); }));
}

// The end of the character that starts at `at`.
std::size_t nextBoundary(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && continuationByte(text[end])) ++end;
    return end;
}

void trimBlanks(std::string& text) {
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The text in pieces no wider than `room` each, broken after a blank where one is in reach,
// else between characters (at least one character a piece).
std::vector<std::string> breakText(const PageText& text, double room, const TextWidth& width) {
    std::vector<std::string> pieces;
    PageText probe = text;
    probe.widthMm = 0;
    std::string rest = text.text;
    while (!rest.empty()) {
        probe.text = rest;
        if (width(probe) <= room) {
            pieces.push_back(rest);
            break;
        }
        std::size_t fit = nextBoundary(rest, 0);
        for (std::size_t end = fit; end < rest.size();) {
            end = nextBoundary(rest, end);
            probe.text = rest.substr(0, end);
            if (width(probe) > room) break;
            fit = end;
        }
        std::size_t cut = fit;
        const std::size_t blank = rest.rfind(' ', fit);
        if (blank != std::string::npos && blank > 0 && blank <= fit) cut = blank + 1;
        std::string piece = rest.substr(0, cut);
        rest.erase(0, cut);
        trimBlanks(piece);
        trimBlanks(rest);
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

// How far a text reaches from its left edge: its box, or its own width where it is wider
// than the box (it then prints from the box's left edge, uncut).
double extentOf(const PageText& text, const TextWidth& width) {
    PageText bare = text;
    bare.widthMm = 0;
    const double own = width(bare);
    return text.widthMm > 0 && own <= text.widthMm ? text.widthMm : own;
}

void freeFromItsBox(PageText& text, const TextWidth& width) {
    if (text.widthMm > 0 && extentOf(text, width) > text.widthMm) {
        text.widthMm = 0;
        text.align = TextAlign::Left;
    }
}

// Lays out the texts of one line (in the order of their places) from `top` down; gives the
// number of lines added below it.
int layLine(std::vector<PageText> line, double top, double right, const TextWidth& width,
            std::vector<PageText>& out) {
    double points = 0;
    for (const PageText& t : line) points = std::max(points, t.points);
    const double step = points * kMmPerPoint * kLineSpacing;
    // Where a line added below starts: under the line's first value.
    double indent = line.front().xMm;
    for (const PageText& t : line) {
        if (t.fromRecord) {
            indent = t.xMm;
            break;
        }
    }
    // A caption goes with the value right after it.
    std::vector<std::vector<std::size_t>> units;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!line[i].fromRecord && i + 1 < line.size() && line[i + 1].fromRecord) {
            units.push_back({i, i + 1});
            ++i;
        } else {
            units.push_back({i});
        }
    }

    int row = 0;
    double end = -std::numeric_limits<double>::infinity();
    bool rowEmpty = true;
    // The unit's places when its first text moves by `delta`, the texts after it pushed
    // clear of the one before; the unit's right end.
    const auto placeUnit = [&](const std::vector<std::size_t>& unit, double delta, double from,
                               std::vector<double>& xs) {
        xs.clear();
        double reach = from;
        for (const std::size_t i : unit) {
            const double x = std::max(line[i].xMm + delta, reach + kGapMm);
            xs.push_back(x);
            reach = x + extentOf(line[i], width);
        }
        return reach;
    };
    const auto commit = [&](const std::vector<std::size_t>& unit, const std::vector<double>& xs) {
        for (std::size_t k = 0; k < unit.size(); ++k) {
            PageText t = line[unit[k]];
            freeFromItsBox(t, width);
            t.xMm = xs[k];
            t.yMm = top + row * step;
            out.push_back(std::move(t));
        }
    };
    // Breaks the unit's value over lines, its caption placed at `xs`: the first piece where
    // the value starts, the others under the line's first value.
    const auto breakUnit = [&](const std::vector<std::size_t>& unit, const std::vector<double>& xs) {
        const std::vector<std::size_t> head(unit.begin(), unit.end() - 1);
        commit(head, xs);
        const PageText& value = line[unit.back()];
        double x = xs.back();
        std::vector<std::string> pieces = breakText(value, right - x, width);
        if (pieces.size() > 1 && indent < x) {
            // Only the first piece takes the value's place; the rest has the wider room.
            const std::string first = pieces.front();
            PageText rest = value;
            rest.text.erase(0, rest.text.find(first) + first.size());
            trimBlanks(rest.text);
            pieces = breakText(rest, right - indent, width);
            pieces.insert(pieces.begin(), first);
        }
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (k > 0) {
                ++row;
                x = std::min(x, indent);
            }
            PageText piece = value;
            piece.text = pieces[k];
            piece.widthMm = 0;
            piece.align = TextAlign::Left;
            piece.xMm = x;
            piece.yMm = top + row * step;
            end = x + width(piece);
            out.push_back(std::move(piece));
        }
        rowEmpty = false;
    };
    // The value's first word fits before the right margin from x.
    const auto firstWordFits = [&](const PageText& value, double x) {
        const std::vector<std::string> pieces = breakText(value, right - x, width);
        if (pieces.empty()) return false;
        PageText piece = value;
        piece.text = pieces.front();
        const std::size_t after = piece.text.size();
        return x + width(piece) <= right && (after >= value.text.size() || value.text[after] == ' ');
    };

    std::vector<double> xs;
    for (const auto& unit : units) {
        const PageText& first = line[unit.front()];
        const PageText& value = line[unit.back()];
        const double from = rowEmpty ? -std::numeric_limits<double>::infinity() : end;
        double reach = placeUnit(unit, 0, from, xs);
        if (reach <= right) {
            commit(unit, xs);
            end = reach;
            rowEmpty = false;
            continue;
        }
        if (!rowEmpty && value.fromRecord && firstWordFits(value, xs.back())) {
            breakUnit(unit, xs);  // it starts on this line
            continue;
        }
        if (!rowEmpty) {
            // Onto a line of its own below, where it stood if it fits there.
            ++row;
            rowEmpty = true;
            reach = placeUnit(unit, 0, -std::numeric_limits<double>::infinity(), xs);
        }
        if (reach > right && indent < first.xMm) {
            reach = placeUnit(unit, indent - first.xMm, -std::numeric_limits<double>::infinity(), xs);
        }
        if (reach <= right || !value.fromRecord) {
            // It fits; or it is the page's own text (a line of underscores to write on),
            // which stays as it is.
            commit(unit, xs);
            end = reach;
            rowEmpty = false;
            continue;
        }
        breakUnit(unit, xs);  // wider than the line
    }
    return row;
}

}  // namespace

double monospaceWidthMm(const PageText& text) {
    return static_cast<double>(characters(text.text)) * 0.6 * text.points * kMmPerPoint;
}

ProtocolPage flowProtocolPage(ProtocolPage page, const TextWidth& width) {
    const double right = kSheetWidthMm - page.margins.rightMm;
    std::vector<double> tops;
    for (const PageText& t : page.texts) tops.push_back(t.yMm);
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());

    std::vector<PageText> laid;
    laid.reserve(page.texts.size());
    // Each line's original top and how far everything from there down has moved.
    std::vector<std::pair<double, double>> moved;
    double shift = 0;
    for (const double top : tops) {
        std::vector<PageText> line;
        for (const PageText& t : page.texts) {
            if (t.yMm == top) line.push_back(t);
        }
        std::stable_sort(line.begin(), line.end(), [](const PageText& a, const PageText& b) { return a.xMm < b.xMm; });
        double points = 0;
        for (const PageText& t : line) points = std::max(points, t.points);
        const int added = layLine(std::move(line), top + shift, right, width, laid);
        shift += added * points * kMmPerPoint * kLineSpacing;
        moved.emplace_back(top, shift);
    }
    // A rule moves with the lines above it.
    for (PageRule& rule : page.rules) {
        double by = 0;
        for (const auto& [top, shifted] : moved) {
            if (top < rule.yMm) by = shifted;
        }
        rule.yMm += by;
    }
    page.texts = std::move(laid);
    return page;
}

}  // namespace station
