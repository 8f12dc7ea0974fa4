// What the monitor shows: the graphics page on display, or the text screen
// drawn cell by cell in the console font.  The picture is a still: blinking
// characters and the cursor are drawn lit.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/pc/fonts.h"
#include "platform/pc/screen.h"

namespace pc {

const uint8_t egapalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

constexpr int CELLW = 8, CELLH = fonts::CONSOLEHEIGHT;
static_assert(TEXTCOLS * CELLW == GRAFW && TEXTROWS * CELLH == GRAFH, "both modes fill the same monitor");

const uint8_t *glyphof(char32_t code)
{
    const fonts::unicodeglyph *end = fonts::consolemap + fonts::consolemapsize;
    const auto *it = std::lower_bound(fonts::consolemap, end, code,
                                      [](const fonts::unicodeglyph &g, char32_t c) { return g.code < c; });
    return it != end && it->code == code ? fonts::consoleglyphs[it->glyph] : nullptr;
}

// Code page 437 through the font's Unicode table.  The font draws the two
// pointers of 16 and 17 as its triangles; a character it lacks altogether
// shows as the replacement glyph, and code 0 as a blank, as on the PC.
const std::array<const uint8_t *, 256> &codepage()
{
    static const std::array<const uint8_t *, 256> table = [] {
        static constexpr std::pair<char32_t, char32_t> alike[] = {{U'\u25BA', U'\u25B6'}, {U'\u25C4', U'\u25C0'}};
        std::array<const uint8_t *, 256> t{};
        for (int ch = 0; ch < 256; ++ch) {
            const char32_t u = ch == 0 ? U' ' : cp437(uint8_t(ch));
            const uint8_t *g = glyphof(u);
            for (const auto &[want, have] : alike)
                if (!g && u == want)
                    g = glyphof(have);
            t[ch] = g ? g : glyphof(U'\uFFFD');
        }
        return t;
    }();
    return table;
}

// Cursor lines start to end of the cell; a start below the end wraps round.
bool cursorline(int line)
{
    int start, end;
    cursorshape(start, end);
    start &= 0x1F;
    end &= 0x1F;
    return start <= end ? line >= start && line <= end : line >= start || line <= end;
}

void rendertext(std::vector<uint8_t> &pixels)
{
    static const uint8_t blankglyph[CELLH] = {};
    const textcell *cells = textcells();
    const bool cursor = cursorvisible();
    for (int row = 0; row < TEXTROWS; ++row)
        for (int col = 0; col < TEXTCOLS; ++col) {
            const textcell &cell = cells[row * TEXTCOLS + col];
            const uint8_t fg = cell.attr & 0x0F, bg = cell.attr >> 4 & 0x07;   // bit 7 blinks
            const uint8_t *glyph = codepage()[cell.ch];
            if (!glyph)
                glyph = blankglyph;
            const bool here = cursor && row == cursorrow() && col == cursorcol();
            for (int y = 0; y < CELLH; ++y) {
                uint8_t *out = pixels.data() + size_t(row * CELLH + y) * GRAFW + size_t(col) * CELLW;
                const uint8_t bits = here && cursorline(y) ? 0xFF : glyph[y];
                for (int x = 0; x < CELLW; ++x)
                    out[x] = bits & 0x80 >> x ? fg : bg;
            }
        }
}

} // namespace

void renderscreen(std::vector<uint8_t> &pixels)
{
    pixels.resize(size_t(GRAFW) * GRAFH);
    if (const uint8_t *page = visiblepage())
        std::copy_n(page, pixels.size(), pixels.begin());
    else
        rendertext(pixels);
}

} // namespace pc
