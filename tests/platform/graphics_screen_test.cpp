// What the monitor shows: the text screen drawn in the console font, with
// code page 437's characters, colours and cursor, or the graphics page.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "graphics_page.h"
#include "platform/textscreen.h"
#include "platform/pc/screen.h"

namespace {

// One character cell of the picture: 14 rows of 8 colours.
using cell = std::array<std::array<uint8_t, 8>, 14>;

// col and row count from 0, where gotoxy counts from 1: what is written at gotoxy(11, 3) is the
// cell (10, 2), whose first pixel is at 2 * 14 * 640 + 80 = 18000.
cell cellat(const std::vector<uint8_t> &picture, int col, int row)
{
    cell c;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            c[y][x] = picture[size_t(row * 14 + y) * pc::GRAFW + col * 8 + x];
    return c;
}

// The size check is an EXPECT because gtest's ASSERT macros return without a value and cannot be
// used in a function that returns one.
std::vector<uint8_t> picture()
{
    std::vector<uint8_t> p;
    pc::renderscreen(p);
    EXPECT_EQ(p.size(), size_t(pc::GRAFW) * pc::GRAFH);
    return p;
}

int count(const cell &c, uint8_t colour)
{
    int n = 0;
    for (const auto &r : c)
        for (const uint8_t v : r)
            n += v == colour;
    return n;
}

// The text screen as the machine starts, the cursor hidden.
struct monitor : testing::Test {
    void SetUp() override
    {
        boot({"--headless", "--clock=fast"});
        testing::internal::CaptureStdout();   // the headless copy of the text screen
        setcursorshape(0x20, 0);
    }
    // gtest allows one capture of stdout at a time, so the one begun in SetUp must end here before
    // the next test starts its own.
    void TearDown() override { testing::internal::GetCapturedStdout(); }
};

TEST_F(monitor, TheDegreeSignLightsTheTopOfItsCell)
{
    gotoxy(11, 3);
    cprintf("\xf8");
    const auto p = picture();
    const cell c = cellat(p, 10, 2);
    EXPECT_GT(count(c, 7), 4);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            if (c[y][x]) {
                EXPECT_LT(y, 7) << "a degree sign sits high in its cell";
            }
    int lit = 0;
    for (const uint8_t v : p)
        lit += v != 0;
    // count() takes colour 7 alone, so equality also rules out any other lit colour inside the
    // cell.
    EXPECT_EQ(lit, count(c, 7)) << "nothing outside the cell";
}

TEST_F(monitor, EveryCharacterOfTheCodePageHasItsOwnGlyph)
{
    // The console's control characters move the cursor instead of showing;
    // 32 and 255 are blanks.
    const std::set<int> notshown = {7, 8, 9, 10, 13, 32};
    std::vector<int> codes;
    for (int ch = 1; ch < 255; ++ch)
        if (!notshown.count(ch))
            codes.push_back(ch);
    for (size_t i = 0; i < codes.size(); ++i) {
        // Eighty to a row: index 80 goes to column 1 of row 2. The 248 codes fit in four rows, so
        // the screen does not scroll.
        gotoxy(int(i % 80) + 1, int(i / 80) + 1);
        cprintf("%c", codes[i]);
    }
    const auto p = picture();
    std::map<cell, int> seen;
    for (size_t i = 0; i < codes.size(); ++i) {
        const cell c = cellat(p, int(i % 80), int(i / 80));
        EXPECT_GT(count(c, 7), 0) << "character " << codes[i] << " is blank";
        // emplace keeps the entry already there, so on a clash it->second is the earlier character
        // with the same picture.
        const auto [it, fresh] = seen.emplace(c, codes[i]);
        EXPECT_TRUE(fresh) << "characters " << it->second << " and " << codes[i] << " look alike";
    }
}

TEST_F(monitor, LineAndBlockGraphicsFillTheirCells)
{
    // In code page 437 these are a horizontal line, a vertical line, their crossing and the solid
    // block.
    cprintf("\xc4\xb3\xc5\xdb");
    const auto p = picture();
    auto fullrow = [](const cell &c) {
        for (const auto &r : c)
            if (std::all_of(r.begin(), r.end(), [](uint8_t v) { return v; }))
                return true;
        return false;
    };
    auto fullcolumn = [](const cell &c) {
        for (int x = 0; x < 8; ++x)
            if (std::all_of(c.begin(), c.end(), [x](const auto &r) { return r[x]; }))
                return true;
        return false;
    };
    EXPECT_TRUE(fullrow(cellat(p, 0, 0)));
    // Without the negative checks a solid cell would pass for either line.
    EXPECT_FALSE(fullcolumn(cellat(p, 0, 0)));
    EXPECT_TRUE(fullcolumn(cellat(p, 1, 0)));
    EXPECT_FALSE(fullrow(cellat(p, 1, 0)));
    EXPECT_TRUE(fullrow(cellat(p, 2, 0)) && fullcolumn(cellat(p, 2, 0)));
    EXPECT_EQ(count(cellat(p, 3, 0), 7), 8 * 14);
}

TEST_F(monitor, CellsTakeTheirColoursFromTheirAttribute)
{
    textcolor(14);
    textbackground(1);
    cprintf("A");
    textcolor(14 + 128);   // blinking: the picture shows it lit
    cprintf("A");
    const auto p = picture();
    const cell a = cellat(p, 0, 0);
    EXPECT_GT(count(a, 14), 0);
    EXPECT_GT(count(a, 1), 0);
    // Both counts together make up the cell's 112 pixels, so no third colour is in it.
    EXPECT_EQ(count(a, 14) + count(a, 1), 8 * 14);
    EXPECT_EQ(cellat(p, 1, 0), a);
}

TEST_F(monitor, TheCursorShowsItsScanLines)
{
    setcursorshape(11, 12);
    gotoxy(5, 2);
    const cell c = cellat(picture(), 4, 1);
    // The cell is otherwise empty, so the two scan lines of eight pixels, both ends of the range
    // included, are all that is lit.
    EXPECT_EQ(count(c, 7), 2 * 8);
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(c[y][0] == 7 && c[y][7] == 7, y == 11 || y == 12) << "scan line " << y;
    setcursorshape(0, 13);
    EXPECT_EQ(count(cellat(picture(), 4, 1), 7), 8 * 14);
    setcursorshape(0x20, 0);
    EXPECT_EQ(count(cellat(picture(), 4, 1), 7), 0);
}

TEST_F(monitor, InGraphicsModeThePictureIsThePageShown)
{
    // Left on the text screen to show that graphics mode hides it.
    cprintf("text");
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    setactivepage(1);
    putpixel(7, 8, 13);
    EXPECT_EQ(picture(), std::vector<uint8_t>(size_t(pc::GRAFW) * pc::GRAFH, 0)) << "page 0 is shown";
    setvisualpage(1);
    auto p = picture();
    EXPECT_EQ(p[8 * pc::GRAFW + 7], 13);
    // With the one expected pixel taken out, the comparison shows that the rest of the page is
    // black.
    p[8 * pc::GRAFW + 7] = 0;
    EXPECT_EQ(p, std::vector<uint8_t>(size_t(pc::GRAFW) * pc::GRAFH, 0));
    restorecrtmode();
    EXPECT_EQ(pc::visiblepage(), nullptr);
    gotoxy(1, 1);
    cprintf("X");
    EXPECT_GT(count(cellat(picture(), 0, 0), 7), 0) << "the text screen again";
}

} // namespace
