// The graphics kit on the machine's EGA: two pages of 640 x 350 pixels, one
// byte per pixel here, with lines, circles, image blocks and the stroked font.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/pc/fonts.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"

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

// Where a page has been drawn on since it was last cleared: a span of
// columns per row, empty when the row is black, and within it a bit for
// each block of the row drawn on.  The faces compare and copy only those
// blocks.
struct drawnblocks {
    std::array<int16_t, H> left, right;
    std::array<uint16_t, H> rows;
    drawnblocks() { reset(); }
    void reset()
    {
        left.fill(W);
        right.fill(-1);
        rows.fill(0);
    }
    void mark(int y, int from, int to)
    {
        left[y] = int16_t(std::min<int>(left[y], from));
        right[y] = int16_t(std::max<int>(right[y], to));
        rows[size_t(y)] |= uint16_t((2u << (to / pc::BLOCKW)) - (1u << (from / pc::BLOCKW)));
    }
};
static_assert(W / pc::BLOCKW <= 16 && W % pc::BLOCKW == 0);

struct kit : settings {
    std::array<page, 2> pages{};
    std::array<drawnblocks, 2> drawn;
};
kit k;
std::array<uint64_t, 2> changes{};   // writes to each page, for the faces

// Something is drawn on the active page.
void touched() { ++changes[k.active]; }

// Clearing touches only what was drawn: a frame's page is mostly black.
void clearpage(int p)
{
    ++changes[p];
    drawnblocks &d = k.drawn[p];
    for (int y = 0; y < H; ++y)
        if (d.left[y] <= d.right[y])
            std::fill(k.pages[p].begin() + y * W + d.left[y], k.pages[p].begin() + y * W + d.right[y] + 1, 0);
    d.reset();
}

void plot(long long x, long long y, uint8_t c)
{
    if (x >= 0 && x < W && y >= 0 && y < H) {
        k.pages[k.active][size_t(y) * W + size_t(x)] = c;
        k.drawn[k.active].mark(int(y), int(x), int(x));
    }
}

// Walks a line from (x1, y1) to (x2, y2), lighting for each step a along the
// longer axis the pixel b = y1 + (a - x1) * dy / dx rounded to the nearest
// whole number, halves upwards.  Only the steps from lo to hi are taken, so
// a line far out costs no more than one across the screen.  It is walked
// from the end with the smaller coordinate, so a line and its reverse light
// the same pixels.  The rounding is kept as a numerator over 2 dx that moves
// by 2 dy a step: one division a line, none a pixel.
template <class lightfn>
void walkline(long long x1, long long y1, long long x2, long long y2, long long lo, long long hi, bool steep,
              lightfn light)
{
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long dx = x2 - x1, dy = y2 - y1, first = std::max(x1, lo), last = std::min(x2, hi);
    if (first > last)
        return;
    if (dx == 0) {
        steep ? light(y1, first) : light(first, y1);
        return;
    }
    // b - y1 = floor((2 (a - x1) dy + dx) / (2 dx)) = q + r / (2 dx), found
    // from (a - x1) |dy| = Q dx + R, which fits 64 bits: both are below 2^32.
    const long long den = 2 * dx;
    const unsigned long long p = (unsigned long long)(first - x1) * (unsigned long long)std::llabs(dy);
    const long long Q = (long long)(p / (unsigned long long)dx), R = (long long)(p % (unsigned long long)dx);
    long long q, r;
    if (dy >= 0)
        2 * R < dx ? (q = Q, r = 2 * R + dx) : (q = Q + 1, r = 2 * R - dx);
    else
        2 * R <= dx ? (q = -Q, r = dx - 2 * R) : (q = -Q - 1, r = 3 * dx - 2 * R);
    long long b = y1 + q;
    for (long long a = first;; ++a) {
        steep ? light(b, a) : light(a, b);
        if (a == last)
            break;
        r += 2 * dy;   // |2 dy| <= 2 dx: the pixel moves by one at most
        if (r >= den)
            r -= den, ++b;
        else if (r < 0)
            r += den, --b;
    }
}

void drawline(long long x1, long long y1, long long x2, long long y2, uint8_t c)
{
    const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
    const auto light = [c](long long x, long long y) { plot(x, y, c); };
    if (steep)
        walkline(y1, x1, y2, x2, 0, H - 1, true, light);
    else
        walkline(x1, y1, x2, y2, 0, W - 1, false, light);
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

// Pixels from to last - 1 of a block's row onto the page from out on (where
// pixel from goes), set or combined by exclusive-or, a byte of the block at
// a time where both its pixels are wanted.  A byte of black leaves an
// exclusive-or alone, and most of an icon is black.
template <bool exclusive>
void putrow(const uint8_t *row, long long from, long long last, uint8_t *out)
{
    const auto put = [&](long long x, uint8_t c) { exclusive ? out[x - from] ^= c : out[x - from] = c; };
    long long x = from;
    if (x < last && x % 2)
        put(x, nibble(row, x)), ++x;
    for (; x + 1 < last; x += 2) {
        const uint8_t two = row[x / 2];
        if (exclusive && !two)
            continue;
        put(x, uint8_t(two >> 4));
        put(x + 1, uint8_t(two & 0x0F));
    }
    if (x < last)
        put(x, nibble(row, x));
}

// The strokes of a string with its pen starting at x and its top at y, each
// handed to segment as its two ends in pixels.  Each glyph starts at the
// pen's exact position, so rounding does not pile up along a line of text.
// Each glyph point's x before its rounding goes to sum, and each pen
// position as well, marked as not rounded.
template <class segmentfn, class sumfn>
void strokes(double x, long long y, double sx, double sy, const char *text, segmentfn segment, sumfn sum)
{
    namespace f = pc::fonts;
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
            const double ux = pen + (p[0] - g.left) * sx;
            sum(ux, true);
            const long long qx = std::llround(ux);
            const long long qy = y + std::llround((p[1] - f::STROKETOP) * sy);
            if (down)
                segment(px, py, qx, qy);
            px = qx;
            py = qy;
            down = true;
        }
        pen += (g.right - g.left) * sx;
        sum(pen, false);
    }
}

// The game draws the same strings frame after frame (star names, the status
// line), so each string is stroked once per size into a mask of its lit
// pixels and copied from then on.  Strokes are whole pixels, so a string
// moved by whole pixels lights the same pixels moved: the mask holds for any
// position, except that the pen's x is a sum of fractions and a glyph point
// that falls within rounding error of a half rounds one way or the other
// depending on where the string starts.  Such a string is kept once per x.
namespace textcache {

constexpr long long ANYX = LLONG_MIN;

struct key {
    uint64_t sx, sy;
    long long x;   // ANYX: the mask for every x it fits
    std::string text;
    bool operator==(const key &) const = default;
};

struct keyhash {
    size_t operator()(const key &k) const
    {
        return std::hash<std::string>{}(k.text) ^ std::hash<uint64_t>{}(k.sx * 31 + k.sy) ^ std::hash<long long>{}(k.x);
    }
};

// The lit pixels of a string drawn at (0, 0): a box of rows, each lit
// pixel 0xFF, and each row's first and last lit column (first > last when
// none is lit).
struct shape {
    long long left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> mask;
    std::vector<int32_t> firstlit, lastlit;
    // How near a half the unrounded x of any glyph point came, the largest
    // pen or point x and how many sums lead to one: what bounds the pen's
    // rounding error wherever the string starts.
    double margin = 0, reach = 0, sums = 0;
    bool everywhere = false;   // the mask fits every x that fits()

    bool fits(long long x) const
    {
        const double error = sums * 0x1p-52;
        return everywhere && margin > 2 * error * (2 * reach + double(std::llabs(x)));
    }
    size_t bytes() const { return mask.size() + 8 * firstlit.size() + sizeof(shape) + 64; }
};

constexpr size_t MAXSHAPES = 1024, MAXBYTES = size_t(2) << 20;

struct cache {
    std::unordered_map<key, shape, keyhash> shapes;
    size_t bytes = 0;
    key probe;   // reused so that a look-up makes no copy of the string
    bool on = true;
};
cache c;

// The string's mask with its pen starting at x (ANYX: at 0, and whether it
// fits elsewhere).
shape make(const char *text, long long x, double sx, double sy)
{
    struct segment {
        long long x1, y1, x2, y2;
    };
    std::vector<segment> segments;
    shape s;
    s.margin = HUGE_VAL;
    const double pen = x == ANYX ? 0 : double(x);
    strokes(
        pen, 0, sx, sy, text, [&](long long x1, long long y1, long long x2, long long y2) {
            segments.push_back({x1, y1, x2, y2});
        },
        [&](double u, bool rounded) {
            if (rounded)
                s.margin = std::min(s.margin, std::fabs(u - std::floor(u) - 0.5));
            s.reach = std::max(s.reach, std::fabs(u));
        });
    s.sums = double(std::strlen(text)) + 2;
    s.everywhere = x == ANYX;
    if (segments.empty()) {
        s.margin = HUGE_VAL;   // nothing to light anywhere
        return s;
    }
    if (s.everywhere && !s.fits(0)) {
        s.everywhere = false;   // kept per x instead: no mask here
        return s;
    }
    long long left = LLONG_MAX, right = LLONG_MIN, top = LLONG_MAX, bottom = LLONG_MIN;
    for (const segment &g : segments) {
        left = std::min({left, g.x1, g.x2});
        right = std::max({right, g.x1, g.x2});
        top = std::min({top, g.y1, g.y2});
        bottom = std::max({bottom, g.y1, g.y2});
    }
    const long long origin = x == ANYX ? 0 : x;
    s.left = left - origin, s.top = top, s.width = right - left + 1, s.height = bottom - top + 1;
    s.mask.assign(size_t(s.width * s.height), 0);
    s.firstlit.assign(size_t(s.height), INT32_MAX);
    s.lastlit.assign(size_t(s.height), -1);
    const auto light = [&](long long px, long long py) {
        const long long col = px - left, row = py - top;
        s.mask[size_t(row * s.width + col)] = 0xFF;
        s.firstlit[size_t(row)] = std::min(s.firstlit[size_t(row)], int32_t(col));
        s.lastlit[size_t(row)] = std::max(s.lastlit[size_t(row)], int32_t(col));
    };
    for (const segment &g : segments) {
        if (std::llabs(g.y2 - g.y1) > std::llabs(g.x2 - g.x1))
            walkline(g.y1, g.x1, g.y2, g.x2, top, bottom, true, light);
        else
            walkline(g.x1, g.y1, g.x2, g.y2, left, right, false, light);
    }
    return s;
}

const shape &find(const char *text, long long x, double sx, double sy)
{
    c.probe.sx = std::bit_cast<uint64_t>(sx);
    c.probe.sy = std::bit_cast<uint64_t>(sy);
    c.probe.x = x;
    c.probe.text.assign(text);
    if (auto it = c.shapes.find(c.probe); it != c.shapes.end())
        return it->second;
    shape s = make(text, x, sx, sy);
    if (c.shapes.size() >= MAXSHAPES || c.bytes + s.bytes() > MAXBYTES) {
        c.shapes.clear();
        c.bytes = 0;
    }
    c.bytes += s.bytes();
    return c.shapes.emplace(c.probe, std::move(s)).first->second;
}

// The string's lit pixels in colour at (x, y), clipped to the page.
void copy(const shape &s, long long x, long long y, uint8_t colour)
{
    const long long x0 = x + s.left, y0 = y + s.top;
    page &pg = k.pages[k.active];
    for (long long row = std::max(0LL, -y0), rows = std::min(s.height, H - y0); row < rows; ++row) {
        const long long from = std::max<long long>(s.firstlit[size_t(row)], -x0);
        const long long to = std::min<long long>(s.lastlit[size_t(row)], W - 1 - x0);
        if (from > to)
            continue;
        // Eight pixels at a time: each keeps its colour where the mask is 0.
        const uint8_t *m = s.mask.data() + row * s.width + from;
        uint8_t *out = pg.data() + (y0 + row) * W + (x0 + from);
        const long long n = to - from + 1;
        long long i = 0;
        for (const uint64_t fill = colour * 0x0101010101010101ULL; i + 8 <= n; i += 8) {
            uint64_t lit, was;
            std::memcpy(&lit, m + i, 8);
            std::memcpy(&was, out + i, 8);
            was = (was & ~lit) | (fill & lit);
            std::memcpy(out + i, &was, 8);
        }
        for (; i < n; ++i)
            out[i] = uint8_t((out[i] & ~m[i]) | (colour & m[i]));
        k.drawn[k.active].mark(int(y0 + row), int(x0 + from), int(x0 + to));
    }
}

} // namespace textcache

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
    pc::flipped();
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
    touched();
    plot(x, y, uint8_t(color & 0x0F));
}

void line(int x1, int y1, int x2, int y2)
{
    pc::service();
    touched();
    drawline(x1, y1, x2, y2, k.colour);
}

void circle(int x, int y, int radius)
{
    pc::service();
    touched();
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
    touched();
    if (!block || (op != COPY_PUT && op != XOR_PUT))
        return;
    const auto *in = static_cast<const uint8_t *>(block);
    const long long width = (in[0] | in[1] << 8) + 1, height = (in[2] | in[3] << 8) + 1;
    page &pg = k.pages[k.active];
    const long long firstx = std::max(0LL, -(long long)left), lastx = std::min(width, W - (long long)left);
    for (long long y = std::max(0LL, -(long long)top), lasty = std::min(height, H - (long long)top);
         y < lasty && firstx < lastx; ++y) {
        const uint8_t *row = in + HEADER + y * rowbytes(width);
        uint8_t *to = pg.data() + size_t(top + y) * W;
        if (op == XOR_PUT)
            putrow<true>(row, firstx, lastx, to + left + firstx);
        else
            putrow<false>(row, firstx, lastx, to + left + firstx);
        k.drawn[k.active].mark(int(top + y), int(left + firstx), int(left + lastx - 1));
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

// Strokes are clipped like any line.
void outtextxy(int x, int y, const char *text)
{
    pc::service();
    touched();
    if (!text)
        return;
    const double sx = (k.textsize == USER_CHAR_SIZE ? k.userx : k.textsize / 4.0) * PIXELSPERUNIT;
    const double sy = (k.textsize == USER_CHAR_SIZE ? k.usery : k.textsize / 4.0) * PIXELSPERUNIT;
    if (!textcache::c.on) {
        strokes(
            x, y, sx, sy, text,
            [](long long x1, long long y1, long long x2, long long y2) { drawline(x1, y1, x2, y2, k.colour); },
            [](double, bool) {});
        return;
    }
    const textcache::shape *s = &textcache::find(text, textcache::ANYX, sx, sy);
    if (!s->fits(x))
        s = &textcache::find(text, x, sx, sy);
    textcache::copy(*s, x, y, k.colour);
}

namespace pc {

const uint8_t *visiblepage() { return graphicsmode() ? k.pages[k.visual].data() : nullptr; }

void copytext(bool on) { textcache::c.on = on; }

int visualpage() { return k.visual; }

uint64_t pagechanges(int page) { return changes[size_t(page & 1)]; }

const uint16_t *drawnblocks(int page) { return k.drawn[size_t(page & 1)].rows.data(); }

} // namespace pc
