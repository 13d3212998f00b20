#pragma once
// A protocol page made readable whatever its texts hold: a text that would run into the
// text after it on its line pushes that text to the right; what no longer fits before the
// right margin goes onto a line of its own below, with its caption, and everything below
// moves down by that line; a text wider than the whole line is broken over several lines.
// A text that fits where the page puts it stays exactly there, so a page of ordinary
// lengths prints as it always has.
#include <functional>

#include "core/protocol_page.h"

namespace station {

// The width in millimetres a text takes when printed in its font and size.
using TextWidth = std::function<double(const PageText& text)>;

ProtocolPage flowProtocolPage(ProtocolPage page, const TextWidth& width);

// A text's width in a monospaced face (Courier New and its metric twin Liberation Mono):
// 0.6 of the font's size for every character.
double monospaceWidthMm(const PageText& text);

// The A4 sheet's width, to which the right margin is counted.
inline constexpr double kSheetWidthMm = 210.0;

}  // namespace station
