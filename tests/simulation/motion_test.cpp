/*
 * Checks how the local ship moves: free flight, orbits, speed keys, jumps, and the search for the
 * nearest body and its bearing. The fixture clears the neighbourhood of the origin, and each test
 * puts a body there, sets the ship's fields and, for timed motion, the global ticks as the frame's
 * length. One call then does the work and the test compares the ship's fields. Expected positions
 * come from whole-number table arithmetic, so they often differ by one from the exact value.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "simulation/motion.h"
#include "support/reset.h"
#include "world/trig.h"
#include "world/world.h"

namespace {

// The local ship alone near the origin; every star far away in a corner of
// the torus, and one body (a class 3 star of system 0) where a test puts it.
class Motion : public testing::Test {
protected:
    void SetUp() override
    {
        maketrigtables();
        resetgame();
        // Has to follow resetgame(), and tests place their own bodies only after this, or these
        // lines would move them away again.
        for (auto &sys : systm)
            sys.star.mass.x = sys.star.mass.y = 30000;
        me().maxwarp = 20;
        me().hstat = me().sstat = 4096;
        me().fuel = 32000;
        gettinghelp = 1;   // no drawing
    }
    // The flag is global and would otherwise stay set for the tests that follow.
    void TearDown() override { gettinghelp = 0; }
    static VESSEL &me() { return thisplayer->ship; }
    // Each call moves the same star, so a test has one such body at a time, and the returned
    // reference stays valid but shows the new place.
    static BODY &body(int16_t x, int16_t y, int16_t cls = 3)
    {
        BODY &b = systm[0].star.mass;
        b.x = x, b.y = y, b.cls = cls;
        return b;
    }
};

// A step is the table value times speed times ticks, shifted right by 9, and the table peaks at
// 511. The shift rounds down: 5110 >> 9 is 9 going right, but -5110 >> 9 is -10 going left. At
// speed 1 the ship therefore stands still to the right and moves one du to the left, which the
// wrap check at the end uses.
TEST_F(Motion, FreeFlightFollowsTheTablesAndWraps)
{
    const struct { int16_t head, vel, ticks; int dx, dy; } cases[] = {
        {0, 10, 1, 9, 0}, {270, 5, 2, 0, 9}, {90, 10, 1, 0, -10}, {180, 2, 5, -10, 0}, {0, 1, 1, 0, 0},
    };
    for (const auto &c : cases) {
        me().x = me().y = 0;
        me().head = c.head, me().vel = c.vel, ticks = c.ticks;
        updateship(thisplayer);
        EXPECT_EQ(me().x, c.dx) << c.head;
        EXPECT_EQ(me().y, c.dy) << c.head;
    }
    me().x = -32768, me().head = 180, me().vel = 1, ticks = 1;
    updateship(thisplayer);
    EXPECT_EQ(me().x, 32767);
}

// Orbits are entered from 50 to 900 du, and the orbital speed falls with distance. The direction
// comes from the distance's lowest bit: 300 is even and gives 0, 301 is odd and gives 1.
TEST_F(Motion, OrbitEntryReachAndSpeed)
{
    const struct { int16_t dist; int inorbit, vel, dir; } cases[] = {
        {49, 0, 0, 0}, {50, 1, 3, 0}, {282, 1, 3, 0}, {283, 1, 2, 1}, {300, 1, 2, 0}, {301, 1, 2, 1},
        {849, 1, 0, 1}, {900, 1, 0, 0}, {901, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // tendorbiter() also ends an orbit, so the ship must be out of orbit before each case.
        me().inorbit = 0, me().vel = 0;
        body(c.dist, 0);
        me().x = me().y = 0;
        tendorbiter(thisplayer);
        EXPECT_EQ(me().inorbit, c.inorbit) << c.dist;
        if (c.inorbit) {
            EXPECT_EQ(me().vel, c.vel) << c.dist;
            EXPECT_EQ(me().orbitdir, c.dir) << c.dist;
            EXPECT_EQ(me().orbitdist, c.dist);
        }
    }
}

TEST_F(Motion, AShipStraightAboveABodyOrbitsFromItsRight)
{
    BODY &b = body(1000, 1000);
    me().x = 1000, me().y = 700;   // 300 du straight up: an even distance, counter-clockwise
    tendorbiter(thisplayer);
    ASSERT_EQ(me().inorbit, 1);
    // With no horizontal difference the bearing comes out as 0, so the next update puts the ship
    // to the right of the body rather than above it.
    EXPECT_EQ(me().orbitangle, 0);
    EXPECT_EQ(me().head, 180);
    me().vel = 0;
    updateship(thisplayer);
    EXPECT_EQ(me().x, b.x + ((511 * 300) >> 9));
    EXPECT_EQ(me().y, b.y);
    // This second call leaves the orbit and turns the ship to 90, straight up, the way it was
    // travelling.
    tendorbiter(thisplayer);
    EXPECT_EQ(me().head, 90);
    EXPECT_EQ(me().inorbit, 0);
}

TEST_F(Motion, TheOrbitAngleStaysInRangeInALongFrame)
{
    body(0, 0);
    me().x = 100, me().y = 0;
    tendorbiter(thisplayer);
    me().orbitdir = 1;
    ticks = 500;
    updateship(thisplayer);
    EXPECT_GE(me().orbitangle, 0);
    EXPECT_LT(me().orbitangle, 360);
    // 3 degrees a tick for 500 ticks is -1500, and -1500 % 360 is -60 in C++; adding 360 brings it
    // to 300.
    EXPECT_EQ(me().orbitangle, ((0 - 3 * 500) % 360 + 360) % 360);
}

TEST_F(Motion, SpeedKeysInOrbitLeaveItAtEightTimesTheOrbitalSpeed)
{
    body(0, 0);
    me().x = 100, me().y = 0;
    tendorbiter(thisplayer);
    ASSERT_EQ(me().vel, 3);
    decreasevelocity();
    EXPECT_EQ(me().inorbit, 0);
    // The speed fits one step on the orbital speed and then the factor: (3 - 1) * 8 = 16 here, and
    // (3 + 1) * 8 = 32 for the other key below.
    EXPECT_EQ(me().vel, 16);

    // This far out the orbital speed is 0, and slowing down must not make it negative.
    me().x = 880, me().y = 0, me().vel = 0;
    tendorbiter(thisplayer);
    ASSERT_EQ(me().vel, 0);
    decreasevelocity();
    EXPECT_EQ(me().vel, 0);
    me().x = 100, me().y = 0, me().vel = 0;
    tendorbiter(thisplayer);
    increasevelocity();
    EXPECT_EQ(me().vel, 32);
}

// A star's heat that destroys the ship in one of an orbit's extra service
// passes: the ship is rebuilt near its home star, out of orbit, and stays
// there.
TEST_F(Motion, AShipDestroyedInOrbitIsRebuiltAtHome)
{
    BODY &home = systm[5].star.mass;
    home.x = 10000, home.y = -10000, home.cls = 4;
    me().home = &home;
    BODY &planet = systm[1].planet[0].mass;
    planet.x = 0, planet.y = 0, planet.cls = 1, planet.id = 5;
    // The star is about 107 du from the ship and the planet 100, so the planet is still the
    // nearest body and the one orbited.
    systm[1].star.mass.x = 0, systm[1].star.mass.y = 40, systm[1].star.mass.cls = 4;   // a hot star beside it
    me().x = 100, me().y = 0;
    tendorbiter(thisplayer);
    ASSERT_EQ(me().inorbit, 1);
    ASSERT_EQ(me().body, &planet);
    me().sstat = 0, me().hstat = 10;
    updateship(thisplayer);
    EXPECT_EQ(me().losses, 1);
    EXPECT_EQ(me().inorbit, 0);
    EXPECT_EQ(me().hstat, 4096);
    EXPECT_LE(std::abs(wrapdiff(me().x, home.x)), 8192);
    EXPECT_LE(std::abs(wrapdiff(me().y, home.y)), 8192);
}

TEST_F(Motion, TheHullLimitsTheSpeed)
{
    me().hstat = 4096 - 2 * 204;   // two steps of 4096 / 20 damage
    EXPECT_EQ(hulllimit(me()), 18);
    // Above the limit, the key that speeds up brings the speed down to 18 instead.
    me().vel = 20;
    increasevelocity();
    EXPECT_EQ(me().vel, 18);
    me().vel = 17;
    increasevelocity();
    EXPECT_EQ(me().vel, 18);
}

TEST_F(Motion, JumpsNearAStar)
{
    body(0, 0, 4);
    // A jump covers 2048 du for each unit of speed, and the heat rises by as much as the fuel
    // falls. Speed 20 gives 40960 * 511 >> 9 = 40880 du, which wraps around the torus, hence the
    // cast below. Speeds 0 and 1 do not jump.
    const struct { int16_t vel, head; int fuel, dx; } cases[] = {
        {0, 0, 32000, 0}, {1, 0, 32000, 0}, {3, 0, 32000 - 10666, (6144 * 511) >> 9},
        {20, 0, 16000, 40880}, {20, 180, 16000, -40880},
    };
    for (const auto &c : cases) {
        me().x = 100, me().y = 0, me().vel = c.vel, me().head = c.head, me().fuel = 32000, me().etmp = 0;
        execjump();
        EXPECT_EQ(me().fuel, c.fuel) << c.vel;
        EXPECT_EQ(me().etmp, 32000 - c.fuel) << c.vel;
        EXPECT_EQ(me().x, int16_t(100 + c.dx)) << c.vel;
    }
    // Too little fuel: the jump is made and the tanks are empty.
    me().x = 100, me().vel = 4, me().fuel = 100;
    execjump();
    EXPECT_EQ(me().fuel, 0);
    EXPECT_NE(me().x, 100);
    // Too far from the star, or next to a planet: nothing.
    me().x = 501, me().fuel = 32000, me().vel = 20;
    execjump();
    EXPECT_EQ(me().fuel, 32000);
    body(0, 0, 1);
    me().x = 100;
    execjump();
    EXPECT_EQ(me().fuel, 32000);
}

TEST_F(Motion, NearestBodyKeepsTheFirstOfEqualDistancesAndStopsAtAnEmptySlot)
{
    systm[3].star.mass.x = 500, systm[3].star.mass.y = 0, systm[3].star.mass.cls = 3;
    systm[2].star.mass.x = -500, systm[2].star.mass.y = 0, systm[2].star.mass.cls = 5;
    me().x = me().y = 0;
    int16_t rng;
    EXPECT_EQ(nearestbody(thisplayer, rng), &systm[2].star.mass);
    EXPECT_EQ(rng, 500);
    // A class 2 star is never a nearest body; an empty slot ends its system's planets.
    systm[2].star.mass.cls = 2;
    // Clearing the slot gives it class 0, which ends the search in this system, so the planet only
    // 10 du away in the next slot is never considered.
    systm[1].planet[1].mass = {};
    systm[1].planet[1].mass.x = 30000;
    systm[1].planet[2].mass.cls = 1;
    systm[1].planet[2].mass.x = 10;
    systm[1].planet[0].mass.cls = 1;
    systm[1].planet[0].mass.x = 400;
    EXPECT_EQ(nearestbody(thisplayer, rng), &systm[1].planet[0].mass);
    EXPECT_EQ(rng, 400);
}

TEST_F(Motion, ADistanceTooLongForSixteenBitsIsTheLongestThereIs)
{
    for (auto &sys : systm)
        sys.star.mass.x = sys.star.mass.y = -32768;   // 46341 du away, corner to corner
    me().x = me().y = 0;
    int16_t rng;
    nearestbody(thisplayer, rng);
    // Cut to 16 bits, 46341 would read as -19195 and look closer than any star; the cap keeps it
    // far away.
    EXPECT_EQ(rng, 32767);
    me().vel = 20;
    execjump();
    EXPECT_EQ(me().x, 0) << "no jump that far from any star";
}

TEST(FindAngle, BearingsComeOutAsTheGameHasThem)
{
    // The arguments are dy first, and y grows downward, so a negative dy points up. Angles are cut
    // to whole degrees, which turns 180 into 179 and 45 into 44, and a dx of 0 gives 0 both up and
    // down.
    const struct { int16_t dy, dx, a; } cases[] = {
        {0, 5, 0}, {-5, 0, 0}, {0, -5, 179}, {5, 0, 0}, {-5, 1, 78}, {-1, 1, 44}, {0, 0, 0},
        {5, 5, 315}, {5, -5, 225}, {-5, -5, 134},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findangle(c.dy, c.dx), c.a) << c.dy << "," << c.dx;
}

} // namespace
