// The stars circle points of their own and the planets circle their stars,
// one step a minute on both machines, each moving its own copy by the same
// rules: the motion never crosses the line.
#include "simulation/planetorbits.h"

#include "simulation/armies.h"
#include "world/trig.h"
#include "world/world.h"

namespace {

// One minute's step along the body's circle about (cx, cy).
void circlestep(BODY &b, int16_t cx, int16_t cy)
{
    b.angle = reducedeg(b.head == 1 ? b.angle - b.inc : b.angle + b.inc);
    b.x = int16_t(cx + stepx(b.radius, b.angle));
    b.y = int16_t(cy + stepy(b.radius, b.angle));
}

} // namespace

void updatesystems()
{
    for (SYSTEM &sys : systm) {
        STAR &star = sys.star;
        if (star.mass.cls != 0)
            circlestep(star.mass, star.xc, star.yc);
        for (PLANET &pl : sys.planet) {
            if (pl.mass.cls == 0)
                continue;
            // About the star where it is now; the planet's draw for an army
            // comes after its own step, before the next planet's.
            circlestep(pl.mass, star.mass.x, star.mass.y);
            minutegrowth(pl);
        }
    }
}
