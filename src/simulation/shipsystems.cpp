// The local ship's shields, hull, fuel, engine temperature and cloak.
#include "simulation/shipsystems.h"

#include "simulation/damage.h"

namespace {

constexpr int16_t FULL = 4096;          // shields and hull
constexpr int16_t SHIELDSTEP = 400;
constexpr int16_t FULLTANK = 32000;
constexpr int32_t OVERHEAT = 16000;
constexpr int16_t STARHEATRANGE = 512;

int16_t starheat(const BODY &star) { return star.cls == 3 || star.cls == 5 ? 64 : 128; }

void service(PLAYER *cps)
{
    VESSEL &v = cps->ship;
    if (v.hstat < FULL) {
        // The shields repair the hull: 8 points a tick at full shields.
        const int32_t hull = v.hstat + int32_t(v.sstat) * ticks / 512;
        v.hstat = int16_t(hull < FULL ? hull : FULL);
    }
    // Heat comes once per service pass, whatever the frame's length.
    for (const SYSTEM &sys : systm) {
        const BODY &star = sys.star.mass;
        const int16_t d = damage(starheat(star), STARHEATRANGE, v.x, v.y, star.x, star.y);
        if (damagesequence(d, HEAT, 1))
            return;
    }
}

void raiseshields(VESSEL &v)
{
    if (v.fuel < 1600 || v.etmp > OVERHEAT)
        return;
    v.sup = 1;
    v.sstat = v.sstat < FULL - SHIELDSTEP ? int16_t(v.sstat + SHIELDSTEP) : FULL;
    v.fuel = int16_t(v.fuel - 300);
    v.etmp += 300;
}

void lowershields(VESSEL &v)
{
    v.sup = 0;
    if (v.sstat > SHIELDSTEP) {
        v.sstat = int16_t(v.sstat - SHIELDSTEP);
        v.fuel = v.fuel < FULLTANK - 200 ? int16_t(v.fuel + 200) : FULLTANK;
    } else {
        v.sstat = 0;
    }
}

} // namespace

int32_t fuelthreshold(const VESSEL &v) { return v.cloaked ? 1 : ((FULL - v.sstat) >> 10) + 4; }
int32_t heatthreshold(const VESSEL &v) { return v.cloaked ? 2 : ((FULL - v.sstat) >> 10) + 5; }

void updateshieldsnhull(PLAYER *cps, int func)
{
    switch (func) {
    case 3: service(cps); break;
    case 1: raiseshields(cps->ship); break;
    case 0: lowershields(cps->ship); break;
    default: break;
    }
}

void updatefuel(PLAYER *cps)
{
    VESSEL &v = cps->ship;
    // Wide, so that a long frame's refill cannot wrap a nearly full tank.
    const int32_t fuel = v.fuel - (v.vel - fuelthreshold(v)) * int32_t(ticks);
    if (fuel < 0) {
        v.fuel = 0;
        v.vel = 0;
        updatecloak(cps);   // off if on: it cannot come on with an empty tank
        lowershields(v);
    } else {
        v.fuel = int16_t(fuel > FULLTANK ? FULLTANK : fuel);
    }
}

void updatetemp(PLAYER *cps)
{
    VESSEL &v = cps->ship;
    const int32_t delta = (v.vel - heatthreshold(v)) * int32_t(ticks);
    if (v.etmp < OVERHEAT) {
        v.etmp += delta;
        if (v.etmp > OVERHEAT)
            v.etmp += OVERHEAT;   // overheating costs a long cool-down
    } else {
        v.etmp += delta;
    }
    if (v.etmp < 0)
        v.etmp = 0;
    if (v.etmp > OVERHEAT) {
        updatecloak(cps);   // off if on: it cannot come on while overheated
        lowershields(v);
        v.vel = 0;
    }
}

void updatecloak(PLAYER *cps)
{
    VESSEL &v = cps->ship;
    if (v.cloaked == 1)
        v.cloaked = 0;
    else if (v.etmp < OVERHEAT && v.fuel > 0)
        v.cloaked = 1;
}
