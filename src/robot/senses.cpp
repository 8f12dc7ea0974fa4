// What the robot sees: where things are from its ship, the other ship as
// this machine holds it, the planets it might go to, the threats about it.
#include <algorithm>
#include <cmath>

#include "input/keyboard.h"
#include "robot/crew.h"
#include "simulation/defence.h"
#include "simulation/motion.h"
#include "world/trig.h"
#include "world/world.h"

// The bearing of a point dx, dy away.  The game's own angle comes out 0 for
// anything straight along the y axis, which would send the robot east for
// a ship due north or south of it.
int16_t bearingof(int16_t dy, int16_t dx)
{
    if (dx == 0)
        return int16_t(dy > 0 ? 270 : dy < 0 ? 90 : 0);
    return findangle(dy, dx);
}

LOOK lookat(int16_t x, int16_t y)
{
    const VESSEL &me = thisplayer->ship;
    LOOK l;
    l.dx = wrapdiff(x, me.x);
    l.dy = wrapdiff(y, me.y);
    l.dist = std::sqrt(double(l.dx) * l.dx + double(l.dy) * l.dy);
    l.bearing = bearingof(l.dy, l.dx);
    return l;
}

int angleoff(int a, int b)
{
    const int d = std::abs(reducedeg(a - b));
    return d > 180 ? 360 - d : d;
}

// The other ship, when it is on the ring and the screen would show it.
PLAYER *othership()
{
    if (!connected || playercnt < 2)
        return nullptr;
    PLAYER *p = thisplayer->ship.next;
    return p && p != thisplayer ? p : nullptr;
}

bool visible(const PLAYER *p) { return p && !p->ship.cloaked; }

PLANET &planetat(int slot) { return systm[slot / 3].planet[slot % 3]; }

bool isplanet(const PLANET &pl) { return pl.mass.cls == 1 || pl.mass.cls == 2; }

// The nearest planet of our race (with at least `armies`), or of any other
// race when `ours` is 0, weighing its armies as distance.
int pickplanet(bool ours, int armies)
{
    const int16_t race = raceof(thisplayer->ship);
    int best = -1;
    double bestscore = 1e18;
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int p = 0; p < 3; ++p) {
            const PLANET &pl = systm[s].planet[p];
            if (!isplanet(pl) || (pl.armytype == race) != ours || (ours && pl.armies < armies))
                continue;
            const double score = lookat(pl.mass.x, pl.mass.y).dist + (ours ? 0.0 : 60.0 * pl.armies);
            if (score < bestscore) {
                bestscore = score;
                best = s * 3 + p;
            }
        }
    return best;
}

// How far something at speed v on course h goes in a tick, as the game
// steps it: its frame's run, rounded down on each axis, shared out over
// the frame's ticks.
void tickstep(int16_t v, int h, double &sx, double &sy)
{
    const int n = std::max<int>(1, ticks);
    sx = double(stepx(int64_t(v) * n, h)) / n;
    sy = double(stepy(int64_t(v) * n, h)) / n;
}

// The bearing of a torpedo that meets a target moving on its course.
int16_t leadbearing(const VESSEL &t, int lead)
{
    const VESSEL &me = thisplayer->ship;
    const LOOK l = lookat(t.x, t.y);
    if (!lead || t.inorbit || t.vel == 0)
        return l.bearing;
    const double speed = me.maxtorps + 10;
    double vx, vy;
    tickstep(t.vel, reducedeg(t.head), vx, vy);
    double time = std::max(0.0, l.dist - 350.0) / speed, px = l.dx, py = l.dy;
    for (int i = 0; i < 6; ++i) {
        px = l.dx + vx * time;
        py = l.dy + vy * time;
        time = std::max(0.0, std::sqrt(px * px + py * py) - 350.0) / speed;
    }
    return bearingof(int16_t(std::lround(py)), int16_t(std::lround(px)));
}

double torpmiss(const VESSEL &t, int16_t bearing)
{
    constexpr double LIFE = 520;   // ticks, a little short of the fuse's own
    const VESSEL &me = thisplayer->ship;
    const LOOK l = lookat(t.x, t.y);
    const int b = reducedeg(bearing);
    double tx = 0, ty = 0, sx, sy;
    if (!t.inorbit)
        tickstep(t.vel, reducedeg(t.head), tx, ty);
    tickstep(int16_t(me.maxtorps + 10), b, sx, sy);
    // The target as seen from the torpedo, which starts 350 du ahead of
    // the ship (half its blast's reach): where it is, how it moves.
    const double px = l.dx - stepx(350, b), py = l.dy - stepy(350, b);
    const double wx = tx - sx, wy = ty - sy;
    const double ww = wx * wx + wy * wy;
    const double time = ww > 0 ? std::clamp(-(px * wx + py * wy) / ww, 0.0, LIFE) : 0.0;
    return std::max(std::fabs(px + wx * time), std::fabs(py + wy * time));
}

bool danger(const PLAYER *enemy)
{
    if (visible(enemy) && lookat(enemy->ship.x, enemy->ship.y).dist < 6000)
        return true;
    if (enemy)
        for (int i = 0; i < enemy->ship.torpsout && i < MAXTORPS; ++i)
            if (lookat(enemy->torps[i].x, enemy->torps[i].y).dist < 3000)
                return true;
    for (const PTORP *t = torplist; t; t = t->next)
        if (lookat(t->x, t->y).dist < 3000)
            return true;
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int p = 0; p < 3; ++p) {
            const PLANET &pl = systm[s].planet[p];
            if (isplanet(pl) && pl.armies > 0 && hostile(s, p, thisplayer) && lookat(pl.mass.x, pl.mass.y).dist < 3000)
                return true;
        }
    return false;
}
