/*
 * Checks how armies pass between our ship and the planet it orbits, and how garrisons grow.
 * orbit() puts the ship over a planet, beam_up() or beam_down() handles one army per call and
 * returns 1 or 0, and the tests then compare the counts on both sides, the planet's race and the
 * BEAM messages in the transmit ring. The growth tests need no ship and call updatesystems() and
 * updatearmies() directly. Galaxy and ship are shared globals, so a loop over cases sets again
 * whatever it reuses.
 */
#include "simulation/armies.h"
#include "simulation/arena.h"
#include "simulation/planetorbits.h"

namespace {

constexpr int16_t RACE = 4;   // our ship's, id 0x30

class Armies : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        // Stars get ids 4s and planets 4s + 1 + p, so planet 1 of system 5 is 22. The ship holds
        // just a pointer to a body, and the id is what ties that body to a planet slot.
        for (int s = 0; s < NSYSTEMS; ++s) {
            starbody(s).id = int16_t(4 * s);
            for (int p = 0; p < 3; ++p)
                planetbody(s, p).id = int16_t(4 * s + 1 + p);
        }
        me().maxwarp = 10;
    }
    // In orbit around planet p of system s, which holds armies of race.
    static PLANET &orbit(int s, int p, int16_t cls, int16_t armies, int16_t race)
    {
        PLANET &pl = systm[s].planet[p];
        pl.mass.cls = cls, pl.armies = armies, pl.armytype = race;
        me().inorbit = 1;
        me().body = &pl.mass;
        return pl;
    }
    static void expectbeam(int s, int p, int count)
    {
        const packet &m = lastsent(BEAM);
        EXPECT_EQ(m.data[1], OURID);
        EXPECT_EQ(m.data[2], s);
        EXPECT_EQ(m.data[3], p);
        // The count is a signed byte: -1 for an army taken up or a defender killed, 1 for an army
        // landed.
        EXPECT_EQ(int8_t(m.data[4]), count);
        EXPECT_EQ(m.data[5], RACE);
    }
};

TEST_F(Armies, BeamingUpFillsTheShipToItsCapacity)
{
    // The capacities fit 40 - 2 * maxwarp: warp 10 leaves room for 20, and warp 20 for none, so
    // there the first call is refused.
    const struct { int16_t maxwarp, capacity; } cases[] = {{2, 36}, {4, 32}, {10, 20}, {20, 0}};
    for (const auto &c : cases) {
        PLANET &pl = orbit(5, 1, 2, 100, RACE);
        me().maxwarp = c.maxwarp, me().armies = 0;
        int moved = 0;
        while (beam_up() == 1)
            ++moved;
        EXPECT_EQ(moved, c.capacity) << c.maxwarp;
        EXPECT_EQ(me().armies, c.capacity);
        EXPECT_EQ(pl.armies, 100 - c.capacity);
    }
    EXPECT_EQ(sent(BEAM), 36 + 32 + 20);
    expectbeam(5, 1, -1);
}

TEST_F(Armies, TheLastArmyLeavesThePlanetOfItsRace)
{
    PLANET &pl = orbit(2, 2, 1, 1, RACE);
    EXPECT_EQ(beam_up(), 1);
    EXPECT_EQ(pl.armies, 0);
    EXPECT_EQ(pl.armytype, RACE);
    EXPECT_EQ(beam_up(), 0) << "nothing left";
}

TEST_F(Armies, BeamingUpIsRefused)
{
    orbit(2, 0, 1, 10, 6);
    EXPECT_EQ(beam_up(), 0) << "another race's planet";
    orbit(2, 0, 1, 10, RACE);
    me().body = &starbody(2);
    starbody(2).cls = 3;
    EXPECT_EQ(beam_up(), 0) << "a star";
    // The body is our own planet with its ten armies again, which leaves the missing orbit as the
    // ground for refusal.
    me().inorbit = 0;
    me().body = &planetbody(2, 0);
    EXPECT_EQ(beam_up(), 0) << "not in orbit";
    EXPECT_EQ(out_sequence, 0);
    EXPECT_EQ(me().armies, 0);
}

TEST_F(Armies, BeamingDownReinforcesAttacksAndCaptures)
{
    // Over a hostile garrison one attacker is traded for one defender. When the last defender
    // falls, the planet changes race if the ship still has an army: 2 onto 1 captures, 1 onto 1
    // does not. With no defenders the army is simply added, even to a negative count: -2 + 1 = -1.
    const struct { int16_t shiparmies, planetarmies, planetrace, afterarmies, afterrace, count; } cases[] = {
        {5, 7, RACE, 8, RACE, 1},   // reinforcement
        {1, 1, 6, 0, 6, -1},        // both die, the planet keeps its race
        {2, 1, 6, 0, RACE, -1},     // captured with no armies yet
        {2, 3, 6, 2, 6, -1},        // one defender and one attacker die
        {3, 0, 0, 1, RACE, 1},      // a landing on a bombed-out planet
        {3, -2, 6, -1, RACE, 1},
    };
    for (const auto &c : cases) {
        PLANET &pl = orbit(7, 1, 2, c.planetarmies, c.planetrace);
        me().armies = c.shiparmies, me().hostiles = 0;
        EXPECT_EQ(beam_down(), 1);
        EXPECT_EQ(me().armies, c.shiparmies - 1);
        EXPECT_EQ(pl.armies, c.afterarmies) << c.shiparmies << " onto " << c.planetarmies;
        EXPECT_EQ(pl.armytype, c.afterrace) << c.shiparmies << " onto " << c.planetarmies;
        expectbeam(7, 1, c.count);
        const bool attack = c.planetarmies > 0 && c.planetrace != RACE;
        EXPECT_EQ(me().hostiles, attack ? 1 << c.planetrace : 0);
    }
}

TEST_F(Armies, ACapturedPlanetTakesTheNextArmyAsItsFirst)
{
    PLANET &pl = orbit(7, 0, 1, 1, 3);
    me().armies = 2;
    beam_down();
    ASSERT_EQ(pl.armytype, RACE);
    beam_down();
    EXPECT_EQ(pl.armies, 1);
    EXPECT_EQ(me().armies, 0);
    EXPECT_EQ(beam_down(), 0) << "no armies aboard";
}

TEST_F(Armies, BeamingDownNowhere)
{
    me().armies = 3;
    BODY &star = starbody(1);
    star.cls = 4;
    me().inorbit = 1, me().body = &star;
    EXPECT_EQ(beam_down(), 0) << "onto a star";
    star.cls = 0;
    EXPECT_EQ(beam_down(), 1) << "a body of no class: the army is lost";
    EXPECT_EQ(me().armies, 2);
    EXPECT_EQ(out_sequence, 0);
    me().inorbit = 0;
    EXPECT_EQ(beam_down(), 0);
}

TEST_F(Armies, PlanetsGrowByClass)
{
    PLANET &one = systm[1].planet[0];
    PLANET &two = systm[1].planet[1];
    PLANET &none = systm[1].planet[2];
    one.mass.cls = 1, two.mass.cls = 2, none.mass.cls = 0;
    one.armies = two.armies = none.armies = 0;
    const int minutes = 4000;
    for (int i = 0; i < minutes; ++i)
        updatesystems();
    // Class 1 grows in about a quarter of the calls, 1000 of 4000, and class 2 in about a sixth,
    // 666. At one army per draw the standard deviations are near 27 and 24, so the margins are
    // about five of them wide.
    EXPECT_NEAR(one.armies, minutes * 8192 / 32768, 140);
    EXPECT_NEAR(two.armies, minutes * 5462 / 32768, 120);
    EXPECT_EQ(none.armies, 0);

    updatearmies();
    EXPECT_EQ(none.armies, 0);
    one.armies = 10, two.armies = 10;
    updatearmies();
    EXPECT_EQ(one.armies, 22);
    EXPECT_EQ(two.armies, 14);
}

TEST_F(Armies, GrowthStopsAtWhatSixteenBitsHold)
{
    PLANET &pl = systm[4].planet[0];
    pl.mass.cls = 1, pl.armies = 32760;
    updatearmies();
    EXPECT_EQ(pl.armies, 32767);
    // Fifty calls at one chance in four make it all but certain that growth is tried at the limit.
    for (int i = 0; i < 50; ++i)
        updatesystems();
    EXPECT_EQ(pl.armies, 32767);
}

// A body of a planet's class whose id names no planet slot (a star of class
// 1, a damaged galaxy) is no planet: nothing is beamed up from it, and an
// army beamed down is lost as over any other body, with no planet touched.
TEST_F(Armies, ABodyWhoseIdNamesNoPlanetIsNoPlanet)
{
    me().armies = 5;
    BODY &star = starbody(3);
    star.cls = 1;
    me().inorbit = 1;
    me().body = &star;
    EXPECT_EQ(beam_up(), 0);
    EXPECT_EQ(beam_down(), 1);
    PLANET &pl = orbit(2, 0, 2, 3, RACE);
    // 400 is a multiple of four, the form of a star's id, so the class says planet while the id
    // does not.
    pl.mass.id = 400;
    EXPECT_EQ(beam_up(), 0);
    EXPECT_EQ(beam_down(), 1);
    EXPECT_EQ(me().armies, 3);
    EXPECT_EQ(pl.armies, 3);
    EXPECT_EQ(sent(BEAM), 0);
}

} // namespace
