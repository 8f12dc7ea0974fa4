// How the robot flies: the keys for a course, a speed, an aim and an
// orbit, each typed as a person types it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "input/keyboard.h"
#include "platform/keyboard.h"
#include "robot/crew.h"
#include "simulation/motion.h"
#include "simulation/shipsystems.h"
#include "world/trig.h"
#include "world/world.h"

int16_t heatlimit(const VESSEL &v) { return int16_t(heatthreshold(v)); }
int16_t fuellimit(const VESSEL &v) { return int16_t(fuelthreshold(v)); }

void aim(int16_t bearing) { typenumberline("s", bearing); }

namespace {

// Whether a course passes a star's heat within the next 2500 du, and on
// which side of the course the first such star lies (1: to the right).
bool blocked(int16_t head, int &side)
{
    const int h = reducedeg(head);
    const double ux = sine[h] / 512.0, uy = cosine[h] / 512.0;
    for (const SYSTEM &sys : systm) {
        const BODY &star = sys.star.mass;
        if (star.cls < 3 || &sys - systm == robot.jumpstar)   // the star to jump from is gone to
            continue;
        const LOOK l = lookat(star.x, star.y);
        if (l.dist > 2500)
            continue;
        const double along = l.dx * ux + l.dy * uy;
        const double across = l.dx * uy - l.dy * ux;
        if (along > -200 && std::fabs(across) < 800) {
            side = across > 0 ? 1 : -1;
            return true;
        }
    }
    return false;
}

// A course that keeps clear of the stars' heat: the one asked for, or the
// nearest to it either way that is clear of every star, on the side taken
// last time while the way stays blocked (two stars either side of the
// course would otherwise send it from one to the other).
int16_t clearcourse(int16_t head)
{
    int side = 0;
    if (!blocked(head, side)) {
        robot.avoidside = 0;
        return head;
    }
    // A turn of the course by -side takes it away from the star.
    const int first = robot.avoidside ? robot.avoidside : side;
    for (int turn = 30; turn <= 150; turn += 30)
        for (const int way : {first, -first}) {
            const int16_t h = reducedeg(head - way * turn);
            int ignored;
            if (!blocked(h, ignored)) {
                robot.avoidside = way;
                return h;
            }
        }
    robot.avoidside = first;
    return reducedeg(head - first * 90);
}

} // namespace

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

// Speed by the arrow keys a step at a time, or by warp for a long way.  A
// ship at speed 1 on a course between north and east does not move at all
// (its step rounds down to nothing), so the robot stops or flies at 2.
void throttle(int16_t want)
{
    const VESSEL &me = thisplayer->ship;
    if (me.inorbit)
        return;
    const int16_t top = hulllimit(me);
    if (want == 1)
        want = SLOWEST;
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
    // Cloaked on a low tank the fuel's speed is 1: too slow to go anywhere.
    return std::max<int16_t>(v, SLOWEST);
}

// C is a toggle: pressed only when the ship's cloak, as it is now, differs
// from the one wanted, and no sooner than a few seconds after the last
// press.
void setcloak(bool on)
{
    const VESSEL &me = thisplayer->ship;
    if ((me.cloaked != 0) == on || robot.clock - robot.lastcloak < CLOAKHOLD)
        return;
    press('C');
    robot.lastcloak = robot.clock;
    if (on)
        std::fprintf(stderr, "robot: cloak (fuel %d)\n", me.fuel);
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
    throttle(int16_t(std::min(std::max(int(l.dist / 300), int(SLOWEST)), int(cruise(false)))));
}
