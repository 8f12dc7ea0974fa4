// The robot in the game: it looks at its ship, the galaxy and the other
// ship's copy as this machine holds them, picks what to do, and types it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "input/keyboard.h"
#include "platform/keyboard.h"
#include "robot/crew.h"
#include "simulation/armies.h"
#include "simulation/damage.h"
#include "simulation/defence.h"
#include "simulation/motion.h"
#include "simulation/systems.h"
#include "world/world.h"

namespace {

constexpr int SECOND = 18;
constexpr int16_t FULL = 4096;
constexpr int16_t SHIELDSTEP = 400;
constexpr int32_t OVERHEAT = 16000;

enum { PATROL, FIGHT, REPAIR, FETCH, CONQUER, HUNT };

// What each level is like.
struct TEMPER {
    int32_t think;          // ticks between two looks
    int aimerror;           // degrees either way
    int lead;               // 1: aims where the target will be
    int32_t torpperiod;     // ticks between two torpedoes
    double phaserreach, engage;
    int16_t retreathull, retreatfuel;
    int detonates, manageshields, cloaks, jumps, circles;
};
const TEMPER tempers[4] = {
    {},
    {24, 14, 0, 40, 800, 10000, 800, 3000, 0, 0, 0, 0, 0},
    {6, 4, 1, 12, 1100, 20000, 800, 4000, 1, 1, 0, 0, 0},
    {2, 1, 1, 6, 1100, 40000, 2000, 8000, 1, 1, 1, 1, 1},
};

const TEMPER &temper() { return tempers[robot.orders.level]; }

struct LOOK {
    int16_t dx, dy;   // from the local ship, the short way round
    double dist;
    int16_t bearing;
};

LOOK lookat(int16_t x, int16_t y)
{
    const VESSEL &me = thisplayer->ship;
    LOOK l;
    l.dx = wrapdiff(x, me.x);
    l.dy = wrapdiff(y, me.y);
    l.dist = std::sqrt(double(l.dx) * l.dx + double(l.dy) * l.dy);
    l.bearing = findangle(l.dy, l.dx);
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

int16_t heatlimit(const VESSEL &v) { return int16_t(heatthreshold(v)); }
int16_t fuellimit(const VESSEL &v) { return int16_t(fuelthreshold(v)); }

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

// The bearing of a torpedo that meets a target moving on its course.
int16_t leadbearing(const VESSEL &t, int lead)
{
    const VESSEL &me = thisplayer->ship;
    const LOOK l = lookat(t.x, t.y);
    if (!lead || t.inorbit || t.vel == 0)
        return l.bearing;
    const double speed = me.maxtorps + 10;
    const int h = reducedeg(t.head);
    const double vx = sine[h] * double(t.vel) / 512.0, vy = cosine[h] * double(t.vel) / 512.0;
    double time = std::max(0.0, l.dist - 350.0) / speed, px = l.dx, py = l.dy;
    for (int i = 0; i < 6; ++i) {
        px = l.dx + vx * time;
        py = l.dy + vy * time;
        time = std::max(0.0, std::sqrt(px * px + py * py) - 350.0) / speed;
    }
    return findangle(int16_t(std::lround(py)), int16_t(std::lround(px)));
}

int16_t blur(int16_t bearing)
{
    const int e = temper().aimerror;
    return reducedeg(bearing + chance(2 * e + 1) - e);
}

void aim(int16_t bearing) { typenumberline("s", bearing); }

// A course that keeps clear of the stars' heat, or the one asked for.
int16_t clearcourse(int16_t head)
{
    for (const SYSTEM &sys : systm) {
        const BODY &star = sys.star.mass;
        if (star.cls < 3)
            continue;
        const LOOK l = lookat(star.x, star.y);
        if (l.dist > 2500)
            continue;
        const int h = reducedeg(head);
        const double ux = sine[h] / 512.0, uy = cosine[h] / 512.0;
        const double along = l.dx * ux + l.dy * uy;
        const double across = l.dx * uy - l.dy * ux;
        if (along > -200 && std::fabs(across) < 800)
            return reducedeg(head + (across > 0 ? -60 : 60));   // away from the star's side
    }
    return head;
}

void press(uint16_t key)
{
    typekey(key);
    endcommand();
}

void press(char c) { press(keystrokeof(c)); }

// A course asked for while in orbit first takes the ship out of it.
void steer(int16_t head)
{
    const VESSEL &me = thisplayer->ship;
    if (me.inorbit) {
        press('o');
        return;
    }
    head = clearcourse(head);
    if (angleoff(head, me.head) >= 3)
        typenumberline("!h ", head);
}

// Speed by the arrow keys a step at a time, or by warp for a long way.
void speed(int16_t want)
{
    const VESSEL &me = thisplayer->ship;
    if (me.inorbit)
        return;
    const int16_t top = hulllimit(me);
    if (want > top)
        want = top;
    if (want < 0)
        want = 0;
    int16_t now = me.vel;
    if (std::abs(want - now) > 3) {
        typenumberline("!w ", want / 2);
        now = int16_t(want / 2 * 2);
    }
    for (; now < want; ++now) {
        typekey(KEYUP);
        endcommand();
    }
    for (; now > want; --now) {
        typekey(KEYDOWN);
        endcommand();
    }
}

// The speed to fly at: what the hull allows, held back by the engines' heat
// and a low tank.
int16_t cruise(bool hurry)
{
    const VESSEL &me = thisplayer->ship;
    int16_t v = hulllimit(me);
    if (robot.cooling)
        v = std::min<int16_t>(v, int16_t(heatlimit(me) - 1));
    else if (!hurry)
        v = std::min<int16_t>(v, int16_t(heatlimit(me) + 3));
    if (me.fuel < 10000)
        v = std::min<int16_t>(v, fuellimit(me));
    return v < 0 ? int16_t(0) : v;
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

void shields(const PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    const bool threat = danger(enemy);
    int16_t want;
    if (!temper().manageshields)
        want = threat || me.sstat < FULL ? FULL : me.sstat;
    else
        want = threat || me.hstat < FULL || me.inorbit ? FULL : 0;
    if (me.cloaked)
        want = me.sstat;
    // A reserve of fuel stays for the way home.
    if (want > me.sstat + SHIELDSTEP / 2 && me.fuel > 7000 && me.etmp < OVERHEAT - 2000) {
        // A step or two a look: the shields come back slower than a hit.
        const int steps = std::min(robot.orders.level == 3 ? 2 : 1, (want - me.sstat + SHIELDSTEP - 1) / SHIELDSTEP);
        for (int i = 0; i < steps; ++i)
            press(KEYPADPLUS);
    } else if (want < me.sstat - SHIELDSTEP / 2) {
        const int steps = std::min(3, (me.sstat - want) / SHIELDSTEP + 1);
        for (int i = 0; i < steps; ++i)
            press(KEYPADMINUS);
        robot.lastlowered = robot.clock;
    }
}

// Into orbit of a body: head for it, slow down near it, and press o when
// it is the nearest body within reach.
void orbit(const BODY &b)
{
    const VESSEL &me = thisplayer->ship;
    if (me.inorbit) {
        if (me.body != &b)
            press('o');   // out of the wrong orbit first
        return;
    }
    const LOOK l = lookat(b.x, b.y);
    int16_t rng;
    const BODY *nearest = nearestbody(thisplayer, rng);
    if (nearest == &b && rng >= 60 && rng <= 850) {
        press('o');
        return;
    }
    steer(l.bearing);
    speed(int16_t(std::clamp(int(l.dist / 300), 2, int(cruise(false)))));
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

    // The cloak hides the approach; it comes off to fire.
    if (t.cloaks) {
        if (!me.cloaked && l.dist > 6000 && me.fuel > 20000 && me.etmp < 6000)
            press('C');
        else if (me.cloaked && (l.dist < 4000 || me.fuel < 14000 || me.etmp > 10000))
            press('C');
    }

    // Course: for where the other ship will be; close in, circling at
    // phaser range.
    int16_t head = leadbearing(e, t.lead);
    if (t.circles && l.dist < 900)
        head = reducedeg(l.bearing + 80);
    steer(head);
    const int16_t fast = cruise(true);
    speed(l.dist > 3000 ? fast : l.dist > 700 ? std::max<int16_t>(int16_t(fast / 2), 3) : std::max<int16_t>(e.vel, 2));

    if (me.cloaked)
        return;
    const double torpreach = std::min(6500.0, (me.maxtorps + 10) * 400.0);
    if (l.dist > 850 && l.dist < torpreach && me.torpsout < me.maxtorps && me.fuel > 4000 &&
        robot.clock - robot.lasttorp >= t.torpperiod) {
        aim(blur(leadbearing(e, t.lead)));
        press(KEYPADSTAR);
        robot.lasttorp = robot.clock;
    }
    const int32_t power = phaserpower(me);
    if (l.dist < t.phaserreach && me.fuel > power + 2000 && robot.clock - robot.lastphaser >= 10) {
        aim(blur(l.bearing));
        press('p');
        robot.lastphaser = robot.clock;
    }
    // The oldest torpedo close by the target but not on it: set it off.
    if (t.detonates && me.torpsout > 0) {
        const TORP &old = thisplayer->torps[0];
        const int ex = std::abs(int(wrapdiff(old.x, e.x))), ey = std::abs(int(wrapdiff(old.y, e.y)));
        if (ex < 280 && ey < 280 && lookat(old.x, old.y).dist > 900)
            press('D');
    }
}

// Hurt, low on fuel or hot: to a planet of our race, into orbit, and stay
// until mended.
bool repair(PLAYER *enemy)
{
    const VESSEL &me = thisplayer->ship;
    const TEMPER &t = temper();
    const bool hurt = me.hstat < t.retreathull || me.fuel < t.retreatfuel;
    if (robot.mission != REPAIR && !hurt)
        return false;
    if (robot.mission == REPAIR && me.hstat >= FULL && me.fuel > 26000 && me.etmp < 3000) {
        robot.mission = PATROL;   // the next course takes it out of orbit
        return false;
    }
    if (robot.mission != REPAIR) {
        robot.mission = REPAIR;
        robot.target = pickplanet(true, 0);
        // A jump from beside a star puts the enemy far behind at once.
        int16_t rng;
        const BODY *b = nearestbody(thisplayer, rng);
        if (t.jumps && visible(enemy) && b && b->cls >= 3 && rng <= 480 && me.vel > 4 && me.etmp < 500 &&
            me.fuel > 17000) {
            press('j');
            typenumberline("!w ", 0);
        }
    }
    if (t.cloaks && visible(enemy) && !me.cloaked && me.fuel > 4000 && me.etmp < 10000 &&
        lookat(enemy->ship.x, enemy->ship.y).dist < 5000)
        press('C');
    else if (me.cloaked && (!visible(enemy) || me.fuel < 3000 || me.inorbit))
        press('C');
    if (visible(enemy) && !me.cloaked) {
        const LOOK l = lookat(enemy->ship.x, enemy->ship.y);
        if (l.dist < t.phaserreach && me.fuel > phaserpower(me) + 1000 && robot.clock - robot.lastphaser >= 10) {
            aim(blur(l.bearing));
            press('p');
            robot.lastphaser = robot.clock;
        }
    }
    if (robot.target < 0) {
        speed(0);
        return true;
    }
    orbit(planetat(robot.target).mass);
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
            return true;
        }
        const int32_t power = phaserpower(me);
        if (l.dist < 1000 && me.fuel > power + 3000 && robot.clock - robot.lastphaser >= 10 && !me.cloaked) {
            aim(l.bearing);
            press('p');
            robot.lastphaser = robot.clock;
            speed(1);
            return true;
        }
        if (l.dist < 1000 && me.fuel <= power + 3000 && me.armies > pl.armies) {
            orbit(pl.mass);
            return true;
        }
        steer(l.bearing);
        speed(int16_t(std::clamp(int((l.dist - 700) / 250), 2, int(cruise(false)))));
        return true;
    }
    if (me.inorbit && me.body == &pl.mass) {
        press('B');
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
    const LOOK l = lookat(x, y);
    steer(l.bearing);
    speed(cruise(false));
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

} // namespace

void captain()
{
    const VESSEL &me = thisplayer->ship;
    PLAYER *enemy = othership();
    robot.dialling = 0;
    if (robot.calling && !connected) {
        // Back in the game from a call that failed: a while before the next.
        const int pause = std::min(30, 5 << std::min(robot.failedcalls, 3));
        ++robot.failedcalls;
        robot.nextcall = robot.clock + (pause + chance(3)) * SECOND;
    }
    robot.calling = 0;
    logdamage(enemy);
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

    if (me.etmp > 11000)
        robot.cooling = 1;
    else if (me.etmp < 4000)
        robot.cooling = 0;

    shields(enemy);
    if (repair(enemy))
        return;
    // While a planet is to be taken the other ship is fought only when close.
    const double range = visible(enemy) ? lookat(enemy->ship.x, enemy->ship.y).dist : 1e9;
    // One planet taken every ten minutes or so; the rest of the time goes
    // to the hunt.
    const bool conquering = robot.taken < 1 + robot.clock / (10 * 60 * SECOND);
    if (range < 4000 || (range < temper().engage && !conquering)) {
        if (robot.mission != FIGHT)
            robot.target = -1;
        robot.mission = FIGHT;
        fight(enemy);
        return;
    }
    if (robot.mission == FIGHT)
        robot.mission = PATROL;
    if (me.cloaked)
        press('C');
    if (conquering && (fetch() || conquer()))
        return;
    if (visible(enemy)) {
        robot.mission = HUNT;
        fight(enemy);
        return;
    }
    patrol(enemy);
}
