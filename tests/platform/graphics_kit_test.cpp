// The graphics kit's pages, lines and circles: what is drawn where, and
// that nothing is drawn off the page however far out the figure lies.
#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics_page.h"
#include "platform/pc/screen.h"

namespace {

using pixels = std::vector<pixel>;

// Sorted by y and then x, the order in which litpixels() reports a page, so whole lists can be
// compared however the caller ordered the points. A point given twice would stay twice and match
// nothing, since litpixels() reports each pixel once.
pixels white(std::initializer_list<std::pair<int, int>> points)
{
    pixels p;
    for (auto [x, y] : points)
        p.push_back({x, y, 15});
    std::sort(p.begin(), p.end(), [](const pixel &a, const pixel &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return p;
}

// Both ends are included, and running left to right already gives the order of litpixels(), so
// nothing needs sorting.
pixels row(int y, int from, int to)
{
    pixels p;
    for (int x = from; x <= to; ++x)
        p.push_back({x, y, 15});
    return p;
}

pixels column(int x, int from, int to)
{
    pixels p;
    for (int y = from; y <= to; ++y)
        p.push_back({x, y, 15});
    return p;
}

// --- pages and modes ------------------------------------------------------------

TEST_F(graphicskit, DrawsOnTheActivePageAndShowsTheVisualOne)
{
    setactivepage(1);
    putpixel(3, 3, 4);
    EXPECT_TRUE(litpixels().empty()) << "page 0 is shown";
    setvisualpage(1);
    EXPECT_EQ(litpixels(), (pixels{{3, 3, 4}}));

    setactivepage(2);    // refused: still drawing on page 1
    setactivepage(-1);
    // Had either refused call moved drawing to another page, this pixel would be missing from the
    // page on show.
    putpixel(4, 4, 5);
    EXPECT_EQ(litpixels(), (pixels{{3, 3, 4}, {4, 4, 5}}));
    setvisualpage(7);    // refused: page 1 still shown
    EXPECT_EQ(litpixels().size(), 2u);
}

TEST_F(graphicskit, CleardeviceClearsOnlyTheActivePage)
{
    putpixel(1, 1, 9);
    setactivepage(1);
    putpixel(2, 2, 9);
    cleardevice();
    EXPECT_EQ(litpixels(), (pixels{{1, 1, 9}}));
    setvisualpage(1);
    EXPECT_TRUE(litpixels().empty());
}

// Whatever was drawn, wherever in its row, is gone after cleardevice: the
// kit clears only where the page was drawn on.
TEST_F(graphicskit, CleardeviceLeavesNothingOfWhatWasDrawn)
{
    // Lambdas that capture nothing convert to plain function pointers; that is why the block they
    // use below is static.
    struct drawing {
        const char *what;
        void (*draw)();
    };
    // The header holds width and height less one, low byte first: 4 and 1 mean 5 x 2 pixels. Two
    // pixels go in a byte, the left one in the high half, so a row of five takes three bytes and
    // ends in a zero nibble: 0x12, 0x34, 0x50 are colours 1, 2, 3, 4, 5.
    static const uint8_t block[4 + 3 * 2] = {4, 0, 1, 0, 0x12, 0x34, 0x50, 0x67, 0x89, 0xA0};
    const drawing cases[] = {
        {"a row's two ends", [] { putpixel(0, 7, 9), putpixel(639, 7, 9); }},
        {"either side of blocks' edges", [] { putpixel(39, 8, 3), putpixel(40, 8, 3), putpixel(79, 9, 3), putpixel(600, 9, 3); }},
        {"a line across", [] { line(0, 100, 639, 101); }},
        {"a steep line", [] { line(321, 0, 318, 349); }},
        {"a circle", [] { circle(320, 175, 100); }},
        {"an image at the right edge", [] { putimage(637, 200, block, COPY_PUT); }},
        {"an image by exclusive-or", [] { putimage(118, 200, block, XOR_PUT); }},
        {"text", [] { outtextxy(5, 300, "Betelgeuse  S:1000"); }},
        {"text over the left edge", [] { outtextxy(-7, 20, "Sol"); }},
    };
    for (const drawing &d : cases) {
        SCOPED_TRACE(d.what);
        setcolor(14);
        d.draw();
        // A drawing that lit nothing would pass the check after cleardevice without testing it.
        ASSERT_FALSE(litpixels().empty());
        cleardevice();
        EXPECT_TRUE(litpixels().empty()) << litpixels().size() << " pixels left";
    }
}

TEST_F(graphicskit, InitgraphStartsOnClearedPagesShowingPageZero)
{
    // State that initgraph has to undo: the other page active and shown, with a pixel lit on it.
    setactivepage(1);
    setvisualpage(1);
    putpixel(2, 2, 9);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    EXPECT_TRUE(pc::graphicsmode());
    EXPECT_TRUE(litpixels().empty());
    putpixel(0, 0, 15);   // on page 0, which is shown
    EXPECT_EQ(at(0, 0), 15);
    setvisualpage(1);
    EXPECT_TRUE(litpixels().empty());
}

TEST_F(graphicskit, InitgraphRefusesWhatTheEgaCannotDo)
{
    // Text mode first, so that graphicsmode() being false afterwards means the refused call did
    // not switch it on.
    restorecrtmode();
    for (auto [d, m] : {std::pair{9, 2}, {EGA, 0}, {1, EGAHI}}) {
        int driver = d, mode = m;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(driver, -10) << d << "/" << m;
        EXPECT_FALSE(pc::graphicsmode());
    }
}

TEST_F(graphicskit, TextModeAndBackKeepThePagesButClearTheActiveOne)
{
    setactivepage(1);
    putpixel(5, 5, 3);
    setactivepage(0);
    putpixel(6, 6, 3);
    restorecrtmode();
    EXPECT_FALSE(pc::graphicsmode());
    // litpixels() and at() read through this pointer without a check, so neither may be called
    // until graphics mode is back.
    EXPECT_EQ(pc::visiblepage(), nullptr);

    setgraphmode(2);   // not a mode of this EGA
    EXPECT_FALSE(pc::graphicsmode());
    setgraphmode(EGAHI);
    ASSERT_TRUE(pc::graphicsmode());
    EXPECT_TRUE(litpixels().empty()) << "the active page 0 is cleared";
    setvisualpage(1);
    EXPECT_EQ(litpixels(), (pixels{{5, 5, 3}}));
}

TEST_F(graphicskit, ColoursKeepTheirLowFourBits)
{
    // 0x1C is 28, and its low four bits are 12; 0x35 below keeps 5 in the same way.
    setcolor(0x1C);
    line(0, 0, 0, 0);
    putpixel(1, 0, 0x35);
    EXPECT_EQ(litpixels(), (pixels{{0, 0, 12}, {1, 0, 5}}));
}

// --- lines ----------------------------------------------------------------------------

struct linecase {
    int x1, y1, x2, y2;
    pixels expected;
};

class lineclip : public graphicskit, public testing::WithParamInterface<linecase> {};

TEST_P(lineclip, DrawsOnlyThePartOnThePage)
{
    const linecase &c = GetParam();
    line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(litpixels(), c.expected);
}

// In the corner case every step takes one from x and adds one to y, so x + y stays 642 and the
// first point on the page is (639, 3).
INSTANTIATE_TEST_SUITE_P(edges, lineclip,
                         testing::Values(linecase{-10, 5, 10, 5, row(5, 0, 10)},              // left
                                         linecase{630, 100, 700, 100, row(100, 630, 639)},    // right
                                         linecase{5, -20, 5, 3, column(5, 0, 3)},              // top
                                         linecase{5, 340, 5, 400, column(5, 340, 349)},        // bottom
                                         linecase{-5, -5, 5, 5, white({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}})},
                                         linecase{645, -3, 634, 8,                             // top right corner
                                                  white({{639, 3}, {638, 4}, {637, 5}, {636, 6}, {635, 7}, {634, 8}})},
                                         linecase{-100000, 175, 100000, 175, row(175, 0, 639)},
                                         linecase{INT_MIN, INT_MIN, INT_MAX, INT_MAX, [] {
                                                      // The ends are 2^32 - 1 apart on both axes, more
                                                      // than an int holds. x equals y all along, so the
                                                      // part on the page runs from (0, 0) to (349, 349),
                                                      // where the bottom edge cuts it off.
                                                      pixels p;
                                                      for (int i = 0; i < 350; ++i)
                                                          p.push_back({i, i, 15});
                                                      return p;
                                                  }()},
                                         linecase{-10, -10, -1, -20, {}},                      // all outside
                                         linecase{640, 0, 900, 349, {}},
                                         linecase{7, 9, 7, 9, white({{7, 9}})}));

// Long slanting lines through the edges: one pixel for every step along the
// longer axis that is on the page, each within half a pixel of the true
// line, and the same pixels whichever end the line is drawn from.
TEST_F(graphicskit, ClippedSlantsStayOnTheirTrueLine)
{
    // Each line runs past both ends of the page along its longer axis. The count of exactly one
    // pixel for a step below relies on that: a line ending inside the page would leave steps
    // unlit.
    const int lines[][4] = {{-300, -40, 900, 390}, {700, 10, -60, 300}, {100, -500, 200, 800},
                            {600, 1000, 500, -1000}, {-5000, 100, 5000, 110}, {320, -30000, 321, 30000}};
    for (const auto &l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " - " << l[2] << "," << l[3]);
        cleardevice();
        line(l[0], l[1], l[2], l[3]);
        const pixels forward = litpixels();
        cleardevice();
        line(l[2], l[3], l[0], l[1]);
        EXPECT_EQ(litpixels(), forward);

        const bool steep = std::abs(l[3] - l[1]) > std::abs(l[2] - l[0]);
        const double slope = steep ? double(l[2] - l[0]) / (l[3] - l[1]) : double(l[3] - l[1]) / (l[2] - l[0]);
        std::vector<int> seen(steep ? pc::GRAFH : pc::GRAFW);
        for (const pixel &p : forward) {
            const int along = steep ? p.y : p.x, across = steep ? p.x : p.y;
            const double ideal = steep ? l[0] + (along - l[1]) * slope : l[1] + (along - l[0]) * slope;
            // The last line reaches x = 320 + 30000 / 60000 = 320.5 at y = 0, exactly between two
            // pixels, so half a pixel must be allowed; the 1e-9 absorbs the rounding of doubles.
            EXPECT_LE(std::abs(across - ideal), 0.5 + 1e-9) << p.x << "," << p.y;
            ++seen[along];
        }
        const int limit = steep ? pc::GRAFW : pc::GRAFH;
        for (int along = 0; along < int(seen.size()); ++along) {
            const double ideal = steep ? l[0] + (along - l[1]) * slope : l[1] + (along - l[0]) * slope;
            // An ideal in this range lands on the page whichever way it is rounded: with 350 rows,
            // 348.5 gives 348 or 349. Nearer the edge or beyond it the step may stay dark, but it
            // still may not be lit twice.
            if (ideal >= 0.5 && ideal <= limit - 1.5)   // clearly on the page
                EXPECT_EQ(seen[along], 1) << "at " << along;
            else
                EXPECT_LE(seen[along], 1) << "at " << along;
        }
    }
}

// --- circles ------------------------------------------------------------------------------

TEST_F(graphicskit, CircleIsRoundOnTheMonitor)
{
    circle(320, 175, 40);
    const pixels lit = litpixels();
    // 40 pixels across, 29 up and down: EGA pixels on a 4:3 screen are 0.73
    // times as wide as high.
    int left = 640, right = -1, top = 350, bottom = -1;
    for (const pixel &p : lit) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        // Dividing by the two half-axes, 40 and 29 (40 x 0.73 is 29.2), turns the ellipse into a
        // circle of radius 1.
        const double r = std::hypot((p.x - 320) / 40.0, (p.y - 175) / 29.0);
        EXPECT_NEAR(r, 1.0, 0.03) << p.x << "," << p.y;
        EXPECT_EQ(at(640 - p.x, p.y), 15) << "mirrored left to right";
        EXPECT_EQ(at(p.x, 350 - p.y), 15) << "mirrored top to bottom";
        // An unbroken outline: every pixel has a lit neighbour on each side of it.
        int neighbours = 0;
        // The test of dx and dy leaves out the pixel itself. at() takes its coordinates unchecked,
        // so this needs a circle that keeps clear of the page's edges.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                neighbours += (dx || dy) && at(p.x + dx, p.y + dy);
        EXPECT_GE(neighbours, 2) << p.x << "," << p.y;
    }
    EXPECT_EQ(left, 280);
    EXPECT_EQ(right, 360);
    EXPECT_EQ(top, 146);
    EXPECT_EQ(bottom, 204);
    EXPECT_EQ(at(320, 175), 0);
}

TEST_F(graphicskit, CircleAtTheCornerKeepsItsQuarterOnThePage)
{
    circle(0, 0, 50);
    const pixels lit = litpixels();
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(at(50, 0), 15);
    EXPECT_EQ(at(0, 36), 15);
    for (const pixel &p : lit) {
        EXPECT_LE(p.x, 50);
        EXPECT_LE(p.y, 36);
    }
}

TEST_F(graphicskit, CircleEdgeCases)
{
    circle(10, 10, 0);
    EXPECT_EQ(litpixels(), white({{10, 10}}));
    cleardevice();
    // A radius of 5 here would show on the page, so the empty result below means that the sign was
    // not just dropped.
    circle(10, 10, -5);
    circle(320, 175, 100000);    // the page lies wholly inside it
    circle(-5000, 100, 300);     // wholly outside
    EXPECT_TRUE(litpixels().empty());
}

} // namespace
