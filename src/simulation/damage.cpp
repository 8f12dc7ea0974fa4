// The one damage law, the way damage reaches the local ship's shields and
// hull, and the ship phaser.
#include "simulation/damage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "link/messages.h"
#include "platform/clock.h"
#include "simulation/death.h"
#include "simulation/defence.h"
#include "simulation/motion.h"
#include "sound/effects.h"

// Percent of the strength by band of distance along x (row) and y (column).
const int16_t damagetable[9][9] = {
    {100, 100, 62, 41, 31, 25, 21, 18, 16},
    {100, 88, 56, 39, 30, 24, 20, 18, 15},
    {62, 56, 44, 34, 28, 23, 20, 18, 15},
    {41, 39, 34, 29, 25, 21, 19, 17, 15},
    {31, 30, 28, 25, 22, 19, 17, 16, 0},
    {25, 24, 23, 21, 19, 18, 16, 14, 0},
    {21, 20, 20, 19, 17, 16, 15, 0, 0},
    {18, 18, 17, 17, 16, 14, 0, 0, 0},
    {16, 15, 15, 15, 0, 0, 0, 0, 0},
};

namespace {

constexpr int32_t PHASERINTERVAL = 9;   // ticks between two shots
constexpr int16_t PHASERRANGE = 1536;

// Is the target at bearing a from the shooter inside the beam?  A plain
// difference: bearings either side of 0 are far apart for the beam.
bool inbeam(int16_t aim, int16_t a) { return std::abs(aim - a) < 10; }

} // namespace

int16_t phaserpower(const VESSEL &v) { return int16_t(170 * v.secsshot); }

int16_t damage(int32_t maxhit, int16_t maxrng, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const int32_t dx = std::abs(int32_t(wrapdiff(x1, x2)));
    const int32_t dy = std::abs(int32_t(wrapdiff(y1, y2)));
    if (dx > maxrng || dy > maxrng)
        return 0;
    const int32_t step = maxrng / 9;
    if (step == 0)   // a reach under nine du has no bands at all
        return 0;
    const int32_t xindx = dx / step, yindx = dy / step;
    if (xindx > 8 || yindx > 8)
        return 0;
    const int64_t d = int64_t(damagetable[xindx][yindx]) * maxhit / 100;
    return int16_t(std::clamp<int64_t>(d, 0, INT16_MAX));
}

int damagesequence(int16_t d, damagesource source, int calldie)
{
    VESSEL &me = thisplayer->ship;
    // A wreck (its own torpedoes going off in its death sequence) is not
    // destroyed again: the other machine counts one win for one loss.
    if (me.hstat < 0)
        return 1;
    if (d < 0)
        d = 0;
    if (source == PHASERHIT && d != 0)
        sndphaserhit();
    const int32_t shields = int32_t(me.sstat) - d;
    if (shields >= 0) {
        me.sstat = int16_t(shields);
        return 0;
    }
    if (source == TORPEDOBLAST)
        sndtorphit();
    me.hstat = int16_t(std::max<int32_t>(int32_t(me.hstat) + shields, INT16_MIN));
    me.sstat = 0;
    if (me.hstat < 0) {
        // The negative hull tells the other machine that it has won.  There
        // is no speed limit left to apply: die() has rebuilt the ship, or is
        // about to.
        sendstatusmsg(thisplayer);
        if (calldie)
            die();
        return 1;
    }
    const int16_t limit = hulllimit(me);
    if (me.vel > limit)
        me.vel = limit;
    return 0;
}

void damageplanet(int s, int p, int16_t d)
{
    PLANET &pl = systm[s].planet[p];
    pl.armies = int16_t(pl.armies > d ? pl.armies - d : 0);
    sendphitmsg(s, p, pl.armies);
    markhostile(thisplayer->ship, pl.armytype);
}

int firephaser()
{
    VESSEL &me = thisplayer->ship;
    if (me.cloaked)
        return 0;
    if (tickselapsed(biostime(), me.lastshot) < PHASERINTERVAL)
        return 0;
    const int32_t fuel = me.fuel - phaserpower(me);
    if (fuel < 0)
        return 0;
    me.fuel = int16_t(fuel);
    sndphasershot();
    me.lastshot = biostime();

    const int16_t race = raceof(me);
    for (int s = 0; s < NSYSTEMS; ++s) {
        for (int p = 0; p < 3; ++p) {
            const PLANET &pl = systm[s].planet[p];
            if (pl.armytype == race)
                continue;
            if (!inbeam(me.lastbearing, findangle(wrapdiff(pl.mass.y, me.y), wrapdiff(pl.mass.x, me.x))))
                continue;
            const int16_t d = damage(int16_t(phaserpower(me) / 10), PHASERRANGE, me.x, me.y, pl.mass.x, pl.mass.y);
            if (d != 0) {
                sndphaserhit();
                damageplanet(s, p, d);
                return 1;
            }
        }
    }
    return 1;
}

void phaserhit(PLAYER *shooter)
{
    const VESSEL &s = shooter->ship;
    const VESSEL &me = thisplayer->ship;
    if (!inbeam(s.lastbearing, findangle(wrapdiff(me.y, s.y), wrapdiff(me.x, s.x))))
        return;
    const int16_t d = damage(phaserpower(s), PHASERRANGE, me.x, me.y, s.x, s.y);
    if (d != 0)
        damagesequence(d, PHASERHIT, 1);
}
