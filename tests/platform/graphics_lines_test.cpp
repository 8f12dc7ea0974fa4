// Lines walked step by step light exactly the pixels of the plain formula:
// for each step along the longer axis, the other coordinate is the exact
// fraction rounded to the nearest whole number, halves upwards.  And a
// cleared page is black everywhere, whatever was drawn on it and where.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "graphics_page.h"
#include "platform/pc/screen.h"

namespace {

constexpr int W = pc::GRAFW, H = pc::GRAFH;
using page = std::array<uint8_t, size_t(W) * H>;

// n * num / den to the nearest whole number, halves upwards, by one division
// for each pixel: what every line must match.
long long scaled(long long n, long long num, long long den)
{
    const unsigned long long p = (unsigned long long)n * (unsigned long long)std::llabs(num);
    const long long q = (long long)(p / (unsigned long long)den), r = (long long)(p % (unsigned long long)den);
    return num >= 0 ? q + (2 * r >= den) : -(q + (2 * r > den));
}

void plainline(page &pg, long long x1, long long y1, long long x2, long long y2, uint8_t c)
{
    const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
    if (steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long dx = x2 - x1, dy = y2 - y1;
    const long long along = steep ? H : W, across = steep ? W : H;
    for (long long a = std::max(x1, 0LL), last = std::min(x2, along - 1); a <= last; ++a) {
        const long long b = dx == 0 ? y1 : y1 + scaled(a - x1, dy, dx);
        if (b >= 0 && b < across)
            pg[size_t(steep ? a * W + b : b * W + a)] = c;
    }
}

struct endpoints {
    int x1, y1, x2, y2;
};

std::string said(const endpoints &l)
{
    return "line (" + std::to_string(l.x1) + ", " + std::to_string(l.y1) + ") to (" + std::to_string(l.x2) + ", " +
           std::to_string(l.y2) + ")";
}

struct lines : graphicskit {
    // The shown page against the plain formula's, within the rectangle.
    static ::testing::AssertionResult same(const page &want, int left, int top, int right, int bottom)
    {
        const uint8_t *got = pc::visiblepage();
        const int from = std::max(left, 0), to = std::min(right, W - 1);
        for (int y = std::max(top, 0); y <= std::min(bottom, H - 1); ++y) {
            if (std::memcmp(got + y * W + from, &want[size_t(y) * W + from], size_t(to - from + 1)) == 0)
                continue;
            for (int x = from; x <= to; ++x)
                if (got[y * W + x] != want[size_t(y) * W + x])
                    return ::testing::AssertionFailure()
                           << "at (" << x << ", " << y << ") " << int(got[y * W + x]) << ", not "
                           << int(want[size_t(y) * W + x]);
        }
        return ::testing::AssertionSuccess();
    }
    // Every line with both ends in the square from (left, top), side long:
    // the page and the formula agree within it, and the page is black again
    // after each clearing.
    static void everylinein(int left, int top, int side)
    {
        page want{};
        for (int x1 = left; x1 < left + side; ++x1)
            for (int y1 = top; y1 < top + side; ++y1)
                for (int x2 = left; x2 < left + side; ++x2)
                    for (int y2 = top; y2 < top + side; ++y2) {
                        const endpoints l{x1, y1, x2, y2};
                        cleardevice();
                        line(x1, y1, x2, y2);
                        plainline(want, x1, y1, x2, y2, 15);
                        ASSERT_TRUE(same(want, left, top, left + side - 1, top + side - 1)) << said(l);
                        plainline(want, x1, y1, x2, y2, 0);
                    }
        cleardevice();
        ASSERT_TRUE(same(want, 0, 0, W - 1, H - 1)) << "the last clearing";
    }
};

TEST_F(lines, EveryShortLineInTheMiddleAndAtEachCorner)
{
    const int side = 16;
    const std::pair<int, int> squares[] = {
        {300, 170}, {-side / 2, -side / 2}, {W - side / 2, -side / 2}, {-side / 2, H - side / 2}, {W - side / 2, H - side / 2}};
    for (const auto &[left, top] : squares) {
        SCOPED_TRACE("square at " + std::to_string(left) + ", " + std::to_string(top));
        everylinein(left, top, side);
    }
}

TEST_F(lines, EveryDirectionOutToFortyPixels)
{
    page want{};
    const int cx = 320, cy = 175, reach = 40;
    for (int dx = -reach; dx <= reach; ++dx)
        for (int dy = -reach; dy <= reach; ++dy) {
            const endpoints l{cx, cy, cx + dx, cy + dy};
            cleardevice();
            line(l.x1, l.y1, l.x2, l.y2);
            plainline(want, l.x1, l.y1, l.x2, l.y2, 15);
            ASSERT_TRUE(same(want, cx - reach, cy - reach, cx + reach, cy + reach)) << said(l);
            plainline(want, l.x1, l.y1, l.x2, l.y2, 0);
        }
}

// Ends anywhere an int reaches, near the page and far out, in every colour;
// each page checked whole against a fresh one of the formula's.
TEST_F(lines, RandomLinesNearAndFarMatchTheFormula)
{
    std::mt19937_64 random(20240101);
    const auto near = [&] { return int(std::uniform_int_distribution<int>(-700, 1400)(random)); };
    const auto far = [&] { return int(std::uniform_int_distribution<long long>(INT_MIN, INT_MAX)(random)); };
    const auto coordinate = [&](int kind) { return kind == 0 ? near() : kind == 1 ? far() : near() * 4096 + near(); };
    for (int i = 0; i < 20000; ++i) {
        const int kind1 = int(random() % 3), kind2 = int(random() % 3);
        const endpoints l{coordinate(kind1), coordinate(kind1), coordinate(kind2), coordinate(kind2)};
        const uint8_t colour = uint8_t(1 + random() % 15);
        page want{};
        plainline(want, l.x1, l.y1, l.x2, l.y2, colour);
        cleardevice();
        setcolor(colour);
        line(l.x1, l.y1, l.x2, l.y2);
        ASSERT_TRUE(same(want, 0, 0, W - 1, H - 1)) << said(l);
    }
}

// Whatever was drawn, by any of the kit's means and wherever, the clearing
// leaves the page black; and the other page is left as it was.
TEST_F(lines, ClearingBlackensAllThatWasDrawn)
{
    std::mt19937 random(7);
    const auto anywhere = [&] { return int(std::uniform_int_distribution<int>(-100, 740)(random)); };
    std::vector<uint8_t> block(imagesize(0, 0, 30, 20));
    setcolor(12);
    for (int x = 0; x <= 30; ++x)
        line(x, 0, 30 - x, 20);
    getimage(0, 0, 30, 20, block.data());
    cleardevice();
    for (int round = 0; round < 200; ++round) {
        const int p = round % 2;
        setactivepage(p);
        setvisualpage(p);
        for (int n = int(random() % 12); n > 0; --n) {
            setcolor(int(1 + random() % 15));
            switch (random() % 6) {
            case 0: putpixel(anywhere(), anywhere(), int(1 + random() % 15)); break;
            case 1: line(anywhere(), anywhere(), anywhere(), anywhere()); break;
            case 2: circle(anywhere(), anywhere(), int(random() % 400)); break;
            case 3: putimage(anywhere(), anywhere(), block.data(), COPY_PUT); break;
            case 4: putimage(anywhere(), anywhere(), block.data(), XOR_PUT); break;
            case 5: outtextxy(anywhere(), anywhere(), "Sirius 7 S:1000"); break;
            }
        }
        const std::vector<pixel> other = (setvisualpage(1 - p), litpixels());
        setvisualpage(p);
        if (round % 3 == 0) {
            setgraphmode(EGAHI);   // clears the active page too
        } else {
            cleardevice();
        }
        ASSERT_TRUE(litpixels().empty()) << "round " << round;
        setvisualpage(1 - p);
        ASSERT_EQ(litpixels(), other) << "round " << round;
    }
}

} // namespace
