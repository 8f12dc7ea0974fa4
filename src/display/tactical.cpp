// The map of the galaxy as seen from the local ship, in three scales: stars,
// planets, ships, torpedoes and phaser beams projected onto the screen with
// the local ship at its centre.
#include "display/tactical.h"

#include "display/screen.h"
#include "platform/graphics.h"
#include "world/trig.h"

namespace {

// Icon scale of the current view: 0 tactical, 1 system map, 2 star map.
int viewscale() { return perspect < 10000 ? 0 : perspect < 40000 ? 1 : 2; }

// A beam of reach r starts r du out along the angle and is 25 times as long.
void drawbeam(int16_t x, int16_t y, int16_t angle, int32_t reach)
{
    const int16_t a = reducedeg(int32_t(angle) + 180);
    const screenpoint from = project(int16_t(x - stepx(reach, a)), int16_t(y - stepy(reach, a)));
    const screenpoint to = project(int16_t(x - stepx(reach * 25, a)), int16_t(y - stepy(reach * 25, a)));
    if (!onmap(from.hx, from.hy))
        return;
    setcolor(2);
    line(from.hx, from.hy, to.hx, to.hy);
    setcolor(15);
}

void drawtorp(int16_t x, int16_t y, int16_t &sx, int16_t &sy)
{
    const screenpoint p = project(x, y);
    if (onmap(p.hx, p.hy))
        puticon(p.hx, p.hy, torpicon);
    sx = int16_t(p.hx);
    sy = int16_t(p.hy);
}

} // namespace

// The product is taken in double, as the game always has: in float,
// 4000 du at 0.08 px/du would round up onto the screen's right edge.
screenpoint project(int16_t x, int16_t y)
{
    const VESSEL &me = thisplayer->ship;
    const double dx = wrapdiff(x, me.x), dy = wrapdiff(y, me.y);
    return {int32_t(dx * double(xsf) + hafx), int32_t(dy * double(ysf) + hafy)};
}

// The two bottom lines of the screen are left for the status and info text.
bool onmap(int32_t hx, int32_t hy) { return 0 < hx && hx < maxx && 0 < hy && hy <= maxy - 2 * charht; }

void setperspect(int32_t p)
{
    perspect = p;
    xsf = float(hafx) / float(p);
    ysf = float(hafy) / float(p);
}

void displaysystems()
{
    // Each body's screen position is kept whether or not it is on the map.
    auto show = [](BODY &b) {
        if (b.cls == 0)
            return;
        const screenpoint p = project(b.x, b.y);
        b.sx = int16_t(p.hx);
        b.sy = int16_t(p.hy);
        if (onmap(p.hx, p.hy))
            putbody(b);
    };
    // Planets before their star, system by system.
    for (SYSTEM &s : systm) {
        for (PLANET &pl : s.planet)
            show(pl.mass);
        show(s.star.mass);
    }
}

void putbody(BODY &b)
{
    const int scale = viewscale();
    const ICON &icon = b.image[scale];
    puticon(b.sx, b.sy, icon);
    const bool star = b.cls >= 3 && b.cls <= 5;
    if (nameson && (scale < 2 || star))
        showname(b.sx, b.sy, icon.xoffset, icon.yoffset, b.name);
}

void displayship(VESSEL &v)
{
    const screenpoint p = project(v.x, v.y);
    const bool local = &v == &thisplayer->ship;
    if ((onmap(p.hx, p.hy) && !v.cloaked) || local) {
        putship(p.hx, p.hy, v.head, v.id);
        if (local && v.cloaked)
            puticon(p.hx, p.hy, cloak);
    }
    v.sx = int16_t(p.hx);
    v.sy = int16_t(p.hy);
    v.shd = v.head;
}

// Headings 349-359 keep direction 15 rather than coming round to 0.  A
// heading or id from the link may hold any 16-bit value: the direction is
// kept within 0-15 and the team within the eight races.
void putship(int sx, int sy, int16_t heading, int16_t id)
{
    double d = (heading + 11.25) / 22.5;
    if (d > 15.0)
        d = 15.0;
    if (d < 0.0)
        d = 0.0;
    const int direction = int(d);
    const int team = (id >> 4) & 7;
    puticon(sx, sy, shipicon[team][viewscale()][direction]);
}

void displaytorp(TORP &t) { drawtorp(t.x, t.y, t.sx, t.sy); }

void displaytorp(PTORP &t) { drawtorp(t.x, t.y, t.sx, t.sy); }

void displayphaser(PLAYER *p, int16_t angle) { drawbeam(p->ship.x, p->ship.y, angle, 61); }

void displayplanetphaser(int16_t px, int16_t py, int16_t angle) { drawbeam(px, py, angle, 50); }
