// The picture of a match: the torus of the galaxy drawn as a square (world
// +y down, as on the star map), each system's star and planets, then each
// ship's track from its vector messages, lighter as time goes on, with a
// triangle at each torpedo launch, a cross at each blast and a ring at each
// death; a scale of seconds below.
#include "tools/vxplot.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/pc/fonts.h"
#include "world/builtin.h"
#include "world/world.h"

namespace vxplot {

namespace {

constexpr int MAP = 800, MARGIN = 20, LEGEND = 90;
constexpr int W = MAP + 2 * MARGIN, H = MAP + 2 * MARGIN + LEGEND;
constexpr double TICKSPERSECOND = 1193180.0 / 65536.0;

struct rgb { uint8_t r, g, b; };
const rgb LOCAL = {60, 200, 255}, REMOTE = {255, 110, 60};

struct canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(W * H * 3, 0);
    void set(int x, int y, rgb c)
    {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        uint8_t *p = &px[(y * W + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    void line(int x0, int y0, int x1, int y1, rgb c)
    {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i)
            set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
    }
    void disc(int cx, int cy, int r, rgb c)
    {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r)
                    set(cx + x, cy + y, c);
    }
    void ring(int cx, int cy, int r, rgb c)
    {
        for (int a = 0; a < 360; a += 2)
            set(cx + int(std::lround(r * std::cos(a * M_PI / 180))), cy + int(std::lround(r * std::sin(a * M_PI / 180))), c);
    }
    // Text in the console font of the text screen, left to right from (x, y).
    void text(int x, int y, const std::string &s, rgb c)
    {
        for (const char ch : s) {
            const pc::fonts::unicodeglyph *end = pc::fonts::consolemap + pc::fonts::consolemapsize;
            const auto *g = std::lower_bound(pc::fonts::consolemap, end, char32_t(uint8_t(ch)),
                                             [](const pc::fonts::unicodeglyph &u, char32_t k) { return u.code < k; });
            if (g != end && g->code == char32_t(uint8_t(ch)))
                for (int row = 0; row < pc::fonts::CONSOLEHEIGHT; ++row)
                    for (int col = 0; col < 8; ++col)
                        if (pc::fonts::consoleglyphs[g->glyph][row] & (0x80 >> col))
                            set(x + col, y + row, c);
            x += 8;
        }
    }
};

int mapx(int16_t x) { return MARGIN + int(uint16_t(x) * int64_t(MAP) / 65536); }
int mapy(int16_t y) { return MARGIN + int(uint16_t(y) * int64_t(MAP) / 65536); }

rgb shade(rgb c, double t) { return {uint8_t(c.r * (0.3 + 0.7 * t)), uint8_t(c.g * (0.3 + 0.7 * t)), uint8_t(c.b * (0.3 + 0.7 * t))}; }

// The bodies of the galaxy: from the image on the line, or from the text of
// the galaxy the programs start with.
struct body { std::string name; int cls; int16_t x, y; };

std::vector<body> bodies(const std::vector<uint8_t> &galaxy)
{
    std::vector<body> out;
    if (galaxy.size() >= SYSTMBYTES) {
        unpacksystm(galaxy.data());
        for (const auto &s : systm) {
            out.push_back({s.star.mass.name, s.star.mass.cls, s.star.mass.x, s.star.mass.y});
            for (const auto &p : s.planet)
                if (p.mass.cls)
                    out.push_back({p.mass.name, p.mass.cls, p.mass.x, p.mass.y});
        }
        return out;
    }
    // Each record: name, id, class, radius, angle, inc, x, y, head and two more.
    std::istringstream in(std::string(reinterpret_cast<const char *>(builtin_universe), builtin_universe_size));
    body b;
    long id, radius, angle, inc, x, y, head, t1, t2;
    while (in >> b.name >> id >> b.cls >> radius >> angle >> inc >> x >> y >> head >> t1 >> t2) {
        b.x = int16_t(x);
        b.y = int16_t(y);
        if (b.cls)
            out.push_back(b);
    }
    return out;
}

} // namespace

bool draw(const std::string &file, const std::vector<uint8_t> &galaxy, const std::vector<mark> &marks,
          const pc::recordfile &recording)
{
    canvas c;
    const rgb frame = {70, 70, 90}, white = {230, 230, 230};
    c.line(MARGIN, MARGIN, MARGIN + MAP, MARGIN, frame);
    c.line(MARGIN, MARGIN + MAP, MARGIN + MAP, MARGIN + MAP, frame);
    c.line(MARGIN, MARGIN, MARGIN, MARGIN + MAP, frame);
    c.line(MARGIN + MAP, MARGIN, MARGIN + MAP, MARGIN + MAP, frame);
    for (const body &b : bodies(galaxy)) {
        if (b.cls >= 3) {
            c.disc(mapx(b.x), mapy(b.y), 5, {255, 230, 90});
            c.text(mapx(b.x) + 8, mapy(b.y) - 7, b.name, {160, 160, 120});
        } else {
            c.disc(mapx(b.x), mapy(b.y), 2, {120, 160, 120});
        }
    }
    int32_t last = 1;
    for (const mark &m : marks)
        last = std::max(last, m.tick);
    // The tracks first, then the events on top of them.
    for (const bool local : {true, false}) {
        const rgb base = local ? LOCAL : REMOTE;
        bool have = false;
        int16_t px = 0, py = 0;
        for (const mark &m : marks) {
            if (m.local != local || m.kind != 1)
                continue;
            const rgb col = shade(base, double(m.tick) / last);
            // A step across the edge of the torus is drawn as no line.
            if (have && std::abs(int16_t(m.x - px)) < 8192 && std::abs(int16_t(m.y - py)) < 8192 &&
                std::abs(mapx(m.x) - mapx(px)) < MAP / 2 && std::abs(mapy(m.y) - mapy(py)) < MAP / 2)
                c.line(mapx(px), mapy(py), mapx(m.x), mapy(m.y), col);
            c.set(mapx(m.x), mapy(m.y), col);
            px = m.x, py = m.y, have = true;
        }
    }
    // Where each ship was first and last seen.
    for (const bool local : {true, false}) {
        const mark *first = nullptr, *final = nullptr;
        for (const mark &m : marks)
            if (m.local == local && m.kind == 1) {
                first = first ? first : &m;
                final = &m;
            }
        if (first) {
            c.ring(mapx(first->x), mapy(first->y), 4, shade(local ? LOCAL : REMOTE, 0));
            c.disc(mapx(final->x), mapy(final->y), 3, local ? LOCAL : REMOTE);
        }
    }
    int16_t lastx[2] = {0, 0}, lasty[2] = {0, 0};
    for (const mark &m : marks) {
        const rgb col = shade(m.local ? LOCAL : REMOTE, double(m.tick) / last);
        const int x = mapx(m.x), y = mapy(m.y);
        switch (m.kind) {
        case 1:
            lastx[m.local] = m.x, lasty[m.local] = m.y;
            break;
        case 2:   // a launch: a triangle
            c.line(x - 4, y + 3, x + 4, y + 3, col), c.line(x - 4, y + 3, x, y - 4, col), c.line(x + 4, y + 3, x, y - 4, col);
            break;
        case 4:   // a blast: a cross
            c.line(x - 4, y - 4, x + 4, y + 4, white), c.line(x - 4, y + 4, x + 4, y - 4, white);
            break;
        case 5:   // a death: the status of a hull given way, at the ship's last place
            if (m.hull < 0) {
                c.ring(mapx(lastx[m.local]), mapy(lasty[m.local]), 9, {255, 40, 40});
                c.ring(mapx(lastx[m.local]), mapy(lasty[m.local]), 10, {255, 40, 40});
            }
            break;
        }
    }
    // The time scale: each ship's colour from start to end, seconds marked.
    const int top = MARGIN + MAP + 12, left = MARGIN + 150, width = MAP - 170;
    const double secs = last / TICKSPERSECOND;
    c.text(MARGIN, top, "this ship", LOCAL);
    c.text(MARGIN, top + 22, "the other", REMOTE);
    for (int i = 0; i <= width; ++i) {
        const double t = double(i) / width;
        for (int k = 0; k < 10; ++k) {
            c.set(left + i, top + 2 + k, shade(LOCAL, t));
            c.set(left + i, top + 24 + k, shade(REMOTE, t));
        }
    }
    const double step = secs <= 60 ? 10 : secs <= 300 ? 60 : secs <= 1800 ? 300 : 600;
    for (double s = 0; s <= secs; s += step) {
        const int x = left + int(width * s / secs);
        c.line(x, top + 36, x, top + 40, white);
        c.text(x - 8, top + 42, std::to_string(int(s)) + "s", white);
    }
    std::string title = recording.header.program + ": " + std::to_string(int(secs)) + " s;  triangle launch, "
                        "cross blast, red ring death, small ring start, dot end";
    c.text(MARGIN, top + 62, title, {180, 180, 180});

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = W;
    image.height = H;
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, file.c_str(), 0, c.px.data(), W * 3, nullptr);
    png_image_free(&image);
    return ok;
}

} // namespace vxplot
