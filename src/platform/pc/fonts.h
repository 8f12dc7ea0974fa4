// The two fonts of the machine, converted from the packaged font files at
// build time (tools/fontdata.cpp) so that the programs need no font files.
#pragma once

#include <cstdint>

namespace pc::fonts {

// The console font of the text screen: 8 x 14 cells, a byte per scan line
// from the top, the leftmost pixel in the top bit.
constexpr int CONSOLEHEIGHT = 14;
extern const uint8_t consoleglyphs[][CONSOLEHEIGHT];
extern const unsigned consoleglyphcount;

// Which glyph shows a Unicode character; sorted by code.
struct unicodeglyph {
    char32_t code;
    uint16_t glyph;
};
extern const unicodeglyph consolemap[];
extern const unsigned consolemapsize;

// The stroked font of the graphics kit: characters 32-126 as strokes on a
// grid whose y runs from -16 (top of the tallest glyph) down to 16 (the
// deepest descender), baseline at 9.  A glyph spans x from left to right;
// its points are strokepoints[first] on for count, joined by lines except
// across a PENUP.
constexpr int STROKEFIRST = 32, STROKELAST = 126;
constexpr int STROKETOP = -16, STROKEBOTTOM = 16;
constexpr int8_t PENUP = -128;
struct strokeglyph {
    int8_t left, right;
    uint16_t first, count;
};
extern const strokeglyph strokeglyphs[STROKELAST - STROKEFIRST + 1];
extern const int8_t strokepoints[][2];

} // namespace pc::fonts
