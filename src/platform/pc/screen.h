// Inside the display: the text screen and the graphics pages as a face
// shows them, and the counts that tell it when they changed.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// The text screen: 80 x 25 cells of character (code page 437) and attribute
// (background << 4 | foreground).
constexpr int TEXTCOLS = 80, TEXTROWS = 25;
struct textcell { uint8_t ch = ' '; uint8_t attr = 0x07; };
const textcell *textcells();           // TEXTROWS * TEXTCOLS, row-major
int cursorcol();                       // 0-based
int cursorrow();
void cursorshape(int &start, int &end);
// The cursor shows unless bit 5 of its start line is set or the start line
// lies below the 14-line character cell.
bool cursorvisible();

// At exit: the headless copy of the text screen ends its last line.
void endtextcopy();

// The Unicode character that code page 437 shows for a character code.
char32_t cp437(uint8_t ch);

// Which screen the display shows: the text screen or a graphics page.
bool graphicsmode();
void setgraphicsmode(bool on);

// The graphics pages, 640 x 350, one byte per pixel holding colour 0-15.
constexpr int GRAFW = 640, GRAFH = 350;
const uint8_t *visiblepage();          // nullptr unless in graphics mode
// Whether outtextxy copies each string from its first drawing at that size
// (the kit's way, and how it starts) or strokes it afresh every time: tests
// compare the two.
void copytext(bool on);
int visualpage();                      // the page shown in graphics mode
// Where a page has been drawn on since it was last cleared, by blocks of
// BLOCKW pixels: for each of its GRAFH rows a bit a block (bit 0 the
// leftmost).  Every pixel outside them is black.
constexpr int BLOCKW = 40;
const uint16_t *drawnblocks(int page);
// Each run of neighbouring blocks in a row's bits: fn(first, count).
template <class runfn>
void eachrun(unsigned bits, runfn fn)
{
    while (bits) {
        const int first = std::countr_zero(bits), count = std::countr_one(bits >> first);
        bits &= ~(((1u << count) - 1) << first);
        fn(first, count);
    }
}

// Change counts, bumped wherever the text memory (with the cursor and the
// mode) or a graphics page is written: a face redraws only when they move.
uint64_t textchanges();
uint64_t pagechanges(int page);
// The page shown has just changed (or been shown again): the face shows it.
void flipped();
// Which picture the screen holds, by those counts: the mode, the page shown
// and its count.  A face draws only when it moved.
struct screenversion {
    bool graphics = false;
    int page = 0;
    uint64_t changes = 0;
    bool operator==(const screenversion &) const = default;
};
inline screenversion screennow()
{
    const bool graphics = graphicsmode();
    return {graphics, graphics ? visualpage() : 0, graphics ? pagechanges(visualpage()) : textchanges()};
}

// What the screen shows now as 640 x 350 pixels of colour 0-15, whichever
// mode is active (the text screen in the 8 x 14 console font).
void renderscreen(std::vector<uint8_t> &pixels);
// The 16 colours as RGB.
extern const uint8_t egapalette[16][3];
// The text screen's rows that hold anything, as text, each ending a line.
std::string screentext();

void takeduescreenshots();     // the --screenshot requests whose tick has come

void resettextscreen();        // at switch-on

} // namespace pc
