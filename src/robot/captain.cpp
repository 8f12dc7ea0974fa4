// The robot in the game: it looks at its ship, the galaxy and the other
// ship's copy as this machine holds them, picks what to do, and types it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "input/keyboard.h"
#include "robot/crew.h"
#include "simulation/armies.h"
#include "simulation/damage.h"
#include "simulation/motion.h"
#include "world/trig.h"
#include "world/world.h"

namespace {

constexpr int SECOND = 18;
constexpr int16_t FULL = 4096;
constexpr int16_t SHIELDSTEP = 400;
constexpr int32_t OVERHEAT = 16000;
constexpr double FARSHOT = 4000;   // du beyond which only a few torpedoes fly at once
constexpr int FARVOLLEY = 3;
constexpr int32_t BACKHOLD = 3 * SECOND;   // ticks at least between turning in and out of a standoff

enum { PATROL, FIGHT, REPAIR, FETCH, CONQUER, HUNT };

// What each level is like.
struct TEMPER {
    int32_t think;          // ticks between two looks
    int aimerror;           // degrees either way its aim wanders
    int lead;               // 1: aims where the target will be
    int32_t torpperiod;     // ticks at least between two torpedoes
    double phaserreach, engage;
    double torpreach;       // farthest torpedo shot
    int16_t retreathull, retreatfuel;
    int detonates, manageshields, cloaks, jumps, circles;
    int32_t reaction;       // ticks from a ship coming into view to its being seen
    double miss;            // a torpedo that by its reckoning passes within this goes
    int shieldsteps;        // shield steps pressed in one look
    int defends;            // 1: torpedoes at the other ship while it mends, too
    int reads;              // 1: presses on against a ship that its screen shows low on shields or hull
};
// The first is below level 1, for the automatic level only: slower to
// look and to notice, a wider aim, shorter shots.
const TEMPER tempers[4] = {
    {36, 10, 0, 36, 900, 8000, 1800, 800, 3000, 0, 0, 0, 0, 0, 28, 160, 1, 0, 0},
    {24, 6, 0, 24, 1000, 10000, 2500, 800, 3000, 0, 0, 0, 0, 0, 16, 130, 1, 0, 0},
    {6, 4, 1, 12, 1100, 20000, 5000, 1600, 8000, 1, 1, 1, 1, 0, 9, 95, 1, 0, 0},
    {2, 1, 1, 6, 1100, 40000, 6500, 2000, 9000, 1, 1, 1, 1, 1, 5, 80, 2, 1, 1},
};

// The automatic level between two levels by its setting: its figures in
// between, its habits those of the nearer level.
TEMPER blend(double skill)
{
    const int lo = std::clamp(int(skill), 0, 2);
    const double f = std::clamp(skill - lo, 0.0, 1.0);
    const TEMPER &a = tempers[lo], &b = tempers[lo + 1];
    TEMPER t = f < 0.5 ? a : b;
    auto mix = [f](double x, double y) { return x + (y - x) * f; };
    t.think = int32_t(std::lround(mix(a.think, b.think)));
    t.aimerror = int(std::lround(mix(a.aimerror, b.aimerror)));
    t.torpperiod = int32_t(std::lround(mix(a.torpperiod, b.torpperiod)));
    t.engage = mix(a.engage, b.engage);
    t.torpreach = mix(a.torpreach, b.torpreach);
    t.retreathull = int16_t(mix(a.retreathull, b.retreathull));
    t.retreatfuel = int16_t(mix(a.retreatfuel, b.retreatfuel));
    t.reaction = int32_t(std::lround(mix(a.reaction, b.reaction)));
    t.miss = mix(a.miss, b.miss);
    return t;
}

// The beginner thinks as slowly as level 1.
const TEMPER &temper()
{
    static TEMPER automatic;
    static double blended = -1;
    if (robot.orders.level == ROBOTAUTO) {
        if (robot.skill != blended) {
            automatic = blend(robot.skill);
            blended = robot.skill;
        }
        return automatic;
    }
    return tempers[robot.orders.level <= 3 ? robot.orders.level : 1];
}

bool jumping(int16_t x, int16_t y);

// The tank at which it turns for home.  Once back from a retreat it is
// called low only further down: the shields raised again and the first
// shots cost a few thousand, and at the first mark it would be sent home
// again before it met the other ship.
constexpr int16_t FUELMARGIN = 3000;
int16_t fuelmark(const TEMPER &t)
{
    if (!robot.refuelled)
        return t.retreatfuel;
    return std::max<int16_t>(int16_t(t.retreatfuel - FUELMARGIN), std::min<int16_t>(t.retreatfuel, 3000));
}

// What raising the shields from where they are to full costs the tank.
constexpr int16_t SHIELDFUEL = 300;
int32_t shieldsfuel(const VESSEL &v) { return int32_t((FULL - v.sstat + SHIELDSTEP - 1) / SHIELDSTEP) * SHIELDFUEL; }

// The other ship as its status shows it: shields nearly down, or the hull.
bool spent(const VESSEL &e) { return e.sstat < 1000 || e.hstat < 1200; }

// A ship that has sat still in sight a good while and never fired a shot:
// it is no threat until it stirs, and what the tank keeps back against one
// goes into the fight.  One that has fired once may only be waiting.
constexpr int32_t STILLWHILE = 20 * SECOND;
bool harmless(const PLAYER *enemy) { return enemy && !robot.shotat && robot.clock - robot.stirred > STILLWHILE; }
bool menace(const PLAYER *enemy) { return danger(harmless(enemy) ? nullptr : enemy); }

// The other ship in sight but so far that nothing of it reaches this
// one for a long while: its torpedoes die on the way.  Hot engines, which
// the shields' raising heats further, wait nearer for it.
bool faraway(const PLAYER *enemy)
{
    const double reach = robot.cooling ? 9000 : thisplayer->ship.sstat < FULL / 2 ? 15000 : 18000;
    return lookat(enemy->ship.x, enemy->ship.y).dist > reach;
}

void shields(const PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    const bool still = harmless(enemy);
    const bool threat = menace(enemy);
    int16_t want;
    if (!temper().manageshields)
        want = threat || me.sstat < FULL ? FULL : me.sstat;
    else
        // Down only with the other ship out of sight or far beyond a
        // torpedo's run (raised again from nothing they come too late for
        // one already on its way): down, the engines run twice as fast for
        // nothing, which on a long way is minutes saved and a full tank at
        // its end.  Not raised and lowered again about the one distance.
        want = threat || (visible(enemy) && !still && !faraway(enemy)) || me.hstat < FULL || me.inorbit ? FULL : 0;
    if (me.cloaked || (robot.jumpstar >= 0 && !threat))
        want = me.sstat;   // beside the star to jump from the heat is met for a moment
    // A reserve of fuel stays for the way home, but not against a threat
    // at hand: a ship on its way home with its shields down does not get
    // there.
    const int16_t reserve = threat ? 2500 : 7000;
    if (want > me.sstat + SHIELDSTEP / 2 && me.fuel > reserve && me.etmp < OVERHEAT - 2000) {
        // A step or two a look: the shields come back slower than a hit.
        const int steps = std::min(temper().shieldsteps, (want - me.sstat + SHIELDSTEP - 1) / SHIELDSTEP);
        for (int i = 0; i < steps; ++i)
            press(KEYPADPLUS);
    } else if (want < me.sstat - SHIELDSTEP / 2) {
        const int steps = std::min(3, (me.sstat - want) / SHIELDSTEP + 1);
        for (int i = 0; i < steps; ++i)
            press(KEYPADMINUS);
        robot.lastlowered = robot.clock;
    }
}

// A random walk of the aim within the level's error either way, by up to
// half of it a look.
void wanderaim(const TEMPER &t)
{
    const int k = std::max(1, t.aimerror / 2);
    robot.wander = std::clamp(robot.wander + chance(2 * k + 1) - k, -t.aimerror, t.aimerror);
}

// The phaser hits what lies within 10 degrees of its aim as the game
// counts them, straight from the numbers (so not across north).  It fires
// when the aim, drifted, still takes the other ship in.
void firephaserat(const VESSEL &e, const LOOK &l, int32_t spare)
{
    const VESSEL &me = thisplayer->ship;
    const TEMPER &t = temper();
    if (l.dist >= t.phaserreach || me.fuel <= phaserpower(me) + spare || robot.clock - robot.lastphaser < 10)
        return;
    // A ship crossing fast moves a little between the aim and the shot.
    int16_t b = l.bearing;
    if (t.lead && e.vel > 0 && !e.inorbit) {
        // The other machine's copy of this ship's shot lags a frame or two.
        const int h = reducedeg(e.head);
        b = bearingof(int16_t(l.dy + cosine[h] * e.vel / 256.0), int16_t(l.dx + sine[h] * e.vel / 256.0));
    }
    b = reducedeg(b + robot.wander);
    if (std::abs(b - l.bearing) >= 9)
        return;
    aim(b);
    press('p');
    robot.lastphaser = robot.clock;
}

// A torpedo along the aim, led by the level, when by its reckoning it
// meets the other ship, on a tank above `floor`.
void torpedoat(const VESSEL &e, const LOOK &l, int32_t floor = 4000)
{
    const VESSEL &me = thisplayer->ship;
    const TEMPER &t = temper();
    const double torpreach = std::min(t.torpreach, (me.maxtorps + 10) * 400.0);
    if (l.dist <= 850 || l.dist >= torpreach || me.torpsout >= me.maxtorps || me.fuel <= floor ||
        robot.clock - robot.lasttorp < t.torpperiod)
        return;
    // Far off, a few at a time: a ship that turns leaves a long shot behind,
    // and a tank emptied on a volley from afar sends it home before the
    // fight.
    if (l.dist > FARSHOT && me.torpsout >= FARVOLLEY)
        return;
    const int16_t b = reducedeg(leadbearing(e, t.lead) + robot.wander);
    if (torpmiss(e, b) < t.miss) {
        aim(b);
        press(KEYPADSTAR);
        robot.lasttorp = robot.clock;
    }
}

void fight(PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    const VESSEL &e = enemy->ship;
    const TEMPER &t = temper();
    const LOOK l = lookat(e.x, e.y);
    robot.seenx = e.x;
    robot.seeny = e.y;
    robot.seen = 1;

    // The cloak hides the approach; it comes off to fire.  A level that
    // does not cloak takes off a cloak it finds on.
    if (!t.cloaks)
        setcloak(false);
    else if (me.cloaked)
        setcloak(!(l.dist < 4000 || me.fuel < 14000 || me.etmp > 10000));
    else   // once for an approach: not again soon after it came off to fire
        setcloak(l.dist > 6000 && l.dist < 15000 && me.fuel > 24000 && me.etmp < 4000 &&
                 robot.clock - robot.lastcloak > 20 * SECOND);

    // Far off: by a jump, when one saves most of the way.
    if (l.dist <= 16000)
        robot.jumpstar = -1;
    else if (jumping(e.x, e.y))
        return;

    // Course: for where the other ship will be; close in, circling at
    // phaser range.
    int16_t head = leadbearing(e, t.lead);
    if (t.circles && l.dist < 900)
        head = reducedeg(l.bearing + 80);
    // Too close for a torpedo and too low for the phaser: back out to where
    // a torpedo arms, on until the torpedoes have room, and turn neither
    // way again for a while (about the one distance it would go back and
    // forth at every look).
    const int32_t phaserspare = std::max<int32_t>(2000, fuelmark(t) + 1500);
    const bool low = me.fuel <= phaserpower(me) + phaserspare;
    bool standoff = low && l.dist < (robot.backing ? 2200 : 1300);
    if (standoff != (robot.backing != 0)) {
        if (robot.clock - robot.backedat < BACKHOLD)
            standoff = robot.backing;
        else {
            robot.backing = standoff;
            robot.backedat = robot.clock;
        }
    }
    if (standoff)
        head = reducedeg(l.bearing + 180);
    steer(head);
    // A long way at a speed the tank nearly holds, so that the fight finds
    // it with fuel for shields, phaser and torpedoes; and so the last of
    // the way on a tank that holds little more than the fight.
    int16_t fast = cruise(true);
    if (l.dist > 8000 || (l.dist > 3000 && me.fuel < 20000))
        fast = std::min(fast, std::max<int16_t>(int16_t(fuellimit(me) + (me.fuel > 24000 ? 3 : 1)), SLOWEST));
    throttle(standoff ? std::max<int16_t>(int16_t(e.vel + 2), 3)
             : l.dist > 3000 ? fast
             : l.dist > 700  ? std::max<int16_t>(int16_t(fast / 2), 3)
                             : std::max<int16_t>(e.vel, 2));

    if (me.cloaked)
        return;
    // The aim drifts as a hand's does, and a shot goes when by its own
    // reckoning it meets the other ship.
    wanderaim(t);
    torpedoat(e, l);
    // Not so freely that the phaser alone spends the tank down to a retreat.
    firephaserat(e, l, phaserspare);
    // The oldest torpedo close by the target but not on it: set it off.
    if (t.detonates && me.torpsout > 0) {
        const TORP &old = thisplayer->torps[0];
        const int ex = std::abs(int(wrapdiff(old.x, e.x))), ey = std::abs(int(wrapdiff(old.y, e.y)));
        if (ex < 280 && ey < 280 && lookat(old.x, old.y).dist > 900)
            press('D');
    }
}

// A jump goes from within 500 du of a star (the nearest body) along the
// course, 2048 du for each step of speed, and costs fuel and as much heat:
// least at an odd speed, while at an even one the heat reaches overheating.
constexpr int16_t JUMPREACH = 490;
constexpr int32_t LEAVEFUEL = 6000;    // above the retreat's mark: out of an orbit to meet the other ship
constexpr double ESCAPECHASE = 5000;   // the other ship within this: chased
constexpr double ESCAPESTAR = 3000;    // a star within this: near enough to flee by
int32_t jumpcost(int v) { return (v / 2) * (32000 / v); }

// The fastest odd speed whose jump fits a way of `way` du and the tank and
// the engines afford, with `spare` left in the tank at its end (for a
// fight, by default); 0 for none.
int jumpspeed(const VESSEL &me, double way, int32_t spare = 12000)
{
    int best = 0;
    for (int v = 3; v <= hulllimit(me) && v <= 11; v += 2) {
        const int32_t cost = jumpcost(v);
        if (me.fuel < cost + spare || me.etmp + cost > OVERHEAT - 1500 || 2048.0 * v > way + 2000)
            break;
        best = v;
    }
    return best;
}

// An escape lands it anywhere away from the other ship, on a tank that
// still raises the shields; its first speed is enough.
constexpr int32_t ESCAPESPARE = 2500;
constexpr double ESCAPEWAY = 2048.0 * 3;
constexpr int32_t SHOTSPARE = 1500;   // what a shot or two on the way to the star may take

// Sets out to jump for (x, y) when the way is long and a star near enough
// to go by saves most of it.
void planjump(int16_t x, int16_t y)
{
    const VESSEL &me = thisplayer->ship;
    if (!temper().jumps || robot.jumpstar >= 0 || me.inorbit || robot.clock < robot.nextjump)
        return;
    const LOOK to = lookat(x, y);
    if (to.dist < 10000)
        return;
    int best = -1;
    double bestgain = 4000;
    for (int s = 0; s < NSYSTEMS; ++s) {
        const BODY &st = starbody(s);
        if (st.cls < 3 || st.cls > 5)
            continue;
        const LOOK l = lookat(st.x, st.y);
        if (l.dist > 6000)
            continue;
        const double rest = std::hypot(double(to.dx) - l.dx, double(to.dy) - l.dy);
        const int v = jumpspeed(me, rest);
        const double gain = to.dist - (l.dist + std::fabs(rest - 2048.0 * v));
        if (v && gain > bestgain) {
            bestgain = gain;
            best = s;
        }
    }
    if (best < 0)
        return;
    robot.jumpstar = best;
    robot.jumpaway = 0;
    robot.jumpx = x;
    robot.jumpy = y;
    robot.jumpuntil = robot.clock + 60 * SECOND;
}

// Hurt and chased: to a star close by that does not lie toward the other
// ship, and from it a jump away, for home where home is not back past the
// other ship.  Only on a tank that holds the jump and the shields after it.
void planescape(const PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    if (!temper().jumps || robot.jumpstar >= 0 || me.inorbit || robot.clock < robot.nextjump || !visible(enemy))
        return;
    const LOOK e = lookat(enemy->ship.x, enemy->ship.y);
    if (e.dist > ESCAPECHASE || !jumpspeed(me, ESCAPEWAY, ESCAPESPARE))
        return;
    int best = -1;
    double bestdist = ESCAPESTAR;
    for (int s = 0; s < NSYSTEMS; ++s) {
        const BODY &st = starbody(s);
        if (st.cls < 3 || st.cls > 5)
            continue;
        const LOOK l = lookat(st.x, st.y);
        if (l.dist < bestdist && (l.dist < JUMPREACH || angleoff(l.bearing, e.bearing) > 60)) {
            bestdist = l.dist;
            best = s;
        }
    }
    if (best < 0)
        return;
    // Away: the other ship's bearing turned round, or home's when it lies
    // well off the other ship's side.
    int16_t away = reducedeg(e.bearing + 180);
    if (robot.target >= 0) {
        const LOOK h = lookat(planetat(robot.target).mass.x, planetat(robot.target).mass.y);
        if (angleoff(h.bearing, e.bearing) > 100)
            away = h.bearing;
    }
    const BODY &st = starbody(best);
    robot.jumpstar = best;
    robot.jumpaway = 1;
    robot.jumpx = int16_t(st.x + stepx(int32_t(ESCAPEWAY), away));
    robot.jumpy = int16_t(st.y + stepy(int32_t(ESCAPEWAY), away));
    robot.jumpuntil = robot.clock + 20 * SECOND;
    std::fprintf(stderr, "robot: escape by %s\n", st.name);
}

// The jump planned: to a point beside its star, and there the course for
// where it goes, the speed for the way, and j.  False with none planned.
bool flyjump()
{
    if (robot.jumpstar < 0)
        return false;
    const VESSEL &me = thisplayer->ship;
    const BODY &st = starbody(robot.jumpstar);
    if (robot.clock > robot.jumpuntil || me.inorbit) {
        robot.jumpstar = -1;
        robot.nextjump = robot.clock + 20 * SECOND;
        return false;
    }
    int16_t rng;
    if (nearestbody(thisplayer, rng) == &st && rng <= JUMPREACH) {
        const LOOK to = lookat(robot.jumpx, robot.jumpy);
        const int v = robot.jumpaway ? jumpspeed(me, ESCAPEWAY, ESCAPESPARE) : jumpspeed(me, to.dist);
        robot.jumpstar = -1;
        robot.jumpaway = 0;
        robot.nextjump = robot.clock + 30 * SECOND;
        if (!v)
            return false;
        typenumberline("!h ", to.bearing);
        typenumberline("!w ", (v - 1) / 2);
        typekey(KEYUP);
        endcommand();
        press('j');
        std::fprintf(stderr, "robot: jump at speed %d\n", v);
        return true;
    }
    const LOOK s = lookat(st.x, st.y);
    // For a point well inside the reach: the jump comes as soon as the ship
    // is within it, and the star's heat, which begins about there, is met
    // only for a moment.
    const double k = 400.0 / std::max(1.0, s.dist);
    const LOOK p = lookat(int16_t(st.x - s.dx * k), int16_t(st.y - s.dy * k));
    steer(p.bearing);
    // No hotter on the way: the jump's heat is to come.
    throttle(std::min(cruise(false), std::max(heatlimit(me), SLOWEST)));
    return true;
}

// A long way, by a jump where there is one to make.
bool jumping(int16_t x, int16_t y)
{
    planjump(x, y);
    return flyjump();
}

// Hurt, low on fuel or hot: to a planet of our race, into orbit, and stay
// until mended.
bool repair(PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    const TEMPER &t = temper();
    const int16_t lowtank = harmless(enemy) ? std::min<int16_t>(t.retreatfuel, 3000) : fuelmark(t);
    bool hurt = me.hstat < t.retreathull || me.fuel < lowtank;
    // A ship that the screen shows nearly spent (its shields or its hull;
    // its tank and engines are not told to this machine) is pressed while
    // the hull holds.
    if (hurt && robot.mission != REPAIR && t.reads && visible(enemy) && me.hstat > 1500 && me.fuel > 3000 &&
        spent(enemy->ship) && lookat(enemy->ship.x, enemy->ship.y).dist < 8000)
        hurt = false;
    if (robot.mission != REPAIR && !hurt)
        return false;
    if (robot.mission == REPAIR && me.hstat >= FULL && me.fuel > 26000 && me.etmp < 3000) {
        robot.mission = PATROL;   // the next course takes it out of orbit
        robot.refuelled = 1;
        return false;
    }
    // Sent back by its tank alone, nothing near and the planet far: the
    // fuel's speed fills nothing on the way, standing still fills it
    // fastest, and it is out again when there is fuel to fight, the
    // shields raised.
    const bool tankonly = me.hstat >= FULL * 3 / 4 && !me.inorbit && !menace(enemy);
    if (robot.mission == REPAIR && tankonly && me.fuel >= t.retreatfuel + 6000 + shieldsfuel(me) && me.etmp < 8000) {
        robot.mission = PATROL;
        robot.refuelled = 1;
        return false;
    }
    // The other ship come to the planet finds a ship mended enough to meet
    // it: out of the orbit, whose fixed circle the other ship's shots meet,
    // to fight it.
    if (robot.mission == REPAIR && !hurt && me.inorbit && me.hstat >= FULL * 3 / 4 &&
        me.fuel >= t.retreatfuel + LEAVEFUEL && visible(enemy) && lookat(enemy->ship.x, enemy->ship.y).dist < 2500) {
        std::fprintf(stderr, "robot: leave orbit for the other ship\n");
        robot.mission = PATROL;
        robot.refuelled = 1;
        return false;
    }
    if (robot.mission != REPAIR) {
        std::fprintf(stderr, "robot: retreat (hull %d, fuel %d)\n", me.hstat, me.fuel);
        robot.mission = REPAIR;
        robot.target = pickplanet(true, 0);
        robot.jumpstar = -1;
        robot.refuelled = 0;
    }
    // Hurt and chased, away by a jump where a star is near.  A jump planned
    // (that one, or one for a far planet) goes uncloaked, for the speed,
    // and fires on the way only while the tank still holds the jump.
    if (me.hstat < t.retreathull)
        planescape(enemy);
    const bool escaping = robot.jumpstar >= 0;
    const bool spare = !escaping || jumpspeed(me, ESCAPEWAY, ESCAPESPARE + SHOTSPARE);
    // Hidden on the way to the planet while the other ship is near; not in
    // orbit, where the mending needs the shields, and not on a tank too low
    // to fly cloaked.
    const double enemyrange = visible(enemy) ? lookat(enemy->ship.x, enemy->ship.y).dist : 1e9;
    if (!t.cloaks || me.inorbit || escaping)
        setcloak(false);
    else if (me.cloaked)
        setcloak(enemyrange < 7000 && me.fuel >= 8000 && me.etmp < 10000);
    else
        setcloak(enemyrange < 5000 && me.fuel > 12000 && me.etmp < 10000);
    if (visible(enemy) && !me.cloaked && spare && robot.sighted >= 0 && robot.clock - robot.sighted >= t.reaction) {
        wanderaim(t);
        const LOOK l = lookat(enemy->ship.x, enemy->ship.y);
        // In orbit the shots leave the tank to fill to what going out to
        // meet the other ship takes: two ships mending at one planet would
        // otherwise trade shots that mend as fast as they hit.
        const int32_t kept = t.retreatfuel + LEAVEFUEL + 1000;
        firephaserat(enemy->ship, l, me.inorbit ? kept : 1000);
        if (t.defends && me.hstat > 1000)
            torpedoat(enemy->ship, l, me.inorbit ? kept : 4000);
    }
    if (escaping && flyjump())
        return true;
    if (robot.target < 0 ||
        (tankonly && lookat(planetat(robot.target).mass.x, planetat(robot.target).mass.y).dist > 6000)) {
        setcloak(false);
        throttle(0);
        return true;
    }
    // A far planet by a jump, which puts the other ship far behind too.
    const BODY &home = planetat(robot.target).mass;
    if (!me.cloaked && jumping(home.x, home.y))
        return true;
    orbit(home);
    return true;
}

// Armies up from a planet of our race.
bool fetch()
{
    const VESSEL &me = thisplayer->ship;
    if (me.armies >= std::min(capacity(me), 6) || robot.mission == CONQUER)
        return false;
    if (robot.mission != FETCH) {
        robot.target = pickplanet(true, 3);
        if (robot.target < 0)
            return false;
        robot.mission = FETCH;
    }
    const PLANET &pl = planetat(robot.target);
    if (pl.armytype != raceof(me) || pl.armies < 2) {
        robot.mission = PATROL;
        return false;
    }
    if (me.inorbit && me.body == &pl.mass) {
        const int n = std::min({capacity(me) - me.armies, pl.armies - 1, 6});
        for (int i = 0; i < n; ++i)
            press('b');
        if (n > 0)
            std::fprintf(stderr, "robot: beam up %d\n", n);
        if (n <= 0 || me.armies + n >= std::min(capacity(me), 6)) {
            robot.mission = CONQUER;
            robot.target = -1;
        }
        return true;
    }
    orbit(pl.mass);
    return true;
}

// A planet of another race: its armies shot away with the phaser, then
// one of ours beamed down takes it.
bool conquer()
{
    const VESSEL &me = thisplayer->ship;
    if (me.armies <= 0) {
        if (robot.mission == CONQUER)
            robot.mission = PATROL;
        return false;
    }
    if (robot.mission != CONQUER || robot.target < 0 || planetat(robot.target).armytype == raceof(me)) {
        if (robot.mission == CONQUER && robot.target >= 0) {
            std::fprintf(stderr, "robot: took %s\n", planetat(robot.target).mass.name);
            ++robot.taken;
        }
        robot.mission = CONQUER;
        robot.target = pickplanet(false, 0);
        if (robot.target < 0) {
            robot.mission = PATROL;
            return false;
        }
    }
    const PLANET &pl = planetat(robot.target);
    const LOOK l = lookat(pl.mass.x, pl.mass.y);
    if (pl.armies > 0) {
        if (me.inorbit && me.body == &pl.mass) {
            press('B');   // one of ours against one of theirs
            std::fprintf(stderr, "robot: beam down at %s\n", pl.mass.name);
            return true;
        }
        const int32_t power = phaserpower(me);
        if (l.dist < 1000 && me.fuel > power + 3000 && robot.clock - robot.lastphaser >= 10 && !me.cloaked) {
            aim(l.bearing);
            press('p');
            robot.lastphaser = robot.clock;
            throttle(1);
            return true;
        }
        if (l.dist < 1000 && me.fuel <= power + 3000 && me.armies > pl.armies) {
            orbit(pl.mass);
            return true;
        }
        steer(l.bearing);
        throttle(int16_t(std::min(std::max(int((l.dist - 700) / 250), int(SLOWEST)), int(cruise(false)))));
        return true;
    }
    if (me.inorbit && me.body == &pl.mass) {
        press('B');
        std::fprintf(stderr, "robot: beam down at %s\n", pl.mass.name);
        return true;
    }
    orbit(pl.mass);
    return true;
}

void patrol(PLAYER *enemy)
{
    int16_t x, y;
    if (robot.seen && enemy) {
        x = robot.seenx;
        y = robot.seeny;
        if (lookat(x, y).dist < 2500)
            robot.seen = 0;
    } else {
        // From star to star.
        if (robot.patrolstar < 0 || lookat(starbody(robot.patrolstar).x, starbody(robot.patrolstar).y).dist < 3000)
            robot.patrolstar = chance(NSYSTEMS);
        robot.mission = PATROL;
        x = starbody(robot.patrolstar).x;
        y = starbody(robot.patrolstar).y;
    }
    if (jumping(x, y))
        return;
    const LOOK l = lookat(x, y);
    steer(l.bearing);
    throttle(cruise(false));
}

// What the robot tells of itself on standard error: damage taken while the
// other ship is within reach.
void logdamage(const PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    const bool dropped = me.hstat < robot.lasthstat ||
                         (me.sstat < robot.lastsstat && robot.clock - robot.lastlowered > 3);
    if (dropped && enemy && robot.clock - robot.lastlog >= SECOND &&
        (enemy->ship.torpsout > 0 || lookat(enemy->ship.x, enemy->ship.y).dist < 8000)) {
        std::fprintf(stderr, "robot: hit (shields %d, hull %d)\n", me.sstat, me.hstat);
        robot.lastlog = robot.clock;
    }
    robot.lastsstat = me.sstat;
    robot.lasthstat = me.hstat;
}

// A beginner: straight for the other ship at full speed, with no eye for
// stars, heat or shields, firing along its course when the other ship is
// roughly ahead.
void beginner(PLAYER *enemy, bool noticed)
{
    const VESSEL &me = thisplayer->ship;
    if (!visible(enemy) || !noticed) {
        patrol(enemy);
        return;
    }
    const LOOK l = lookat(enemy->ship.x, enemy->ship.y);
    if (me.inorbit)
        press('o');
    else if (angleoff(l.bearing, me.head) >= 3)
        typenumberline("!h ", l.bearing);
    throttle(l.dist > 1500 ? hulllimit(me) : int16_t(4));
    const bool ahead = angleoff(l.bearing, me.head) < 12;
    if (ahead && l.dist < 5000 && me.torpsout < me.maxtorps && robot.clock - robot.lasttorp >= SECOND) {
        press(KEYRETURN);
        robot.lasttorp = robot.clock;
    }
    if (ahead && l.dist < 1200 && robot.clock - robot.lastphaser >= 10) {
        press(KEYSPACE);
        robot.lastphaser = robot.clock;
    }
}

// The automatic level after a ship was destroyed, and now and then a word.
void scorechanged(bool won)
{
    if (robot.orders.level == ROBOTAUTO) {
        robot.skill = stepskill(robot.skill, thisplayer->ship.wins, thisplayer->ship.losses);
        std::fprintf(stderr, "robot: skill %.2f\n", robot.skill);
    }
    if (robot.mailat == 0 && chance(3) == 0) {
        robot.mailkind = won ? 1 : 2;
        robot.mailat = robot.clock + (4 + chance(5)) * SECOND;
    }
}

// Mail as a person types it: M, a short line, RETURN.  Letters, blanks and
// plain stops only, and short enough to go into the keyboard buffer whole,
// so nothing else is typed into the open line.
bool mail(const PLAYER *enemy)
{
    static const char *const lines[3][4] = {
        {"Mhi there", "Mhello", "Mgood luck", "Mready?"},
        {"Mgot you", "Mgood fight", "Mone for me", "Mgg"},
        {"Mnice shot", "Mouch", "Mwell done", "Mnext time"},
    };
    if (!connected || !enemy)
        return false;
    if (!robot.greeted) {
        robot.greeted = 1;
        robot.mailkind = 0;
        robot.mailat = robot.clock + (2 + chance(4)) * SECOND;
        return false;
    }
    if (robot.mailat == 0 || robot.clock < robot.mailat)
        return false;
    robot.mailat = 0;
    typetext(lines[robot.mailkind][chance(4)]);
    typekey(KEYRETURN);
    endcommand();
    return true;
}

// What threatens the ship most now: told when it is destroyed.
const char *nearness(const PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    if (enemy) {
        for (int i = 0; i < enemy->ship.torpsout && i < MAXTORPS; ++i)
            if (lookat(enemy->torps[i].x, enemy->torps[i].y).dist < 1200)
                return "torpedo";
        if (!enemy->ship.cloaked && lookat(enemy->ship.x, enemy->ship.y).dist < 1600)
            return "phaser";
    }
    int16_t rng;
    const BODY *b = nearestbody(thisplayer, rng);
    if (b && b->cls >= 3 && rng < 1200)
        return "star";
    if (torplist || (b && b->cls < 3 && rng < 3000))
        return "planet";
    if (me.etmp > OVERHEAT - 3000)
        return "heat";
    return "unseen";
}

} // namespace

void captain()
{
    const VESSEL &me = thisplayer->ship;
    PLAYER *enemy = othership();
    robot.dialling = 0;
    if (me.hstat < 0)
        return;   // the wreck, before the game rebuilds it
    if (robot.calling && !connected) {
        // Back in the game from a call that failed: a while before the next.
        const int pause = std::min(30, 5 << std::min(robot.failedcalls, 3));
        ++robot.failedcalls;
        robot.nextcall = robot.clock + (pause + chance(3)) * SECOND;
    }
    robot.calling = 0;
    if (me.wins != robot.wins) {
        robot.wins = me.wins;
        scorechanged(true);
    }
    // A new loss: the ship was destroyed and stands rebuilt near its home.
    // What was planned died with the old one; the new one is looked at
    // afresh, its cloak too, after a moment to see where it is.
    if (me.losses != robot.losses) {
        robot.losses = me.losses;
        std::fprintf(stderr, "robot: destroyed (%s)\n", robot.nearness ? robot.nearness : "unseen");
        scorechanged(false);
        robot.mission = PATROL;
        robot.target = -1;
        robot.seen = 0;
        robot.cooling = 0;
        robot.jumpstar = -1;
        robot.avoidside = 0;
        robot.refuelled = 0;
        robot.backing = 0;
        robot.wasinorbit = 0;
        robot.lastcloak = robot.clock - CLOAKHOLD;
        robot.lasthstat = me.hstat;
        robot.lastsstat = me.sstat;
        robot.nextthought = robot.clock + SECOND / 2;
        return;
    }
    // Anything the other ship does, and any hit taken, ends its stillness;
    // a torpedo of its own, or a hit taken with it in phaser reach, shows
    // it a ship that fights.
    const bool hit = me.hstat < robot.lasthstat || (me.sstat < robot.lastsstat && robot.clock - robot.lastlowered > 3);
    if (!enemy || enemy->ship.vel != 0 || enemy->ship.torpsout > 0 || enemy->ship.cloaked || hit)
        robot.stirred = robot.clock;
    if (enemy && (enemy->ship.torpsout > 0 || (hit && lookat(enemy->ship.x, enemy->ship.y).dist < 1500)))
        robot.shotat = 1;
    logdamage(enemy);
    if (me.inorbit && !robot.wasinorbit)
        std::fprintf(stderr, "robot: orbit %s\n", me.body ? me.body->name : "");
    robot.wasinorbit = me.inorbit;
    // The other ship is seen a moment after it comes into view.
    if (!visible(enemy))
        robot.sighted = -1;
    else if (robot.sighted < 0)
        robot.sighted = robot.clock;
    if (robot.clock < robot.nextthought)
        return;
    robot.nextthought = robot.clock + temper().think;

    // Calls: at once the first time, after a growing pause when one failed.
    if (!connected) {
        if (robot.nextcall == 0) {
            robot.nextcall = robot.clock + SECOND;
        } else if (robot.clock >= robot.nextcall) {
            press(KEYCTRLD);
            robot.calling = 1;
            return;
        }
    } else {
        robot.failedcalls = 0;
    }

    if (robot.orders.level == ROBOTIDLE)
        return;   // it came to be shot at
    if (mail(enemy))
        return;
    robot.nearness = nearness(enemy);
    // Until it is seen it is not there.
    PLAYER *seen = robot.sighted >= 0 && robot.clock - robot.sighted >= temper().reaction ? enemy : nullptr;
    if (robot.orders.level == ROBOTBEGINNER) {
        beginner(seen ? seen : enemy, seen != nullptr);
        return;
    }
    if (enemy && !seen && visible(enemy))
        enemy = nullptr;

    // Cooled well enough, not cold: a long way at the cooling speed costs
    // more than the heat it spares.
    if (me.etmp > 11000)
        robot.cooling = 1;
    else if (me.etmp < 7000)
        robot.cooling = 0;

    shields(enemy);
    if (repair(enemy))
        return;
    // One planet taken every ten minutes or so, the other ship fought on
    // the way when it comes near; the rest of the time goes to the hunt.
    const double range = visible(enemy) ? lookat(enemy->ship.x, enemy->ship.y).dist : 1e9;
    const bool conquering = robot.taken < 1 + robot.clock / (10 * 60 * SECOND);
    if (range < 4000 || range < temper().engage * (conquering ? 0.4 : 1.0)) {
        if (robot.mission != FIGHT)
            robot.target = -1;
        robot.mission = FIGHT;
        fight(enemy);
        return;
    }
    if (robot.mission == FIGHT)
        robot.mission = PATROL;
    setcloak(false);
    // The other ship in sight, with a tank to reach it and fight: it first,
    // the planets after, unless a whole ten minutes went by without one.
    const bool overdue = robot.taken < robot.clock / (10 * 60 * SECOND);
    const bool fueled = me.fuel > fuelmark(temper()) + 4000;
    const bool pursue = visible(enemy) && fueled && !overdue;
    // Sound but short of fuel for it: the tank fills fastest standing
    // still, so it waits where it is rather than fly off on the fuel's
    // speed, which fills nothing.
    if (visible(enemy) && !fueled && !overdue && !me.inorbit && robot.mission != CONQUER &&
        me.hstat >= FULL * 3 / 4 && !menace(enemy)) {
        throttle(0);
        return;
    }
    if (conquering && !pursue && (fetch() || conquer()))
        return;
    if (visible(enemy)) {
        robot.mission = HUNT;
        fight(enemy);
        return;
    }
    patrol(enemy);
}

double stepskill(double skill, int wins, int losses)
{
    // A step toward an even score for each kill it is ahead or behind: at
    // one either way a small one, so that the score turns before it
    // leaves the band.
    const int margin = wins - losses;
    const double step = 0.25 * std::min(std::abs(margin), 3);
    skill += margin > 0 ? -step : step;
    return std::clamp(skill, 0.0, 3.0);
}
