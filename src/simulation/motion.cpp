// Ship motion: free flight, orbits, the speed keys, hyperspace jumps, the
// nearest body and the one bearing function.
#include "simulation/motion.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "display/tactical.h"
#include "link/messages.h"
#include "simulation/shipsystems.h"
#include "world/trig.h"

namespace {

void shieldpass(PLAYER *p) { updateshieldsnhull(p, 3); }

// Orbiting a planet keeps the local ship's systems busier: class 2 adds two
// service passes to the frame's own, class 1 four, in pairs.  A ship that a
// star's heat destroys in one of them has been rebuilt out of orbit, and the
// rest are not for it: false then.
bool orbitpasses(PLAYER *p)
{
    using step = void (*)(PLAYER *);
    static const step two[] = {shieldpass, updatefuel, updatetemp, shieldpass, updatefuel, updatetemp};
    static const step four[] = {shieldpass, shieldpass, updatefuel, updatefuel, updatetemp, updatetemp,
                                shieldpass, shieldpass, updatefuel, updatefuel, updatetemp, updatetemp};
    const int16_t cls = p->ship.body->cls;
    const std::span<const step> steps = cls == 2 ? std::span(two) : cls == 1 ? std::span(four) : std::span<const step>();
    for (const step s : steps) {
        s(p);
        if (!p->ship.inorbit)
            return false;
    }
    return true;
}

} // namespace

int16_t hulllimit(const VESSEL &v)
{
    return int16_t(v.maxwarp - (4096 - v.hstat) / (4096 / v.maxwarp));
}

void updateship(PLAYER *p)
{
    VESSEL &v = p->ship;
    const int32_t run = int32_t(v.vel) * ticks;
    if (!v.inorbit) {
        v.x = int16_t(v.x + stepx(run, v.head));
        v.y = int16_t(v.y + stepy(run, v.head));
    } else if (p != thisplayer || orbitpasses(p)) {
        v.orbitangle = reducedeg(v.orbitdir == 1 ? v.orbitangle - run : v.orbitangle + run);
        v.head = reducedeg(v.orbitangle + 180);
        v.x = int16_t(v.body->x + stepx(v.orbitdist, v.orbitangle));
        v.y = int16_t(v.body->y + stepy(v.orbitdist, v.orbitangle));
    }
    if (!gettinghelp)
        displayship(v);
}

BODY *nearestbody(PLAYER *p, int16_t &range)
{
    const VESSEL &v = p->ship;
    BODY *best = nullptr;
    int64_t bestsq = 2147483647;
    auto consider = [&](BODY &b) {
        const int64_t dx = wrapdiff(b.x, v.x), dy = wrapdiff(b.y, v.y);
        const int64_t sq = dx * dx + dy * dy;
        if (sq < bestsq) {
            bestsq = sq;
            best = &b;
        }
    };
    for (auto &sys : systm) {
        if (sys.star.mass.cls != 2)
            consider(sys.star.mass);
        for (auto &pl : sys.planet) {
            if (pl.mass.cls == 0)
                break;
            consider(pl.mass);
        }
    }
    // Past 32767 du the distance no longer fits: it stays the farthest.
    range = int16_t(std::min(std::sqrt(double(bestsq)), 32767.0));
    return best;
}

void tendorbiter(PLAYER *p)
{
    VESSEL &v = p->ship;
    if (!v.inorbit) {
        int16_t rng;
        BODY *b = nearestbody(p, rng);
        if (!b || rng > 900 || rng < 50)
            return;
        v.orbitdir = rng % 2;
        v.vel = int16_t(3 - rng / 283);
        v.orbitangle = findangle(wrapdiff(v.y, b->y), wrapdiff(v.x, b->x));
        v.head = reducedeg(v.orbitangle + 180);
        v.orbitdist = rng;
        v.body = b;
        v.inorbit = 1;
    } else {
        v.head = reducedeg(v.orbitangle + (v.orbitdir == 1 ? 270 : 90));
        v.vel = int16_t(8 * v.vel);
        v.inorbit = 0;
    }
    if (p == thisplayer)
        sendorbitmsg();
}

void increasevelocity()
{
    VESSEL &v = thisplayer->ship;
    const int16_t limit = hulllimit(v);
    v.vel = v.vel < limit ? int16_t(v.vel + 1) : limit;
    if (v.inorbit)
        tendorbiter(thisplayer);
}

void decreasevelocity()
{
    VESSEL &v = thisplayer->ship;
    v.vel = v.vel > 0 ? int16_t(v.vel - 1) : int16_t(0);
    if (v.inorbit)
        tendorbiter(thisplayer);
}

void execjump()
{
    VESSEL &v = thisplayer->ship;
    int16_t rng;
    const BODY *b = nearestbody(thisplayer, rng);
    if (!b || rng > 500 || b->cls < 3 || b->cls > 5)
        return;
    const int32_t jv = v.vel <= 0 ? 1 : v.vel;
    const int32_t cost = (jv / 2) * (32000 / jv);
    const int32_t fuel = v.fuel - cost;
    v.fuel = int16_t(fuel < 0 ? 0 : fuel);
    v.etmp += cost;
    if (jv <= 1)
        return;
    const int32_t jump = 2048 * jv;
    v.x = int16_t(v.x + stepx(jump, v.head));
    v.y = int16_t(v.y + stepy(jump, v.head));
}

int16_t findangle(int16_t dy, int16_t dx)
{
    if (dx == 0)
        return 0;
    double a = std::atan2(double(-dy), double(dx));   // negated as an integer: never -0.0, so due left is 179
    if (a < 0)
        a += 6.283185308;
    return int16_t(a / 0.017453292522222223);
}
