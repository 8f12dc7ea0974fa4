// makeicons UNIVERSE OUTPUT: draws every icon of the game with the graphics
// kit and writes them as images.dat, in the order the game loads them:
//   384 ships: for each race, for each of the 16 directions, three scales;
//   120 bodies: for each system, the star's three scales, then each planet
//               slot's three, drawn by the class the galaxy file gives it;
//   the torpedo, the blast, the sensor cursor and the cloak outline.
// A record is two unused words, xsize, ysize (width - 1, height - 1), then
// the kit's image block of (0, 0)-(xsize, ysize).
//
// Icons are put on the map by exclusive-or on black, so each is drawn here in
// the colours it should show on black; colour 0 is see-through.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/graphics.h"

namespace {

enum : uint8_t {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE,
};

constexpr double PI = 3.14159265358979323846;

// A square icon of odd side, so that its centre is a pixel.
struct canvas {
    int side;
    std::vector<uint8_t> px;
    explicit canvas(int s) : side(s), px(size_t(s) * s, BLACK) {}
    uint8_t &at(int x, int y) { return px[size_t(y) * side + x]; }
    uint8_t at(int x, int y) const { return px[size_t(y) * side + x]; }
    int centre() const { return side / 2; }
};

// --- ship shapes ------------------------------------------------------------
// Each race's ship is a set of filled parts in its own frame: u along the way
// it flies (nose at +1), v to its port side, both within -1..1.

struct point { double u, v; };

struct part {
    enum { polygon, disc, notdisc } kind;   // notdisc cuts a disc out of the parts before it
    std::vector<point> pts;                 // polygon corners, or the disc's centre
    double radius;
};

part poly(std::vector<point> pts) { return {part::polygon, std::move(pts), 0}; }
part disc(double u, double v, double r) { return {part::disc, {{u, v}}, r}; }
part cut(double u, double v, double r) { return {part::notdisc, {{u, v}}, r}; }

// A polygon given for its port side only (v >= 0), mirrored to starboard.
part mirrored(std::vector<point> port)
{
    std::vector<point> all = port;
    for (auto it = port.rbegin(); it != port.rend(); ++it)
        if (it->v != 0)
            all.push_back({it->u, -it->v});
    return poly(all);
}

// One of two long hulls side by side, to port (+1) or starboard (-1).
std::vector<point> twinhull(double side)
{
    return {{-0.9, side * 0.3}, {0.6, side * 0.3}, {1, side * 0.47}, {0.6, side * 0.65}, {-0.9, side * 0.65}};
}

bool inpolygon(const std::vector<point> &pts, double u, double v)
{
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if ((pts[i].v > v) != (pts[j].v > v) &&
            u < (pts[j].u - pts[i].u) * (v - pts[i].v) / (pts[j].v - pts[i].v) + pts[i].u)
            in = !in;
    return in;
}

bool inparts(const std::vector<part> &parts, double u, double v)
{
    bool in = false;
    for (const part &p : parts) {
        const double du = u - p.pts[0].u, dv = v - p.pts[0].v;
        switch (p.kind) {
        case part::polygon: in = in || inpolygon(p.pts, u, v); break;
        case part::disc: in = in || du * du + dv * dv <= p.radius * p.radius; break;
        case part::notdisc: in = in && du * du + dv * dv > p.radius * p.radius; break;
        }
    }
    return in;
}

struct race {
    uint8_t bright, dark;   // outline and hull colours
    std::vector<part> parts;
};

// Teams 0-7, races 1-8: Terran, Orion, Alphan, Deltan, Omegan, Thetan,
// Centaurian, Saurian.  Each a shape of its own in a colour of its own.
const std::vector<race> &races()
{
    static const std::vector<race> all = {
        // Saucer ahead of a slim hull with two engine pods.
        {LIGHTBLUE, BLUE, {disc(0.42, 0, 0.5), poly({{-0.3, 0.12}, {0.2, 0.12}, {0.2, -0.12}, {-0.3, -0.12}}),
                           poly({{-0.95, 0.45}, {-0.1, 0.45}, {-0.1, 0.7}, {-0.95, 0.7}}),
                           poly({{-0.95, -0.45}, {-0.1, -0.45}, {-0.1, -0.7}, {-0.95, -0.7}}),
                           poly({{-0.55, 0}, {-0.35, 0}, {-0.2, 0.5}, {-0.4, 0.5}}),
                           poly({{-0.55, 0}, {-0.35, 0}, {-0.2, -0.5}, {-0.4, -0.5}})}},
        // A bird of prey: wide wings swept back from a beaked head.
        {LIGHTGREEN, GREEN, {mirrored({{1, 0}, {0.35, 0.22}, {-0.35, 0.95}, {-0.65, 0.9}, {-0.3, 0.2}, {-0.7, 0}})}},
        // A ring with a pointed bow.
        {LIGHTCYAN, CYAN, {disc(-0.2, 0, 0.72), cut(-0.2, 0, 0.36),
                           mirrored({{1, 0}, {0.3, 0.3}, {0.3, 0}})}},
        // An arrowhead delta.
        {LIGHTRED, RED, {mirrored({{1, 0}, {-0.85, 0.9}, {-0.45, 0}})}},
        // A trident: three prongs on a crossbar.
        {LIGHTMAGENTA, MAGENTA, {poly({{-0.85, 0.9}, {-0.4, 0.9}, {-0.4, -0.9}, {-0.85, -0.9}}),
                                 poly({{-0.85, 0.9}, {0.55, 0.9}, {0.55, 0.55}, {-0.85, 0.55}}),
                                 poly({{-0.85, -0.9}, {0.55, -0.9}, {0.55, -0.55}, {-0.85, -0.55}}),
                                 mirrored({{1, 0}, {0.6, 0.2}, {-0.95, 0.2}, {-0.95, 0}})}},
        // A diamond with a fin out to each side.
        {YELLOW, BROWN, {mirrored({{1, 0}, {0.05, 0.5}, {-0.2, 0.95}, {-0.4, 0.95}, {-0.35, 0.35}, {-0.85, 0}})}},
        // Twin hulls joined by a wing.
        {WHITE, LIGHTGRAY, {poly(twinhull(1)), poly(twinhull(-1)),
                            poly({{-0.4, 0.3}, {0.2, 0.3}, {0.2, -0.3}, {-0.4, -0.3}})}},
        // A claw: a crescent opening forward round a small body.
        {BROWN, RED, {disc(-0.05, 0, 0.9), cut(0.6, 0, 0.62), disc(0.1, 0, 0.26)}},
    };
    return all;
}

// Ship sides for the tactical view, the system map and the star map.
constexpr int SHIPSIDE[3] = {25, 15, 9};

// The same icon a quarter turn counter-clockwise on the screen.
canvas quarterturn(const canvas &c)
{
    canvas t(c.side);
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x)
            t.at(y, c.side - 1 - x) = c.at(x, y);
    return t;
}

// Directions 0-3 are drawn; the others are those turned by whole quarters,
// so that a ship looks the same in every quadrant.
canvas drawship(const race &r, int scale, int direction)
{
    if (direction >= 4) {
        return quarterturn(drawship(r, scale, direction - 4));
    }
    canvas c(SHIPSIDE[scale]);
    const double a = direction * 22.5 * PI / 180, ca = std::cos(a), sa = std::sin(a);
    const double half = c.side / 2.0;
    auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= c.side || y >= c.side)
            return false;
        // Screen y runs down, the ship's frame turns counter-clockwise.
        const double sx = (x + 0.5 - half) / half, sy = (half - y - 0.5) / half;
        return inparts(r.parts, sx * ca + sy * sa, -sx * sa + sy * ca);
    };
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
            if (!inside(x, y))
                continue;
            // On the tactical view a ship is a bright rim two pixels wide
            // round a darker hull; smaller ones are solid so that they stay
            // readable.
            bool rim = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    rim = rim || (std::abs(dx) + std::abs(dy) <= 2 && !inside(x + dx, y + dy));
            c.at(x, y) = scale == 0 && !rim ? r.dark : r.bright;
        }
    return c;
}

// --- stars and planets ------------------------------------------------------------

void plot(canvas &c, int x, int y, uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < c.side && y < c.side)
        c.at(x, y) = colour;
}

void ray(canvas &c, double angle, double from, double to, uint8_t colour)
{
    const double m = c.centre();
    for (double r = from; r <= to; r += 0.25)
        plot(c, int(std::lround(m + r * std::cos(angle))), int(std::lround(m - r * std::sin(angle))), colour);
}

// Stars by class: 3 yellow, 4 white, 5 orange; a bright disc with rays.
canvas drawstar(int cls, int scale)
{
    static constexpr int side[3] = {31, 19, 9};
    static constexpr double core[3] = {6.5, 3.6, 1.6};
    struct look { uint8_t rim, body, heart, rays; };
    static constexpr look looks[3] = {{YELLOW, YELLOW, WHITE, YELLOW},
                                      {LIGHTGRAY, WHITE, WHITE, WHITE},
                                      {LIGHTRED, BROWN, YELLOW, LIGHTRED}};
    const look &l = looks[cls - 3];
    canvas c(side[scale]);
    const int m = c.centre();
    const double reach = m;
    for (int k = 0; k < 8; ++k)
        ray(c, k * PI / 4, core[scale], k % 2 ? reach * 0.7 : reach, l.rays);
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
            const double d = std::hypot(x - m, y - m);
            if (d <= core[scale] * 0.45)
                c.at(x, y) = l.heart;
            else if (d <= core[scale] - 0.8)
                c.at(x, y) = l.body;
            else if (d <= core[scale])
                c.at(x, y) = l.rim;
        }
    return c;
}

// Planets by class: 1 blue-green seas, 2 brown and red rock, each a disc lit
// from the upper left.
canvas drawplanet(int cls, int scale)
{
    static constexpr int side[2][3] = {{19, 11, 5}, {23, 13, 7}};
    struct look { uint8_t light, body, shade, land; };
    static constexpr look looks[2] = {{LIGHTCYAN, CYAN, BLUE, GREEN}, {LIGHTRED, BROWN, RED, RED}};
    const look &l = looks[cls - 1];
    canvas c(side[cls - 1][scale]);
    const double m = c.centre(), r = m + 0.5;
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
            const double nx = (x - m) / r, ny = (m - y) / r, d2 = nx * nx + ny * ny;
            if (d2 > 1)
                continue;
            const double nz = std::sqrt(1 - d2);
            const double lit = (-0.5 * nx + 0.55 * ny + 0.67 * nz);
            uint8_t colour = lit > 0.8 ? l.light : lit > 0.3 ? l.body : l.shade;
            // Continents or craters where the disc is big enough to show them.
            if (scale == 0 && colour == l.body && std::sin(5.1 * nx + 1.3) * std::cos(4.3 * ny - 0.4) > 0.45)
                colour = l.land;
            c.at(x, y) = colour;
        }
    return c;
}

// --- the rest ---------------------------------------------------------------------

canvas drawtorpedo()
{
    canvas c(5);
    for (int k = 0; k < 5; ++k) {
        c.at(2, k) = LIGHTRED;
        c.at(k, 2) = LIGHTRED;
    }
    c.at(2, 2) = WHITE;
    return c;
}

// A jagged burst: a ring of spikes of uneven length round a hot centre.
canvas drawblast()
{
    canvas c(15);
    static constexpr double spikes[12] = {7, 4.5, 6, 3.8, 6.8, 4.2, 5.6, 4, 7, 4.4, 6.2, 3.6};
    for (int k = 0; k < 12; ++k)
        ray(c, k * PI / 6 + 0.2, 1, spikes[k], k % 2 ? LIGHTRED : YELLOW);
    const int m = c.centre();
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
            const double d = std::hypot(x - m, y - m);
            if (d <= 1.2)
                c.at(x, y) = WHITE;
            else if (d <= 2.6)
                c.at(x, y) = YELLOW;
        }
    return c;
}

// A cross-hair with an open centre, so that the object picked shows through.
canvas drawcursor()
{
    canvas c(15);
    const int m = c.centre();
    for (int k = 0; k < c.side; ++k)
        if (std::abs(k - m) >= 3) {
            c.at(m, k) = WHITE;
            c.at(k, m) = WHITE;
        }
    for (int k = 0; k < 32; ++k)
        if (k % 4 != 3)
            ray(c, k * PI / 16, 5, 5, LIGHTGREEN);
    return c;
}

// A broken ring round the local ship at its largest size.
canvas drawcloak()
{
    canvas c(31);
    for (int k = 0; k < 48; ++k)
        if (k % 3 != 2)
            ray(c, k * PI / 24, 14, 14, LIGHTGRAY);
    return c;
}

canvas blank() { return canvas(1); }

// --- output -----------------------------------------------------------------------

void put16(std::FILE *f, unsigned v)
{
    std::fputc(int(v & 0xFF), f);
    std::fputc(int(v >> 8 & 0xFF), f);
}

// Draws the canvas on the kit's page and writes the kit's block of it.
void writeicon(std::FILE *f, const canvas &c)
{
    cleardevice();
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x)
            if (c.at(x, y) != BLACK)
                putpixel(x, y, c.at(x, y));
    const int last = c.side - 1;
    const unsigned size = imagesize(0, 0, last, last);
    std::vector<uint8_t> block(size);
    getimage(0, 0, last, last, block.data());
    put16(f, 0);
    put16(f, 0);
    put16(f, unsigned(last));
    put16(f, unsigned(last));
    std::fwrite(block.data(), 1, block.size(), f);
}

// The class of each of the 40 bodies, in the galaxy file's order.
bool readclasses(const char *path, int classes[40])
{
    std::FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    bool ok = true;
    for (int i = 0; i < 40 && ok; ++i) {
        char name[64];
        int v[10];
        ok = std::fscanf(f, "%63s %d %d %d %d %d %d %d %d %d %d", name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                         &v[6], &v[7], &v[8], &v[9]) == 11;
        classes[i] = v[1];
        const bool star = i % 4 == 0;
        ok = ok && (classes[i] == 0 || (star ? classes[i] >= 3 && classes[i] <= 5 : classes[i] <= 2));
    }
    std::fclose(f);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeicons UNIVERSE OUTPUT\n");
        return 2;
    }
    int classes[40];
    if (!readclasses(argv[1], classes)) {
        std::fprintf(stderr, "makeicons: %s: not 40 bodies of the galaxy's classes\n", argv[1]);
        return 2;
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "makeicons: cannot write %s\n", argv[2]);
        return 1;
    }
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    for (const race &r : races())
        for (int d = 0; d < 16; ++d)
            for (int scale = 0; scale < 3; ++scale)
                writeicon(out, drawship(r, scale, d));
    for (int i = 0; i < 40; ++i)
        for (int scale = 0; scale < 3; ++scale) {
            const int cls = classes[i];
            writeicon(out, cls == 0 ? blank() : cls >= 3 ? drawstar(cls, scale) : drawplanet(cls, scale));
        }
    writeicon(out, drawtorpedo());
    writeicon(out, drawblast());
    writeicon(out, drawcursor());
    writeicon(out, drawcloak());
    const bool failed = std::ferror(out);
    if (std::fclose(out) != 0 || failed) {
        std::fprintf(stderr, "makeicons: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
