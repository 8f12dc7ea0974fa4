/*
 * Checks how a ship's fuel, engine heat, shields, hull and cloak act on one another. Each test
 * sets the fields of our ship and the frame's ticks, calls one update function and compares the
 * fields afterwards, mostly from tables that sit on both sides of a limit. The last argument of
 * updateshieldsnhull is the command: 1 raises the shields, 0 lowers them, and 3 leaves them alone,
 * so that only the hull repair and the star heat are seen.
 */
#include "simulation/arena.h"
#include "simulation/motion.h"
#include "simulation/shipsystems.h"

namespace {

class ShipSystems : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        me().home = &starbody(4);
    }
};

TEST_F(ShipSystems, FuelFollowsSpeedAgainstTheShieldsAndCloak)
{
    // The rates fit 8 less sstat / 1024, less 3 under cloak, less vel. Full shields at speed 20
    // give 8 - 4 - 20 = -16 a tick, so 3 ticks cost 48.
    const struct { int16_t sstat, cloaked, vel; int perTick; } cases[] = {
        {4096, 0, 4, 0}, {4096, 0, 3, 1}, {4096, 0, 20, -16},
        {4096, 1, 1, 0}, {4096, 1, 0, 1},
        {3072, 0, 5, 0}, {1024, 0, 7, 0}, {0, 0, 8, 0}, {0, 0, 0, 8},
    };
    for (const auto &c : cases) {
        me().sstat = c.sstat, me().cloaked = c.cloaked, me().vel = c.vel;
        me().fuel = 10000;
        ticks = 3;
        updatefuel(thisplayer);
        EXPECT_EQ(me().fuel, 10000 + 3 * c.perTick) << c.sstat << " " << c.cloaked << " " << c.vel;
    }
}

TEST_F(ShipSystems, AnEmptyTankStopsTheShipDropsTheCloakAndAShieldStep)
{
    // The tank is emptied to 0 before the shields drop by a step of 400, from 4096 to 3696. The
    // step's refund of 200 is therefore exactly what is left.
    me().fuel = 5, me().vel = 20, me().cloaked = 1, me().sup = 1;
    updatefuel(thisplayer);
    EXPECT_EQ(me().vel, 0);
    EXPECT_EQ(me().cloaked, 0);
    EXPECT_EQ(me().sstat, 3696);
    EXPECT_EQ(me().sup, 0);
    EXPECT_EQ(me().fuel, 200);   // the lowered step's refund
}

TEST_F(ShipSystems, ALongFrameFillsTheTankWithoutWrapping)
{
    // With no shields a ship at rest gains 8 a tick. 200 ticks would bring 32000 to 33600, past
    // the 16-bit limit of 32767, so the cap has to be applied before the value is stored.
    me().fuel = 32000, me().vel = 0, me().sstat = 0;
    ticks = 200;
    updatefuel(thisplayer);
    EXPECT_EQ(me().fuel, 32000);
}

TEST_F(ShipSystems, RaisingTheShields)
{
    // A step adds 400, capped at 4096, for 300 fuel and 300 heat; full shields are charged too. It
    // needs at least 1600 fuel and at most 16000 heat, and a refused step changes nothing, sup
    // included.
    const struct { int16_t sstat, fuel; int32_t etmp; int16_t after; bool done; } cases[] = {
        {3696, 5000, 0, 4096, true}, {3695, 5000, 0, 4095, true}, {4096, 5000, 0, 4096, true},
        {0, 1600, 16000, 400, true}, {0, 1599, 0, 0, false}, {0, 5000, 16001, 0, false},
    };
    for (const auto &c : cases) {
        me().sstat = c.sstat, me().fuel = c.fuel, me().etmp = c.etmp, me().sup = 0;
        updateshieldsnhull(thisplayer, 1);
        EXPECT_EQ(me().sstat, c.after) << c.sstat;
        EXPECT_EQ(me().fuel, c.done ? c.fuel - 300 : c.fuel) << c.sstat;
        EXPECT_EQ(me().etmp, c.done ? c.etmp + 300 : c.etmp) << c.sstat;
        EXPECT_EQ(me().sup, c.done ? 1 : 0) << c.sstat;
    }
}

TEST_F(ShipSystems, LoweringTheShields)
{
    // The 200 refund needs more than 400 points of shield: 401 leaves 1 and pays, while 400 drops
    // to 0 and pays nothing. The tank stays capped at 32000.
    const struct { int16_t sstat, fuel, after, fuelafter; } cases[] = {
        {400, 1000, 0, 1000}, {401, 1000, 1, 1200}, {4096, 31900, 3696, 32000}, {0, 1000, 0, 1000},
    };
    for (const auto &c : cases) {
        me().sstat = c.sstat, me().fuel = c.fuel, me().sup = 1;
        updateshieldsnhull(thisplayer, 0);
        EXPECT_EQ(me().sstat, c.after) << c.sstat;
        EXPECT_EQ(me().fuel, c.fuelafter) << c.sstat;
        EXPECT_EQ(me().sup, 0);
    }
}

TEST_F(ShipSystems, TheShieldsRepairTheHull)
{
    // The division comes before the ticks: 2048 / 512 = 4, times 3 ticks is 12, while 511 / 512 is
    // 0 and mends nothing.
    const struct { int16_t hstat, sstat, ticks, after; } cases[] = {
        {4090, 4096, 2, 4096}, {1000, 2048, 3, 1012}, {1000, 0, 5, 1000}, {1000, 511, 1, 1000},
    };
    for (const auto &c : cases) {
        me().hstat = c.hstat, me().sstat = c.sstat;
        ticks = c.ticks;
        updateshieldsnhull(thisplayer, 3);
        EXPECT_EQ(me().hstat, c.after) << c.hstat << " " << c.sstat;
    }
}

TEST_F(ShipSystems, EngineTemperatureAndTheOverheatPenalty)
{
    // At full shields the engines cool below speed 5.
    const struct { int32_t etmp; int16_t vel, ticks; int32_t after; bool overheated; } cases[] = {
        {15990, 25, 1, 32010, true}, {16000, 25, 1, 16020, true}, {15980, 25, 1, 16000, false},
        {100, 0, 30, 0, false}, {32010, 0, 2, 32000, true}, {15000, 5, 100, 15000, false},
        {15900, 25, 100, 33900, true},
    };
    for (const auto &c : cases) {
        me().etmp = c.etmp, me().vel = c.vel, me().sstat = 4096, me().cloaked = 0;
        ticks = c.ticks;
        updatetemp(thisplayer);
        EXPECT_EQ(me().etmp, c.after) << c.etmp;
        EXPECT_EQ(me().vel, c.overheated ? 0 : c.vel) << c.etmp;
        EXPECT_EQ(me().sstat, c.overheated ? 3696 : 4096) << c.etmp;
    }
}

TEST_F(ShipSystems, OverheatingDropsTheCloak)
{
    me().etmp = 15999, me().vel = 20, me().cloaked = 1;
    updatetemp(thisplayer);
    EXPECT_GT(me().etmp, 16000);
    EXPECT_EQ(me().cloaked, 0);
}

TEST_F(ShipSystems, TheCloakNeedsCoolEnginesAndFuel)
{
    // Engaging needs heat below 16000 and some fuel. The call is a toggle, and the check after the
    // loop shows that dropping the cloak has neither condition.
    const struct { int32_t etmp; int16_t fuel; int16_t on; } cases[] = {
        {15999, 1, 1}, {16000, 1000, 0}, {0, 0, 0},
    };
    for (const auto &c : cases) {
        me().cloaked = 0, me().etmp = c.etmp, me().fuel = c.fuel;
        updatecloak(thisplayer);
        EXPECT_EQ(me().cloaked, c.on) << c.etmp << " " << c.fuel;
    }
    me().etmp = 20000, me().fuel = 0, me().cloaked = 1;
    updatecloak(thisplayer);
    EXPECT_EQ(me().cloaked, 0);
}

TEST_F(ShipSystems, StarsHeatTheShipByClassOncePerPass)
{
    const struct { int16_t cls; int heat; } cases[] = {{3, 64}, {4, 128}, {5, 64}, {0, 128}};
    for (const auto &c : cases) {
        BODY &star = starbody(2);
        star.x = star.y = 0, star.cls = c.cls;
        me().sstat = 4096;
        // Heat is charged per pass and not per tick: with 7 ticks a class 4 star still takes 128.
        ticks = 7;
        updateshieldsnhull(thisplayer, 3);
        EXPECT_EQ(me().sstat, 4096 - c.heat) << c.cls;
        star.x = star.y = FARAWAY;
    }
}

TEST_F(ShipSystems, OrbitingAClassOnePlanetNearAStarHeatsFiveTimesAFrame)
{
    BODY &star = starbody(2);
    star.x = star.y = 0, star.cls = 3;
    BODY &planet = planetbody(2, 0);
    planet.x = 0, planet.y = 300, planet.cls = 1;
    me().x = 0, me().y = 0;
    // Bearing 90 points toward negative y, so 300 du from a planet at y 300 keeps the orbiting
    // ship beside the star at (0, 0).
    me().inorbit = 1, me().body = &planet, me().orbitdist = 300, me().orbitangle = 90;
    updateshieldsnhull(thisplayer, 3);   // the frame's own pass
    updateship(thisplayer);              // and the orbit's four
    EXPECT_EQ(me().sstat, 4096 - 5 * 64);
}

TEST_F(ShipSystems, StarHeatThatBreaksTheHullReportsItAndKillsTheShip)
{
    BODY &star = starbody(2);
    star.x = star.y = 0, star.cls = 4;
    // With no shields the class 4 heat of 128 goes to the hull: 50 - 128 = -78. That value must be
    // sent before the new ship's hull of 4096 replaces it.
    me().sstat = 0, me().hstat = 50;
    updateshieldsnhull(thisplayer, 3);
    EXPECT_EQ(word(out_packs[0], 4), -78) << "the first message is the status with the broken hull";
    EXPECT_EQ(out_packs[0].data[0], STATUS);
    EXPECT_EQ(me().losses, 1);
    EXPECT_EQ(me().hstat, 4096);
}

} // namespace
