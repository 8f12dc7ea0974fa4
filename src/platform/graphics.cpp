// The graphics kit on the machine's EGA: two pages of 640 x 350 pixels, one
// byte per pixel here, with lines, circles, image blocks and the stroked font.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/fonts.h"
#include "platform/pc.h"

namespace {

constexpr int W = pc::GRAFW, H = pc::GRAFH;
constexpr int HEADER = 4;              // width - 1, height - 1
constexpr unsigned TOOLARGE = 0xFFFF;
constexpr long long MAXSIDE = 65536;   // what a 16-bit header word can describe

// On a 4:3 monitor the 640 x 350 pixels are 0.729 times as wide as high.
constexpr double PIXELASPECT = (4.0 / 3.0) / (double(W) / H);

// The stroked font's 32 grid units from top to bottom make 8.5 pixels at the
// normal size, so that at the game's 1.1 the tallest glyph ends on the 9th
// of its line's 10 pixels.
constexpr double PIXELSPERUNIT = 8.5 / (pc::fonts::STROKEBOTTOM - pc::fonts::STROKETOP);

using page = std::array<uint8_t, size_t(W) * H>;

// What initgraph starts with, besides cleared pages.
struct settings {
    int active = 0, visual = 0;
    uint8_t colour = 15;
    int textsize = USER_CHAR_SIZE;
    double userx = 1, usery = 1;
};

struct kit : settings {
    std::array<page, 2> pages{};
    std::array<bool, 2> blank{true, true};   // nothing drawn on the page since it was cleared
};
kit k;

// A page nothing has drawn on since it was last cleared is left as it is:
// the game clears both pages at every start of the graphics.
void clearpage(int p)
{
    if (!k.blank[p])
        k.pages[p].fill(0);
    k.blank[p] = true;
}

void plot(long long x, long long y, uint8_t c)
{
    if (x >= 0 && x < W && y >= 0 && y < H) {
        k.pages[k.active][size_t(y) * W + size_t(x)] = c;
        k.blank[k.active] = false;
    }
}

// n * num / den to the nearest whole number, halves upwards, exactly: n and
// |num| are below 2^32 and den is positive, so n * |num| fits 64 bits.
long long scaled(long long n, long long num, long long den)
{
    const unsigned long long p = (unsigned long long)n * (unsigned long long)std::llabs(num);
    const long long q = (long long)(p / (unsigned long long)den), r = (long long)(p % (unsigned long long)den);
    return num >= 0 ? q + (2 * r >= den) : -(q + (2 * r > den));
}

// Only the stretch of the longer axis that lies on the page is walked, so a
// line far out costs no more than one across the screen.  It is walked from
// the end with the smaller coordinate, so a line and its reverse light the
// same pixels.
void drawline(long long x1, long long y1, long long x2, long long y2, uint8_t c)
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
            steep ? plot(b, a, c) : plot(a, b, c);
    }
}

// The outline is found once per column and once per row of the page it
// crosses, which leaves no gaps on steep or flat stretches and costs no more
// for a huge circle than for one the size of the screen.  Both radii are
// at least 1.
void drawellipse(long long cx, long long cy, long long rx, long long ry, uint8_t c)
{
    for (long long x = std::max(cx - rx, 0LL), last = std::min(cx + rx, W - 1LL); x <= last; ++x) {
        const double u = double(x - cx) / double(rx);
        const long long dy = std::llround(double(ry) * std::sqrt(std::max(0.0, 1 - u * u)));
        plot(x, cy - dy, c);
        plot(x, cy + dy, c);
    }
    for (long long y = std::max(cy - ry, 0LL), last = std::min(cy + ry, H - 1LL); y <= last; ++y) {
        const double v = double(y - cy) / double(ry);
        const long long dx = std::llround(double(rx) * std::sqrt(std::max(0.0, 1 - v * v)));
        plot(cx - dx, y, c);
        plot(cx + dx, y, c);
    }
}

struct rect {
    long long left, top, width, height;
};

rect normalised(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return {left, top, (long long)right - left + 1, (long long)bottom - top + 1};
}

long long rowbytes(long long width) { return (width + 1) / 2; }

long long blockbytes(long long width, long long height) { return HEADER + height * rowbytes(width); }

unsigned sizeof_(const rect &r)
{
    if (r.width > MAXSIDE || r.height > MAXSIDE)
        return TOOLARGE;
    const long long n = blockbytes(r.width, r.height);
    return n >= TOOLARGE ? TOOLARGE : unsigned(n);
}

uint8_t nibble(const uint8_t *row, long long x) { return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4; }

} // namespace

void initgraph(int *driver, int *mode, const char *)
{
    pc::service();
    if (!driver || !mode)
        return;
    if (*driver != EGA || *mode != EGAHI) {
        *driver = -10;
        return;
    }
    static_cast<settings &>(k) = settings{};
    clearpage(0);
    clearpage(1);
    pc::setgraphicsmode(true);
}

void setgraphmode(int mode)
{
    pc::service();
    if (mode != EGAHI)
        return;
    clearpage(k.active);
    pc::setgraphicsmode(true);
}

void restorecrtmode()
{
    pc::service();
    pc::setgraphicsmode(false);
}

void setactivepage(int p)
{
    pc::service();
    if (p == 0 || p == 1)
        k.active = p;
}

void setvisualpage(int p)
{
    pc::service();
    if (p == 0 || p == 1)
        k.visual = p;
}

void cleardevice()
{
    pc::service();
    clearpage(k.active);
}

void setcolor(int color)
{
    pc::service();
    k.colour = uint8_t(color & 0x0F);
}

void putpixel(int x, int y, int color)
{
    pc::service();
    plot(x, y, uint8_t(color & 0x0F));
}

void line(int x1, int y1, int x2, int y2)
{
    pc::service();
    drawline(x1, y1, x2, y2, k.colour);
}

void circle(int x, int y, int radius)
{
    pc::service();
    if (radius == 0)
        plot(x, y, k.colour);
    else if (radius > 0)
        drawellipse(x, y, radius, std::llround(radius * PIXELASPECT), k.colour);
}

unsigned imagesize(int left, int top, int right, int bottom)
{
    pc::service();
    return sizeof_(normalised(left, top, right, bottom));
}

void getimage(int left, int top, int right, int bottom, void *block)
{
    pc::service();
    const rect r = normalised(left, top, right, bottom);
    if (!block || sizeof_(r) == TOOLARGE)
        return;
    auto *out = static_cast<uint8_t *>(block);
    out[0] = uint8_t(r.width - 1);
    out[1] = uint8_t((r.width - 1) >> 8);
    out[2] = uint8_t(r.height - 1);
    out[3] = uint8_t((r.height - 1) >> 8);
    const page &pg = k.pages[k.active];
    for (long long y = 0; y < r.height; ++y) {
        uint8_t *row = out + HEADER + y * rowbytes(r.width);
        std::fill_n(row, rowbytes(r.width), 0);
        const long long py = r.top + y;
        if (py < 0 || py >= H)
            continue;
        for (long long x = std::max(0LL, -r.left), last = std::min(r.width, W - r.left); x < last; ++x) {
            const uint8_t c = pg[size_t(py) * W + size_t(r.left + x)];
            row[x / 2] |= x % 2 ? c : uint8_t(c << 4);
        }
    }
}

void putimage(int left, int top, const void *block, int op)
{
    pc::service();
    if (!block || (op != COPY_PUT && op != XOR_PUT))
        return;
    const auto *in = static_cast<const uint8_t *>(block);
    const long long width = (in[0] | in[1] << 8) + 1, height = (in[2] | in[3] << 8) + 1;
    page &pg = k.pages[k.active];
    k.blank[k.active] = false;
    for (long long y = std::max(0LL, -(long long)top), lasty = std::min(height, H - (long long)top); y < lasty; ++y) {
        const uint8_t *row = in + HEADER + y * rowbytes(width);
        uint8_t *to = pg.data() + size_t(top + y) * W;
        for (long long x = std::max(0LL, -(long long)left), lastx = std::min(width, W - (long long)left); x < lastx;
             ++x) {
            const uint8_t c = nibble(row, x);
            to[left + x] = op == XOR_PUT ? to[left + x] ^ c : c;
        }
    }
}

bool imageblocksize(const void *block, unsigned bytes, uint16_t &xsize, uint16_t &ysize)
{
    pc::service();
    if (!block || bytes < HEADER)
        return false;
    const auto *in = static_cast<const uint8_t *>(block);
    xsize = uint16_t(in[0] | in[1] << 8);
    ysize = uint16_t(in[2] | in[3] << 8);
    return blockbytes(xsize + 1LL, ysize + 1LL) <= bytes;
}

void settextstyle(int font, int direction, int size)
{
    pc::service();
    if (font == SMALL_FONT && direction == HORIZ_DIR && size >= 0 && size <= 10)
        k.textsize = size;
}

void setusercharsize(int multx, int divx, int multy, int divy)
{
    pc::service();
    if (divx < 1 || divy < 1 || multx < 0 || multy < 0)
        return;
    k.userx = double(multx) / divx;
    k.usery = double(multy) / divy;
}

// Each glyph starts at the pen's exact position, so rounding does not pile
// up along a line of text; its strokes are clipped like any line.
void outtextxy(int x, int y, const char *text)
{
    namespace f = pc::fonts;
    pc::service();
    if (!text)
        return;
    const double sx = (k.textsize == USER_CHAR_SIZE ? k.userx : k.textsize / 4.0) * PIXELSPERUNIT;
    const double sy = (k.textsize == USER_CHAR_SIZE ? k.usery : k.textsize / 4.0) * PIXELSPERUNIT;
    double pen = x;
    for (const char *ch = text; *ch; ++ch) {
        const int code = uint8_t(*ch);
        if (code < f::STROKEFIRST || code > f::STROKELAST)
            continue;
        const f::strokeglyph &g = f::strokeglyphs[code - f::STROKEFIRST];
        bool down = false;
        long long px = 0, py = 0;
        for (unsigned i = g.first; i < unsigned(g.first + g.count); ++i) {
            const int8_t *p = f::strokepoints[i];
            if (p[0] == f::PENUP) {
                down = false;
                continue;
            }
            const long long qx = std::llround(pen + (p[0] - g.left) * sx);
            const long long qy = y + std::llround((p[1] - f::STROKETOP) * sy);
            if (down)
                drawline(px, py, qx, qy, k.colour);
            px = qx;
            py = qy;
            down = true;
        }
        pen += (g.right - g.left) * sx;
    }
}

namespace pc {

const uint8_t *visiblepage() { return graphicsmode() ? k.pages[k.visual].data() : nullptr; }

} // namespace pc
