// Armies on the planets: their growth and their beaming to and from the
// local ship.
#include "simulation/armies.h"

#include "link/messages.h"
#include "platform/random.h"
#include "simulation/defence.h"
#include "world/world.h"

namespace {

// Armies grow without limit but for the 16 bits that hold them: a planet
// left alone long enough stays at the most it can hold.
void grow(PLANET &pl, int16_t n)
{
    const int32_t armies = pl.armies + n;
    pl.armies = int16_t(armies < 32767 ? armies : 32767);
}

// The orbited planet, or nullptr when the ship orbits anything else.
PLANET *orbitedplanet(const VESSEL &v, int &s, int &p)
{
    if (!v.inorbit || !v.body || (v.body->cls != 1 && v.body->cls != 2))
        return nullptr;
    s = v.body->id / 4;
    p = v.body->id - 4 * s - 1;
    // The id names the body's place in the galaxy; one that names no planet
    // slot (a star of a planet's class, a damaged galaxy) is no planet.
    if (s < 0 || s >= NSYSTEMS || p < 0 || p > 2)
        return nullptr;
    return &systm[s].planet[p];
}

} // namespace

int capacity(const VESSEL &v) { return 2 * (20 - v.maxwarp); }

void minutegrowth(PLANET &pl)
{
    // One chance in four on a class 1 planet, about one in six on others.
    const int32_t r = rnd();
    if ((pl.mass.cls == 1 ? 4 * r : 6 * r) / 32767 == 0)
        grow(pl, 1);
}

void updatearmies()
{
    for (SYSTEM &sys : systm)
        for (PLANET &pl : sys.planet)
            if (pl.mass.cls != 0)
                grow(pl, pl.mass.cls == 1 ? 12 : 4);
}

int beam_up()
{
    VESSEL &me = thisplayer->ship;
    int s, p;
    PLANET *pl = orbitedplanet(me, s, p);
    const int16_t race = raceof(me);
    if (!pl || pl->armies <= 0 || pl->armytype != race || me.armies >= capacity(me))
        return 0;
    pl->armies = int16_t(pl->armies - 1);
    me.armies = int16_t(me.armies + 1);
    sendbeammsg(s, p, -1, race);
    return 1;
}

int beam_down()
{
    VESSEL &me = thisplayer->ship;
    if (me.armies <= 0 || !me.inorbit)
        return 0;
    const int16_t cls = me.body->cls;
    if (cls >= 3 && cls <= 5)
        return 0;
    int s, p;
    PLANET *pl = orbitedplanet(me, s, p);
    const int16_t race = raceof(me);
    me.armies = int16_t(me.armies - 1);
    if (!pl) {
        // Nowhere to land: the army is lost.  No planet changed, so nothing
        // goes to the other machine; the status message carries the count.
        return 1;
    }
    if (pl->armies <= 0) {
        pl->armies = int16_t(pl->armies + 1);   // the first army of a new owner
        pl->armytype = race;
        sendbeammsg(s, p, 1, race);
    } else if (pl->armytype == race) {
        pl->armies = int16_t(pl->armies + 1);   // reinforcement
        sendbeammsg(s, p, 1, race);
    } else {
        // One defender and one attacker die; the planet falls when its last
        // defender does and the ship still has armies to hold it.
        markhostile(me, pl->armytype);
        pl->armies = int16_t(pl->armies - 1);
        if (pl->armies == 0 && me.armies > 0)
            pl->armytype = race;
        sendbeammsg(s, p, -1, race);
    }
    return 1;
}
