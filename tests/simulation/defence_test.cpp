/*
 * Runs the planets' defence against our own ship and checks who fires, how often, how hard and
 * with what aim. A test places planets with planetat, marks races as hostile in me().hostiles,
 * calls defendsystems through seconds or its own loop, then reads the outgoing packets, torplist
 * and the ship's sstat and hstat. Firing is a matter of chance, so the tests run hundreds of
 * rounds and check a bound, a rough count or the first shot. The beam handler and the interception
 * estimate are also called directly, with exact figures.
 */
#include <cmath>

#include "simulation/arena.h"
#include "simulation/damage.h"
#include "simulation/defence.h"
#include "simulation/motion.h"

namespace {

class Defence : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        me().home = &starbody(4);
    }
    // Writes into the live slot of systm and returns a reference to it, so a test can compare
    // messages with the planet afterwards.
    static PLANET &planetat(int s, int p, int16_t x, int16_t y, int16_t armies, int16_t race)
    {
        PLANET &pl = systm[s].planet[p];
        pl.mass.x = x, pl.mass.y = y, pl.armies = armies, pl.armytype = race;
        return pl;
    }
    // A few minutes of the once-a-second defence.
    static void seconds(int n)
    {
        // No updateplanettorps runs between the rounds, so launched torpedoes stay on torplist for
        // the test to find.
        for (int i = 0; i < n; ++i)
            defendsystems();
    }
};

TEST_F(Defence, AShipThatHasHarmedNoPlanetIsNeverFiredUpon)
{
    // Armed planets of race s % 9 stand close around the ship, system 5's first one at (0, 0), so
    // hostiles being clear is what keeps them quiet.
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int p = 0; p < 3; ++p)
            planetat(s, p, int16_t(300 * p), int16_t(200 * s - 1000), 500, int16_t(s % 9));
    seconds(300);
    EXPECT_EQ(out_sequence, 0);
    EXPECT_EQ(torplist, nullptr);
    EXPECT_EQ(me().sstat, 4096);
}

TEST_F(Defence, HostilityIsByRace)
{
    // hostiles holds one bit per race, bit r for race r: 1 stands for race 0 and 1 << 8 for race
    // 8. A race past 8 has no bit and is never hostile.
    planetat(0, 0, 0, 0, 1, 0);
    planetat(0, 1, 0, 0, 1, 8);
    me().hostiles = 1;   // has harmed a nonaligned planet
    EXPECT_EQ(hostile(0, 0, thisplayer), 1);
    EXPECT_EQ(hostile(0, 1, thisplayer), 0);
    me().hostiles = 1 << 8;
    EXPECT_EQ(hostile(0, 1, thisplayer), 1);
    systm[0].planet[1].armytype = 9;
    EXPECT_EQ(hostile(0, 1, thisplayer), 0) << "no such race";
}

TEST_F(Defence, AfterHarmingANonalignedPlanetTheNonalignedFightBackAndTheRacesStayQuiet)
{
    // Only this planet has both a hostile race and armies. The other two differ in one condition
    // each, so a packet with their position or numbers would show which condition was ignored.
    PLANET &nonaligned = planetat(3, 1, 600, 0, 40, 0);
    planetat(5, 0, -600, 0, 40, 2);
    planetat(6, 2, 0, 600, 0, 0);   // no armies: nothing to fire with
    me().hostiles = 1;
    me().sstat = 4096, me().hstat = 4096;
    seconds(400);
    ASSERT_GT(sent(PLANETPHASER), 0);
    ASSERT_GT(sent(PLANETTORP), 0);
    for (int i = 0; i < out_sequence; ++i) {
        const packet &p = out_packs[i];
        if (p.data[0] == PLANETPHASER) {
            EXPECT_EQ(word(p, 2), nonaligned.mass.x);
            EXPECT_EQ(word(p, 6), findangle(0, -600)) << "the beam's bearing toward us";
            EXPECT_EQ(p.data[1], 0) << "80 armies' power over 256";
        }
        if (p.data[0] == PLANETTORP) {
            EXPECT_EQ(p.data[2], 3);
            EXPECT_EQ(p.data[3], 1);
        }
    }
}

// The two machines' copies of an army count may drift below 0; such a
// planet has nothing to fire with (negative power would heal the ship).
TEST_F(Defence, APlanetWithNoArmiesOrFewerNeverFires)
{
    // Shields and hull start at 4000, below the full 4096, so that healing by a negative power
    // would show as well as damage.
    for (const int16_t armies : {int16_t(0), int16_t(-1), int16_t(-40)}) {
        out_sequence = 0;
        planetat(0, 0, 300, 0, armies, 0);
        me().hostiles = 1;
        me().sstat = 4000, me().hstat = 4000;
        seconds(400);
        EXPECT_EQ(out_sequence, 0) << armies;
        EXPECT_EQ(torplist, nullptr) << armies;
        EXPECT_EQ(me().sstat, 4000) << armies;
        EXPECT_EQ(me().hstat, 4000) << armies;
    }
}

// 16,384 armies and more give a power past 16 bits: it hurts as much as it
// says, and goes out as its unsigned 256ths.
TEST_F(Defence, APlanetOf16384ArmiesOrMoreFiresAtItsFullPower)
{
    for (const int16_t armies : {int16_t(16383), int16_t(16384), int16_t(20000), int16_t(32767)}) {
        out_sequence = 0;
        planetat(0, 0, -1200, 0, armies, 0);   // band 8 of 9: 16 % of the power
        me().hostiles = 1, me().cloaked = 1;
        me().sstat = 16000, me().hstat = 16000;
        // Stops at the first shot, so the shields show the cost of exactly one beam. The cloak
        // keeps torpedoes away, which makes out_packs[0] the phaser's message.
        for (int s = 0; s < 2000 && sent(PLANETPHASER) == 0; ++s)
            defendsystems();
        ASSERT_EQ(sent(PLANETPHASER), 1) << armies;
        // Power is twice the armies. At 32767 armies it is 65534, which goes out as 255, still
        // within a byte, and costs 65534 * 16 / 100 = 10485. The 16000 shield points absorb that,
        // so the hull must stay untouched.
        const int32_t power = 2 * int32_t(armies);
        EXPECT_EQ(out_packs[0].data[1], power / 256) << armies;
        EXPECT_EQ(me().sstat, 16000 - power * 16 / 100) << armies;
        EXPECT_EQ(me().hstat, 16000) << armies;
    }
}

TEST_F(Defence, ThePhaserFiresAboutOneSecondInEleven)
{
    planetat(0, 0, 100, 0, 1, 0);
    me().hostiles = 1;
    me().cloaked = 1;   // no torpedoes, the phasers still fire
    // The chance is 2950 in 32768 a second, so 2200 seconds give about 198 shots. The margin of 60
    // allows for the random spread.
    const int trials = 2200;
    seconds(trials);
    EXPECT_EQ(sent(PLANETTORP), 0);
    EXPECT_NEAR(sent(PLANETPHASER), trials * 2950 / 32768, 60);
    EXPECT_LT(me().sstat, 4096) << "a 2-strength beam at 100 % still hurts";
}

TEST_F(Defence, AOneArmyPlanetOnlyReachesTheNearBands)
{
    // Strength 2 needs 50 % or more to do a point: band (2, 0) is 62 %, (2, 2) 44 %.
    const struct { int16_t x, y; bool fires; } cases[] = {{300, 0, true}, {300, 300, false}};
    // Integer division decides: 2 * 62 / 100 is 1 and 2 * 44 / 100 is 0. A beam that would do 0
    // points is not sent at all, hence the check on the message count.
    for (const auto &c : cases) {
        out_sequence = 0;
        planetat(0, 0, c.x, c.y, 1, 0);
        me().hostiles = 1, me().cloaked = 1;
        seconds(400);
        EXPECT_EQ(sent(PLANETPHASER) > 0, c.fires) << c.x << "," << c.y;
    }
}

TEST_F(Defence, APlanetPhaserBeam)
{
    // The ship lies at bearing 0 from these planets. A beam 9 degrees off still hits with its full
    // 512, one 10 degrees off misses, and at 1300 du even a straight one does nothing.
    const struct { int16_t px, py, angle, power, sstat; } cases[] = {
        {-100, 0, 0, 512, 4096 - 512}, {-100, 0, 9, 512, 4096 - 512}, {-100, 0, 10, 512, 4096},
        {-100, 0, 0, 0, 4096},   // a small planet's beam as the other machine gets it
        {-1300, 0, 0, 512, 4096},
    };
    for (const auto &c : cases) {
        me().sstat = 4096;
        execplanetphasermsg(c.px, c.py, c.angle, c.power);
        EXPECT_EQ(me().sstat, c.sstat) << c.px << " " << c.angle << " " << c.power;
    }
}

TEST_F(Defence, TheInterceptionEstimate)
{
    // The target 3200 du east of the planet.
    const struct { int32_t head, vel, range, timer; } cases[] = {
        {0, 0, 3200, 100}, {0, 16, 6393, 199}, {180, 16, 2131, 66}, {90, 16, 3692, 115},
    };
    for (const auto &c : cases) {
        // Starts at -1 so that a course left unwritten cannot pass for the expected 0.
        int32_t course = -1;
        EXPECT_EQ(intercept2(3200, 0, c.head, c.vel, 0, 0, course, 32), c.range) << c.head << " " << c.vel;
        EXPECT_EQ(course, 0) << "toward where the target is now";
        VESSEL ship{};
        ship.x = 3200, ship.head = int16_t(c.head), ship.vel = int16_t(c.vel);
        PLANET pl{};
        int16_t timer = 0;
        EXPECT_EQ(intercept(ship, pl, timer), 0);
        EXPECT_EQ(timer, c.timer) << c.head << " " << c.vel;
    }
}

TEST_F(Defence, ATargetStraightAboveGetsCourseZero)
{
    int32_t course = -1;
    EXPECT_GT(intercept2(0, -2000, 0, 0, 0, 0, course, 32), 0);
    EXPECT_EQ(course, 0);
}

TEST_F(Defence, NoSolutionNoTorpedo)
{
    // The first target gains 30 of the torpedo's 32 du a tick, so closing 7000 du would take 3500
    // ticks and a run far past 8000 du. A range of 0 is the sign for no solution.
    int32_t course = 0;
    EXPECT_EQ(intercept2(7000, 0, 0, 30, 0, 0, course, 32), 0) << "it outruns the reach";
    EXPECT_EQ(intercept2(9000, 0, 0, 0, 0, 0, course, 32), 0) << "beyond 8000 du";
    EXPECT_EQ(intercept2(3000, 0, 0, 40, 0, 0, course, 32), 0) << "faster than the torpedo";
}

TEST_F(Defence, NoTorpedoAcrossTheSeamOfTheTorus)
{
    // Both pairs are 1536 du apart on the torus. Only the first has the seam between them, where
    // the plain difference of the coordinates is 64000.
    const struct { int16_t planetx, shipx; bool torpedoes; } cases[] = {
        {32000, -32000, false},   // 1536 du apart the short way round
        {-1000, 536, true},
    };
    for (const auto &c : cases) {
        out_sequence = 0;
        freeplanettorps();
        me().x = c.shipx, me().y = 0;
        planetat(0, 0, c.planetx, 0, 500, 0);
        me().hostiles = 1;
        seconds(300);
        EXPECT_EQ(sent(PLANETTORP) > 0, c.torpedoes) << c.planetx;
        EXPECT_EQ(torplist != nullptr, c.torpedoes);
    }
}

TEST_F(Defence, ACloakedShipDrawsNoTorpedoes)
{
    planetat(0, 0, 2000, 0, 500, 0);
    me().hostiles = 1, me().cloaked = 1;
    seconds(300);
    EXPECT_EQ(sent(PLANETTORP), 0);
    EXPECT_EQ(torplist, nullptr);
}

TEST_F(Defence, APlanetsTorpedoIsTimedByTheEstimate)
{
    planetat(0, 0, -3200, 0, 500, 0);
    me().hostiles = 1;
    me().x = 0, me().y = 0, me().vel = 0;
    // Stops at the first launch, so torplist and the last message describe the same torpedo. Its
    // time is 3200 du / 32 du a tick = 100 ticks.
    for (int i = 0; i < 300 && !torplist; ++i)
        defendsystems();
    ASSERT_NE(torplist, nullptr);
    EXPECT_EQ(torplist->rtime, 100);
    EXPECT_EQ(torplist->head, 0);
    const packet &p = lastsent(PLANETTORP);
    EXPECT_EQ(p.data[1], OURID);
    EXPECT_EQ(word(p, 4), 0);
    EXPECT_EQ(p.data[6], 0);
}

} // namespace
