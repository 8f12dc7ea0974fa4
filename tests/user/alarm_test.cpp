// The user side's planets move on the host's minute alarm.
#include <gtest/gtest.h>

#include "link/twoships.h"
#include "world/trig.h"

namespace {

TEST(alarm, EachMinuteAlarmFromTheHostMovesTheUsersPlanets)
{
    maketrigtables();
    resettwoships();
    STAR &star = systm[3].star;
    star.mass.cls = 4, star.mass.head = 1, star.mass.inc = 1, star.mass.radius = 1000;
    BODY &planet = systm[3].planet[0].mass;
    planet.cls = 1, planet.inc = 25, planet.radius = 2000;
    // Both angles follow from the values above: with head 1 the star counts down, 359, 358, 357,
    // while the planet, its head not set here, gains its inc of 25 a minute: 25, 50, 75.
    for (int minute = 1; minute <= 3; ++minute) {
        execpacket(makepacket({7, 0x31}));
        EXPECT_EQ(star.mass.angle, 360 - minute) << minute;
        EXPECT_EQ(planet.angle, 25 * minute) << minute;
    }
    EXPECT_EQ(foreignalarms, 0u);
}

} // namespace
