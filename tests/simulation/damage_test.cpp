/*
 * Checks how a hit is worked out and what it does to our ship. damage() turns a strength and two
 * positions into points, damagesequence() takes those points off the shields first and the hull
 * after, and a broken hull sends a STATUS message and may lead on to the ship's death. The phaser
 * tests run the whole path, from firephaser() with its fuel, interval and beam to the armies lost
 * on a planet, and from phaserhit() to our own shields. They share the ship, the galaxy, the tick
 * count and the transmit ring.
 */
#include "simulation/arena.h"
#include "simulation/damage.h"
#include "simulation/motion.h"
#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"

namespace {

TEST(Damage, TheLawByBands)
{
    // Each axis is cut into bands of maxrng / 9 du in whole numbers, and the pair of bands picks a
    // percentage of maxhit. With a range of 700 a band is 77 wide, so 692 falls in band 8 and 693
    // in band 9, which gives nothing. At 500, 500 both bands are 6, and 15 % of 1228 is cut to
    // 184. The percentages are not symmetric: bands 2, 7 give 18 and bands 7, 2 give 17.
    const struct { int16_t maxhit, maxrng, x1, y1, x2, y2, d; } cases[] = {
        {1000, 900, 0, 0, 0, 0, 1000},
        {1000, 900, 100, 0, 0, 0, 1000},        // band 1, 0
        {1000, 900, 0, 0, 400, 400, 220},       // band 4, 4
        {100, 900, 200, 700, 0, 0, 18},         // row 2, column 7
        {100, 900, 700, 200, 0, 0, 17},         // row 7, column 2
        {1000, 700, 693, 0, 0, 0, 0},           // band 9 although within range
        {1000, 700, 692, 0, 0, 0, 160},         // band 8
        {1000, 700, 600, 0, 0, 0, 180},         // band 7, 0
        {1000, 700, 600, 600, 0, 0, 0},         // band 7, 7: outside the disc
        {1000, 700, 701, 0, 0, 0, 0},           // out of range
        {1228, 700, 150, 0, 0, 0, 1228},        // a torpedo beside the ship
        {1228, 700, 500, 500, 0, 0, 184},       // band 6, 6
        {1000, 900, 32767, 0, -32768, 0, 1000}, // one du apart across the seam
        {1000, 900, -100, 0, 100, -300, 340},   // distances either way: band 2, 3
        {100, 8, 0, 0, 0, 0, 0},                // a reach under nine du has no bands
    };
    for (const auto &c : cases)
        EXPECT_EQ(damage(c.maxhit, c.maxrng, c.x1, c.y1, c.x2, c.y2), c.d)
            << c.maxhit << " " << c.maxrng << " " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

// A strength past 16 bits is taken whole, and the points stay a count that
// takes shields and hull down, never up.
TEST(Damage, AStrengthPast16BitsNeitherWrapsNorHeals)
{
    // The percentage is taken before the cap at 32767: at 1200 du, band 8, 16 % of 65534 is 10485,
    // where capping first would give 5242. Kept in 16 bits, 65534 would turn into -2. Negative
    // strengths give 0.
    const struct { int32_t maxhit; int16_t x, d; } cases[] = {
        {32766, 0, 32766}, {32768, 0, 32767}, {65534, 0, 32767}, {65534, 1200, 10485},
        {40960, 1200, 6553}, {-2, 0, 0}, {-32768, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(damage(c.maxhit, 1250, c.x, 0, 0, 0), c.d) << c.maxhit << " at " << c.x;
}

class Sequence : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        // die() rebuilds the ship near its home, so a home must be set before a test breaks the
        // hull.
        me().home = &starbody(4);
        me().maxwarp = 10;
    }
    // Counts over the whole record of tones, so a caller has to compare the counts before and
    // after.
    static size_t tonecount(unsigned hz)
    {
        size_t n = 0;
        for (const pc::tone &t : pc::tonesplayed())
            n += t.hz == hz;
        return n;
    }
};

TEST_F(Sequence, DamageEqualToTheShieldsStopsAtThem)
{
    me().sstat = 500, me().vel = 10;
    EXPECT_EQ(damagesequence(500, TORPEDOBLAST, 1), 0);
    EXPECT_EQ(me().sstat, 0);
    EXPECT_EQ(me().hstat, 4096);
    EXPECT_EQ(me().vel, 10);
}

TEST_F(Sequence, TheExcessGoesToTheHullAndLimitsTheSpeed)
{
    // The shields absorb 100 of the 300 points and the hull takes the other 200, from 3196 to
    // 2996.
    me().sstat = 100, me().hstat = 3196, me().vel = 10;
    damagesequence(300, TORPEDOBLAST, 1);
    EXPECT_EQ(me().sstat, 0);
    EXPECT_EQ(me().hstat, 2996);
    EXPECT_EQ(me().vel, hulllimit(me()));
    EXPECT_EQ(me().vel, 8);
    EXPECT_EQ(out_sequence, 0) << "a damaged hull is not reported at once";
}

TEST_F(Sequence, ABrokenHullIsReportedBeforeTheShipDies)
{
    me().sstat = 0, me().hstat = 100;
    EXPECT_EQ(damagesequence(101, PHASERHIT, 1), 1);
    ASSERT_EQ(out_packs[0].data[0], STATUS);
    // The message holds the hull as it broke, 100 - 101 = -1, although die() has since put the
    // ship's own back to 4096.
    EXPECT_EQ(word(out_packs[0], 4), -1);
    EXPECT_EQ(me().losses, 1);
    EXPECT_EQ(me().hstat, 4096);
}

TEST_F(Sequence, WithoutCalldieTheStatusGoesOutButTheShipLivesOn)
{
    me().sstat = 0, me().hstat = 100;
    EXPECT_EQ(damagesequence(300, TORPEDOBLAST, 0), 1);
    EXPECT_EQ(sentkinds(), std::vector<int>{STATUS});
    EXPECT_EQ(me().hstat, -200);
    EXPECT_EQ(me().losses, 0);
}

TEST_F(Sequence, NoHitTakesShieldsOrHullOutOfTheirRanges)
{
    // The last argument of damagesequence() is 0 here, so that no rebuilding hides the negative
    // hull. A hit of 32767 on an empty hull ends at -32767, which still fits 16 bits.
    const struct { int16_t sstat, hstat, d, sstatafter, hstatafter; int broken; } cases[] = {
        {4096, 4096, -5, 4096, 4096, 0},          // a negative hit heals nothing
        {100, 4096, int16_t(-32768), 100, 4096, 0},
        {0, 100, 32767, 0, -32667, 1},            // the deepest a hit can go
        {0, 0, 32767, 0, -32767, 1},
        {32767, 32767, 32767, 0, 32767, 0},
    };
    for (const auto &c : cases) {
        me().sstat = c.sstat, me().hstat = c.hstat;
        EXPECT_EQ(damagesequence(c.d, HEAT, 0), c.broken) << c.d;
        EXPECT_EQ(me().sstat, c.sstatafter) << c.sstat << " " << c.hstat << " " << c.d;
        EXPECT_EQ(me().hstat, c.hstatafter) << c.sstat << " " << c.hstat << " " << c.d;
    }
}

TEST_F(Sequence, EachSourceHasItsSound)
{
    // A hit of 200 gets through shields of 100 but not 4096, which decides whether a torpedo
    // sounds. A phaser hit sounds even when the shields hold, and heat stays silent either way.
    const struct { damagesource source; int16_t sstat; unsigned hz; size_t tones; } cases[] = {
        {PHASERHIT, 4096, 300, 5}, {TORPEDOBLAST, 100, 200, 10}, {TORPEDOBLAST, 4096, 200, 0},
        {HEAT, 100, 200, 0}, {HEAT, 100, 300, 0},
    };
    for (const auto &c : cases) {
        me().sstat = c.sstat, me().hstat = 4096;
        const size_t before = tonecount(c.hz);
        damagesequence(200, c.source, 1);
        EXPECT_EQ(tonecount(c.hz) - before, c.tones) << c.source << " " << c.sstat;
    }
}

class Phaser : public Sequence {
protected:
    void SetUp() override
    {
        Sequence::SetUp();
        me().secsshot = 30;
        // Puts the last shot well past the nine-tick interval, so that the first shot of a test is
        // not refused.
        me().lastshot = biostime() - 100;
        PLANET &pl = systm[2].planet[0];
        pl.mass.x = 500, pl.mass.y = 0, pl.armies = 1000, pl.armytype = 0;
    }
};

TEST_F(Phaser, AShotCostsItsPowerAndHitsTheFirstPlanetInTheBeam)
{
    me().lastbearing = 0;
    ASSERT_EQ(firephaser(), 1);
    // A secsshot of 30 costs 5100 fuel, 170 for each unit. The 510 armies below are a tenth of
    // that, and 62 % of 510 is cut to 316.
    EXPECT_EQ(me().fuel, 32000 - 5100);
    // 510 armies at full strength, 62 % at 500 du.
    EXPECT_EQ(systm[2].planet[0].armies, 1000 - 316);
    const packet &hit = lastsent(PLANETARMIES);
    EXPECT_EQ(hit.data[2], 2);
    EXPECT_EQ(hit.data[3], 0);
    EXPECT_EQ(word(hit, 4), 684);
    EXPECT_EQ(me().hostiles, 1);
}

TEST_F(Phaser, OwnRacePlanetsAreSkippedAndOnlyOnePlanetIsHit)
{
    PLANET &own = systm[1].planet[0];
    own.mass.x = 300, own.mass.y = 0, own.armies = 50, own.armytype = raceof(me());
    PLANET &behind = systm[3].planet[2];
    behind.mass.x = 700, behind.mass.y = 0, behind.armies = 50, behind.armytype = 7;
    ASSERT_EQ(firephaser(), 1);
    EXPECT_EQ(own.armies, 50);
    EXPECT_EQ(systm[2].planet[0].armies, 684);
    EXPECT_EQ(behind.armies, 50);
    EXPECT_EQ(sent(PLANETARMIES), 1);
}

TEST_F(Phaser, TheBeamIsAPlainDifferenceOfBearings)
{
    PLANET &pl = systm[2].planet[0];
    pl.mass.x = 1000, pl.mass.y = 87;
    ASSERT_EQ(findangle(pl.mass.y, pl.mass.x), 355);
    // Bearings 2 and 355 lie 7 degrees apart around the circle, but the plain difference is 353,
    // so the beam misses. From 346 the difference is 9, which is still inside.
    me().lastbearing = 2;
    ASSERT_EQ(firephaser(), 1);
    EXPECT_EQ(pl.armies, 1000);
    me().lastbearing = 346;
    passticks(9);
    ASSERT_EQ(firephaser(), 1);
    EXPECT_LT(pl.armies, 1000);
}

TEST_F(Phaser, RefusedWhenCloakedOrShortOfFuel)
{
    me().cloaked = 1;
    EXPECT_EQ(firephaser(), 0);
    EXPECT_EQ(me().fuel, 32000);
    me().cloaked = 0, me().fuel = 5099;
    EXPECT_EQ(firephaser(), 0);
    EXPECT_EQ(me().fuel, 5099);
    EXPECT_EQ(systm[2].planet[0].armies, 1000);
    EXPECT_EQ(out_sequence, 0);
}

TEST_F(Phaser, NineTicksBetweenShots)
{
    me().lastbearing = 180;   // away from the planet
    ASSERT_EQ(firephaser(), 1);
    passticks(8);
    EXPECT_EQ(firephaser(), 0);
    // The refused try at eight ticks does not restart the interval, so one more tick is enough.
    passticks(1);
    EXPECT_EQ(firephaser(), 1);
}

TEST_F(Phaser, TheIntervalHoldsAcrossMidnight)
{
    me().lastbearing = 180;
    // The BIOS count starts again from zero at midnight, between the two shots. The second
    // lastshot is therefore the smaller, and a plain subtraction of the two would come out
    // negative.
    pc::setbiostime(TICKSPERDAY - 4);
    ASSERT_EQ(firephaser(), 1);
    const int32_t before = me().lastshot;
    passticks(8);
    EXPECT_EQ(firephaser(), 0);
    passticks(1);
    EXPECT_EQ(firephaser(), 1);
    EXPECT_LT(me().lastshot, before) << "the second shot came after midnight";
}

TEST_F(Phaser, TheOtherShipsShotOnTheLocalShip)
{
    // The beam reaches 9 degrees to the side and not 10. A larger secsshot does not help at 1600
    // du, where even 30 does no harm.
    const struct { int16_t sx, sy, bearing, secsshot, sstat; } cases[] = {
        {-1000, 0, 0, 10, 4096 - 425},   // band 5, 0: 25 % of 1700
        {-1000, 0, 9, 10, 4096 - 425},
        {-1000, 0, 10, 10, 4096},        // outside the beam
        {-1000, -87, 2, 10, 4096},       // we lie at bearing 355 from it
        {-1600, 0, 0, 30, 4096},         // out of reach
    };
    for (const auto &c : cases) {
        me().sstat = 4096;
        peer().x = c.sx, peer().y = c.sy, peer().lastbearing = c.bearing, peer().secsshot = c.secsshot;
        phaserhit(&player[1]);
        EXPECT_EQ(me().sstat, c.sstat) << c.sx << "," << c.sy << " at " << c.bearing;
    }
}

} // namespace
