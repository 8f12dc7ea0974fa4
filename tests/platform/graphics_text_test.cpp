// The stroked font: where outtextxy puts its text, the game's sizes, and
// clipping at the page's edges.
#include <climits>

#include "graphics_page.h"

namespace {

// Draws strings with outtextxy on a cleared page and judges them by the pixels left lit, either as
// a list or as the smallest box around them. The fixture's SetUp picks a style whose size the
// program sets, then the game's size; a test wanting another size switches before it draws. drawn
// wipes the page first, so a litbox call after it measures that text alone and must come before
// the next drawing. A box starts inside out, so one around no pixels can be told by its negative
// right edge.
struct box {
    int left = 640, top = 350, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    // Both edges are lit pixels, hence the 1: columns 100 to 102 are 3 wide. An empty box gives
    // -640, so test empty() first.
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

box litbox()
{
    box b;
    for (const pixel &p : litpixels()) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

struct strokedtext : graphicskit {
    void SetUp() override
    {
        graphicskit::SetUp();
        settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
        gamesize();
    }
    static void gamesize() { setusercharsize(14, 10, 11, 10); }
    static void namesize() { setusercharsize(9, 10, 9, 10); }
    // The pixels that the text lights, drawn alone at (x, y).
    static std::vector<pixel> drawn(const char *s, int x = 100, int y = 100)
    {
        cleardevice();
        outtextxy(x, y, s);
        return litpixels();
    }
};

// The tallest glyphs, the deepest descenders and the underscore.
const char *const TALLANDDEEP = "([{|}])Agjpqy_$";

TEST_F(strokedtext, TheGameTextFitsItsTenPixelLine)
{
    for (const int y : {330, 340}) {
        cleardevice();
        outtextxy(0, y, TALLANDDEEP);
        const box b = litbox();
        ASSERT_FALSE(b.empty());
        EXPECT_GE(b.top, y);
        EXPECT_LE(b.bottom, y + 9);
        EXPECT_GE(b.height(), 8) << "it uses its line";
    }
}

TEST_F(strokedtext, StartsAtItsTopLeftCorner)
{
    cleardevice();
    outtextxy(100, 50, "H");
    const box b = litbox();
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.left, 102);
    EXPECT_GE(b.top, 50);
    EXPECT_LE(b.top, 52);
}

TEST_F(strokedtext, TheStatusLineFitsAcrossTheScreen)
{
    cleardevice();
    outtextxy(40, 330, "S:1000   V:99.5   H:359   F:1000   T:1000   D:1000   A:999   W/L: 99.00");
    // Strictly left of the last column: a clipped line also stops at 639, so touching it would not
    // prove that the whole line fits.
    EXPECT_LT(litbox().right, 639);
}

TEST_F(strokedtext, UserSizeScalesWidthAndHeight)
{
    const char *s = "MMMMMMMMMM";
    drawn(s);
    const box game = litbox();
    namesize();
    drawn(s);
    const box name = litbox();
    EXPECT_NEAR(double(game.width()) / name.width(), 14.0 / 9, 0.05);
    // One glyph is only a few pixels high, so rounding moves this ratio more than it does the
    // width of ten letters; hence the looser 0.15.
    EXPECT_NEAR(double(game.height()) / name.height(), 11.0 / 9, 0.15);
}

TEST_F(strokedtext, FixedSizesAreQuartersOfTheNormalSize)
{
    // Size 8 is eight quarters, so it must match 2/1 pixel for pixel.
    setusercharsize(2, 1, 2, 1);
    const auto doubled = drawn("Sirius 7");
    settextstyle(SMALL_FONT, HORIZ_DIR, 8);
    gamesize();   // no effect on a fixed size
    EXPECT_EQ(drawn("Sirius 7"), doubled);
}

TEST_F(strokedtext, RefusedSettingsLeaveTheStyleAlone)
{
    const auto before = drawn("Sol");
    setusercharsize(1, 0, 1, 1);
    setusercharsize(1, 1, 1, -2);
    setusercharsize(-3, 1, 1, 1);
    settextstyle(0, HORIZ_DIR, 4);   // no other font
    settextstyle(SMALL_FONT, 1, 4);   // nor direction
    settextstyle(SMALL_FONT, HORIZ_DIR, 11);
    EXPECT_EQ(drawn("Sol"), before);
}

TEST_F(strokedtext, CharactersWithoutAGlyphTakeNoRoom)
{
    // The literal is split because B is a hex digit and would otherwise join the \x7f escape.
    EXPECT_EQ(drawn("A\x01\xc4\x7f" "B"), drawn("AB"));
    EXPECT_TRUE(drawn("\x01\x80\xff").empty());
    drawn("A B");
    const int spaced = litbox().width();
    drawn("AB");
    EXPECT_GT(spaced, litbox().width());
}

TEST_F(strokedtext, IsDrawnInTheCurrentColour)
{
    setcolor(2);
    const auto lit = drawn("Vulcan");
    ASSERT_FALSE(lit.empty());
    for (const pixel &p : lit)
        EXPECT_EQ(p.colour, 2);
}

TEST_F(strokedtext, ANameRunningOffTheRightIsClipped)
{
    namesize();
    const auto lit = drawn("Epsilon-Indi-Epsilon-Indi", 600, 100);
    ASSERT_FALSE(lit.empty());
    bool edge = false;
    for (const pixel &p : lit) {
        EXPECT_GE(p.x, 600) << "wrapped round to the left";
        EXPECT_GE(p.y, 100);
        EXPECT_LE(p.y, 110);
        // Without a pixel in the last column the checks above would also pass for a text too short
        // to need clipping.
        edge |= p.x == 639;
    }
    EXPECT_TRUE(edge) << "the text reaches the edge";
}

TEST_F(strokedtext, ClippedAtTheOtherEdgesAndFarAway)
{
    // The first three start in view or just outside it, so part of the word shows. INT_MAX - 5
    // leaves five columns before an int overflows, fewer than the word needs.
    const struct {
        int x, y;
        bool shows;
    } cases[] = {{630, 345, true}, {-20, 100, true}, {100, -5, true}, {700, 100, false}, {-1000, 100, false},
                 {100, 350, false}, {100, -20, false}, {INT_MAX - 5, 0, false}, {INT_MIN, INT_MIN, false}};
    for (const auto &c : cases) {
        const auto lit = drawn("WAVE", c.x, c.y);
        EXPECT_EQ(!lit.empty(), c.shows) << c.x << "," << c.y;
    }
}

TEST_F(strokedtext, NothingForANullText)
{
    EXPECT_TRUE(drawn(nullptr).empty());
}

} // namespace
