/*
 * Checks one updatesystems pass over a star, a planet and an empty slot: the star steps first, and
 * the planet is then placed around the star's new position.
 */
#include "simulation/arena.h"
#include "simulation/planetorbits.h"
#include "world/trig.h"

namespace {

using PlanetOrbits = Arena;

TEST_F(PlanetOrbits, StarsAndPlanetsStepAlongTheirCircles)
{
    STAR &star = systm[3].star;
    // head picks the direction: the star at 0 steps back by 1 and wraps to 359, while the planet
    // at 350 steps on by 25 to 375, which becomes 15.
    star.mass.cls = 4, star.mass.head = 1, star.mass.inc = 1, star.mass.angle = 0, star.mass.radius = 1000;
    star.xc = 100, star.yc = -100;
    BODY &planet = planetbody(3, 2);
    planet.cls = 2, planet.head = 0, planet.inc = 25, planet.angle = 350, planet.radius = 2000;
    BODY &empty = planetbody(3, 1);
    empty.x = 77, empty.angle = 5, empty.inc = 10;
    updatesystems();
    EXPECT_EQ(star.mass.angle, 359);
    EXPECT_EQ(star.mass.x, 100 + ((sine[359] * 1000) >> 9));
    EXPECT_EQ(star.mass.y, -100 + ((cosine[359] * 1000) >> 9));
    EXPECT_EQ(planet.angle, 15);
    EXPECT_EQ(planet.x, star.mass.x + ((sine[15] * 2000) >> 9)) << "about the star where it is now";
    EXPECT_EQ(planet.y, star.mass.y + ((cosine[15] * 2000) >> 9));
    EXPECT_EQ(empty.angle, 5) << "an empty slot never moves";
    EXPECT_EQ(empty.x, 77);
}

} // namespace
