// Ship torpedoes and planet torpedoes: launch, flight, fuses and blasts.
// Only the machine that fired a torpedo decides when it explodes; each
// machine applies every blast to its own ship alone.
#include "simulation/torpedoes.h"

#include <cstdlib>
#include <new>

#include "display/screen.h"
#include "display/tactical.h"
#include "link/messages.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "simulation/damage.h"
#include "sound/effects.h"
#include "world/trig.h"

namespace {

constexpr int16_t TORPRANGE = 700;
constexpr int16_t TORPLIFE = 540;        // ticks
constexpr int16_t TORPFUSE = 100;        // du on each axis, inclusive
constexpr int16_t PTORPSPEED = 32;
constexpr int16_t PTORPHIT = 2000;
constexpr int16_t PTORPRANGE = 500;
constexpr int16_t PTORPFUSE = 100;       // du on each axis, exclusive

// The longest run a planet gives its torpedo: the interception reaches
// 8000 du at most, at 32 du a tick.  A planet fires at most once a second
// (18 ticks), so the other machine's planets can have no more torpedoes in
// flight than this; a copy that outlives the longest run has lost its
// detonation on the way.
constexpr int16_t PTORPLONGEST = 8000 / PTORPSPEED;   // ticks
constexpr int PTORPCOPIES = NSYSTEMS * 3 * (PTORPLONGEST / 18 + 1);

int16_t torpstrength(int16_t maxtorps) { return int16_t(6144 / maxtorps); }

// A torpedo's step in a frame, like a ship in free flight.
void fly(int16_t &x, int16_t &y, int16_t head, int16_t vel)
{
    // The tables hold headings 0-359; any other is reduced into them.
    const int h = reducedeg(head);
    const int32_t run = int32_t(vel) * ticks;
    x = int16_t(x + stepx(run, h));
    y = int16_t(y + stepy(run, h));
}

bool near(int16_t x, int16_t y, const VESSEL &s, int32_t reach, bool inclusive)
{
    const int32_t dx = std::abs(int32_t(wrapdiff(x, s.x)));
    const int32_t dy = std::abs(int32_t(wrapdiff(y, s.y)));
    return inclusive ? dx <= reach && dy <= reach : dx < reach && dy < reach;
}

// Draws a blast at (x, y) if the point is on the map; true if it was.
bool blast(int16_t x, int16_t y, int16_t maxrng)
{
    const screenpoint at = project(x, y);
    if (!onmap(at.hx, at.hy))
        return false;
    circle(int(at.hx), int(at.hy), int(maxrng * double(xsf)));
    puticon(int(at.hx), int(at.hy), smlboom);
    sndtorpblast();
    return true;
}

// The first planet in scan order that the blast reaches, skipping the local
// ship's own race, loses armies.
void blastplanets(const TORP &t)
{
    const int16_t race = raceof(thisplayer->ship);
    for (int s = 0; s < NSYSTEMS; ++s) {
        for (int p = 0; p < 3; ++p) {
            const PLANET &pl = systm[s].planet[p];
            if (pl.armytype == race)
                continue;
            const int16_t d = damage(int16_t(t.maxhit / 10), int16_t(t.maxrng / 10), t.x, t.y, pl.mass.x, pl.mass.y);
            if (d != 0) {
                damageplanet(s, p, d);
                return;
            }
        }
    }
}

// A planet torpedo leaving planet pl of system s on heading a, at the head
// of torplist; null when no storage can be had for it.
PTORP *newplanettorp(int s, int pl, int16_t a)
{
    PTORP *t = new (std::nothrow) PTORP{};
    if (!t)
        return nullptr;
    const BODY &planet = systm[s].planet[pl].mass;
    t->sx = planet.sx;
    t->sy = planet.sy;
    t->head = a;
    t->vel = PTORPSPEED;
    t->maxhit = PTORPHIT;
    t->maxrng = PTORPRANGE;
    t->x = planet.x;
    t->y = planet.y;
    t->next = torplist;
    torplist = t;
    return t;
}

} // namespace

int launchtorp(PLAYER *p)
{
    VESSEL &v = p->ship;
    const int n = v.torpsout;
    if (n >= MAXTORPS || v.maxtorps < 1)
        return 0;
    TORP &t = p->torps[n];
    if (p == thisplayer) {
        if (v.cloaked || n >= v.maxtorps)
            return 0;
        const int32_t fuel = v.fuel - torpstrength(v.maxtorps) / 2;
        if (fuel < 0)
            return 0;
        v.fuel = int16_t(fuel);
        t.ltime = int16_t(biostime());
    }
    const int h = reducedeg(v.lastbearing);
    t.sx = v.sx;
    t.sy = v.sy;
    t.head = v.lastbearing;
    t.vel = int16_t(v.maxtorps + 10);
    t.maxhit = torpstrength(v.maxtorps);
    t.maxrng = TORPRANGE;
    // Half the blast range ahead of the ship on the aim bearing.
    t.x = int16_t(v.x + stepx(TORPRANGE / 2, h));
    t.y = int16_t(v.y + stepy(TORPRANGE / 2, h));
    v.torpsout = int16_t(n + 1);
    return 1;
}

void updatetorps(PLAYER *p)
{
    const bool mine = p == thisplayer;
    const int16_t now = int16_t(biostime());
    int i = 0;
    while (i < p->ship.torpsout) {
        TORP &t = p->torps[i];
        fly(t.x, t.y, t.head, t.vel);
        if (!gettinghelp)
            displaytorp(t);
        if (!mine) {
            ++i;
            continue;
        }
        // Sixteen-bit time: a torpedo launched just before the count's low
        // word wraps still lives its 540 ticks.
        bool fuse = int16_t(now - t.ltime) > TORPLIFE;
        for (PLAYER *s = p->ship.next; !fuse && s != p; s = s->ship.next)
            fuse = near(t.x, t.y, s->ship, TORPFUSE, true);
        if (!fuse) {
            ++i;
            continue;
        }
        // The list closes up: the torpedo moved into slot i has yet to fly.
        senddetonatemsg(p, i);
        detonatetorp(p, i, 1, 1);
    }
}

void detonatetorp(PLAYER *p, int torpnum, int ckplanets, int calldie)
{
    VESSEL &v = p->ship;
    if (torpnum < 0 || torpnum >= v.torpsout)
        return;
    // Out of the list before its blast: if the blast kills the local ship,
    // the death sequence must not explode this torpedo a second time.
    TORP t = p->torps[torpnum];
    for (int i = torpnum; i + 1 < v.torpsout; ++i)
        p->torps[i] = p->torps[i + 1];
    v.torpsout = int16_t(v.torpsout - 1);

    const VESSEL &me = thisplayer->ship;
    const bool seen = blast(t.x, t.y, t.maxrng);
    // Planets before the ship: a ship killed by its own torpedo is rebuilt
    // with no planets hostile to it.
    if (ckplanets)
        blastplanets(t);
    if (seen)
        damagesequence(damage(t.maxhit, t.maxrng, me.x, me.y, t.x, t.y), TORPEDOBLAST, calldie);
}

int launchplanettorp(int s, int pl, int16_t a, int16_t runtime)
{
    if (thisplayer->ship.cloaked)
        return 0;
    PTORP *t = newplanettorp(s, pl, a);
    if (!t)
        return 0;
    t->rtime = runtime;
    t->local = 1;
    t->playerid = thisplayer->ship.id;
    t->id = thisplayer->ptorpsout++;
    return 1;
}

int launchpeerplanettorp(int s, int pl, int16_t a, int16_t playerid, int16_t torpid)
{
    int copies = 0;
    for (const PTORP *t = torplist; t; t = t->next)
        copies += !t->local;
    if (copies >= PTORPCOPIES)
        return 0;
    PTORP *t = newplanettorp(s, pl, a);
    if (!t)
        return 0;
    t->rtime = PTORPLONGEST;
    t->playerid = playerid;
    t->id = torpid;
    return 1;
}

void updateplanettorps()
{
    PTORP *last = nullptr;
    for (PTORP *t = torplist; t; last = t, t = t->next) {
        fly(t->x, t->y, t->head, t->vel);
        if (!gettinghelp)
            displaytorp(*t);
        t->rtime = int16_t(t->rtime - ticks);
        if (!t->local) {
            // A copy whose detonation never came ends as if it had.
            if (t->rtime < 0) {
                detonateplanettorp2(last, t, t->x, t->y);
                return;
            }
            continue;
        }
        bool fuse = t->rtime < 0;
        PLAYER *s = thisplayer;
        do
            fuse = fuse || near(t->x, t->y, s->ship, PTORPFUSE, false);
        while (!fuse && (s = s->ship.next) != thisplayer);
        if (fuse) {
            // One planet torpedo a frame: the rest wait for the next.
            sendplanetdetonatemsg(t->x, t->y, t->id);
            detonateplanettorp2(last, t, t->x, t->y);
            return;
        }
    }
}

void detonateplanettorp(int16_t playerid, int16_t torpid)
{
    PTORP *last = nullptr;
    for (PTORP *t = torplist; t; last = t, t = t->next) {
        if (t->playerid == playerid && t->id == torpid) {
            detonateplanettorp2(last, t, t->x, t->y);
            return;
        }
    }
}

void detonateplanettorp2(PTORP *tlast, PTORP *t, int16_t x, int16_t y)
{
    if (tlast)
        tlast->next = t->next;
    else
        torplist = t->next;
    const VESSEL &me = thisplayer->ship;
    if (blast(x, y, PTORPRANGE))
        damagesequence(damage(PTORPHIT, PTORPRANGE, me.x, me.y, t->x, t->y), TORPEDOBLAST, 1);
    delete t;
}
