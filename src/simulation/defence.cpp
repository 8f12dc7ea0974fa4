// Planet defences: once a ship has harmed a planet of a race, every armed
// planet of that race fires phasers at it and launches torpedoes aimed by
// an interception estimate.  Each machine defends against its own ship.
#include "simulation/defence.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "display/tactical.h"
#include "link/messages.h"
#include "platform/random.h"
#include "simulation/damage.h"
#include "simulation/motion.h"
#include "simulation/torpedoes.h"

const int16_t armytypes[9] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

namespace {

constexpr int16_t PHASERRANGE = 1250;
constexpr int16_t TORPHIT = 2000;
constexpr int16_t TORPREACH = 8000;
constexpr int32_t TORPSPEED = 32;

bool validrace(int16_t armytype) { return armytype >= 0 && armytype <= 8; }

// About one second in eleven: r * 100 / 32767 above 90.
bool planetfires() { return int32_t(rnd()) * 100 / 32767 > 90; }

} // namespace

void markhostile(VESSEL &v, int16_t armytype)
{
    if (validrace(armytype))
        v.hostiles = int16_t(v.hostiles | armytypes[armytype]);
}

void defendsystems()
{
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int p = 0; p < 3; ++p)
            if (hostile(s, p, thisplayer))
                defendplanet(s, p, thisplayer);
}

int hostile(int star, int planet, PLAYER *p)
{
    const int16_t race = systm[star].planet[planet].armytype;
    return validrace(race) && (armytypes[race] & p->ship.hostiles) != 0;
}

void defendplanet(int s, int p, PLAYER *pl)
{
    const PLANET &planet = systm[s].planet[p];
    const BODY &at = planet.mass;
    const VESSEL &ship = pl->ship;
    // Below 0 as well: the copies of a count may drift apart, and a negative
    // power would heal the ship it hits.  Twice 16,384 armies or more is past
    // 16 bits: the power is counted wide.
    if (planet.armies <= 0)
        return;
    const int32_t pwr = 2 * int32_t(planet.armies);
    if (planetfires() && damage(pwr, PHASERRANGE, at.x, at.y, ship.x, ship.y) != 0) {
        const int16_t a = findangle(wrapdiff(ship.y, at.y), wrapdiff(ship.x, at.x));
        sendplanetphasermsg(planet, a, pwr);
        execplanetphasermsg(at.x, at.y, a, pwr);
    }
    if (ship.cloaked)
        return;
    if (planetfires() && damage(TORPHIT, TORPREACH, at.x, at.y, ship.x, ship.y) != 0) {
        int16_t timer = 0;
        const int16_t a = intercept(ship, planet, timer);
        if (timer != 0 && launchplanettorp(s, p, a, timer))
            sendplanettorpmsg(s, p, a);
    }
}

int16_t intercept(const VESSEL &ship, const PLANET &p, int16_t &timer)
{
    int32_t course = 0;
    const int32_t range = intercept2(ship.x, ship.y, ship.head, ship.vel, p.mass.x, p.mass.y, course, TORPSPEED);
    timer = int16_t(range / TORPSPEED);
    return int16_t(course);
}

int32_t intercept2(int32_t tx, int32_t ty, int32_t th, int32_t tv,
                   int32_t ix, int32_t iy, int32_t &ih, int32_t iv)
{
    // The planet's own coordinates, not wrapped: a target across the seam
    // of the torus is out of reach.
    const int32_t sdx = tx - ix, sdy = ty - iy;
    const double rad = th * std::numbers::pi / 180.0;
    const double vx = tv * std::cos(rad), vy = -tv * std::sin(rad);
    double range = std::sqrt(double(sdx) * sdx + double(sdy) * sdy);
    double irtime = range / iv;
    double diff = 10000000.0;
    int count = 0;
    double oldrng;
    do {
        // Where the target will be when the torpedo gets to where it is.
        const double trtime = irtime;
        const double dx = std::trunc(vx * trtime) + sdx;
        const double dy = std::trunc(vy * trtime) + sdy;
        oldrng = range;
        range = std::sqrt(dx * dx + dy * dy);
        irtime = range / iv;
        const double olddiff = diff;
        diff = std::fabs(trtime - irtime);
        if (diff >= olddiff || ++count > 100)
            return 0;
    } while (std::fabs(range - oldrng) > 10);
    if (range > TORPREACH)
        return 0;
    // The course points at the target as it is now: the estimate sets only
    // the run time.
    ih = findangle(int16_t(ty - iy), int16_t(tx - ix));
    return int32_t(range);
}

void execplanetphasermsg(int16_t px, int16_t py, int16_t angle, int32_t power)
{
    const VESSEL &me = thisplayer->ship;
    displayplanetphaser(px, py, angle);
    if (std::abs(angle - findangle(wrapdiff(me.y, py), wrapdiff(me.x, px))) >= 10)
        return;
    const int16_t d = damage(power, PHASERRANGE, me.x, me.y, px, py);
    if (d != 0)
        damagesequence(d, PHASERHIT, 1);
}
