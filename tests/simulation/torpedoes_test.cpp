/*
 * Checks the ships' and the planets' torpedoes from launch through flight to detonation. Ship
 * torpedoes sit packed in player[].torps, with torpsout as their count, while planet torpedoes
 * form the linked list torplist, newest first. The tests place one with torpat or ptorpat, run an
 * update pass or detonate it directly, then read the damage, the counts and the packets sent.
 * Ownership runs through all of it: a machine decides the fuse and time of its own torpedoes, and
 * copies of the other's wait for a message, planet copies for no longer than the longest run.
 */
#include <algorithm>

#include "simulation/arena.h"
#include "simulation/torpedoes.h"
#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"

namespace {

class Torpedoes : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        me().home = &starbody(4);
        me().maxtorps = 5;
        me().lastbearing = 0;
    }
    // One of our torpedoes lying still at (x, y), just launched.
    static TORP &torpat(int16_t x, int16_t y)
    {
        // The launch must be possible: no cloak, a free slot and enough fuel. The check is an
        // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(launchtorp(thisplayer), 1);
        // A launch takes the slot after the last one in use, so the new torpedo is at torpsout -
        // 1. With its speed at 0 an update pass leaves it where the test put it.
        TORP &t = player[0].torps[me().torpsout - 1];
        t.x = x, t.y = y, t.vel = 0;
        return t;
    }
    static PTORP &ptorpat(int16_t x, int16_t y, int16_t runtime = 100)
    {
        // A launch puts the new node at the front, so torplist is the one just made. It is refused
        // while our ship is cloaked.
        EXPECT_EQ(launchplanettorp(0, 0, 0, runtime), 1);
        torplist->x = x, torplist->y = y, torplist->vel = 0;
        return *torplist;
    }
    static int ptorps()
    {
        int n = 0;
        for (PTORP *t = torplist; t; t = t->next)
            ++n;
        return n;
    }
};

TEST_F(Torpedoes, LaunchFollowsTheDesign)
{
    // The design shares fixed totals among its torpedoes: speed is 10 + maxtorps, the hit 6144 /
    // maxtorps and the fuel 3072 / maxtorps. Five torpedoes give 15, 1228 and 614.
    const struct { int16_t maxtorps, vel, maxhit, cost; } cases[] = {
        {1, 11, 6144, 3072}, {5, 15, 1228, 614}, {10, 20, 614, 307}, {20, 30, 307, 153},
    };
    for (const auto &c : cases) {
        me().maxtorps = c.maxtorps, me().torpsout = 0, me().fuel = 32000;
        me().x = 1000, me().y = -1000, me().lastbearing = 0;
        ASSERT_EQ(launchtorp(thisplayer), 1);
        const TORP &t = player[0].torps[0];
        EXPECT_EQ(t.vel, c.vel);
        EXPECT_EQ(t.maxhit, c.maxhit);
        EXPECT_EQ(t.maxrng, 700);
        EXPECT_EQ(me().fuel, 32000 - c.cost);
        EXPECT_EQ(t.x, 1000 + 349);
        EXPECT_EQ(t.y, -1000);
        EXPECT_EQ(me().torpsout, 1);
    }
    me().torpsout = 0, me().lastbearing = 180;
    launchtorp(thisplayer);
    // The start is 350 du ahead by a table whose peak is 511 of 512. Shifting right by 9 rounds
    // down, so 349.3 becomes 349 on one side and -349.3 becomes -350 on the other.
    EXPECT_EQ(player[0].torps[0].x, 1000 - 350);
    EXPECT_EQ(player[0].torps[0].head, 180);
}

TEST_F(Torpedoes, LaunchRefusals)
{
    me().maxtorps = 1;
    EXPECT_EQ(launchtorp(thisplayer), 1);
    EXPECT_EQ(launchtorp(thisplayer), 0) << "one in flight is all a one-torpedo design has";
    detonatetorp(thisplayer, 0, 0, 1);
    EXPECT_EQ(launchtorp(thisplayer), 1);
    me().torpsout = 0, me().cloaked = 1;
    EXPECT_EQ(launchtorp(thisplayer), 0);
    // One unit short of the 3072 that a one-torpedo design pays. A refusal must take neither the
    // fuel nor a slot.
    me().cloaked = 0, me().fuel = 3071;
    EXPECT_EQ(launchtorp(thisplayer), 0);
    EXPECT_EQ(me().fuel, 3071);
    EXPECT_EQ(me().torpsout, 0);
}

TEST_F(Torpedoes, TheOtherShipsTorpedoesCostNothingHereAndAreHeldToTheirSlots)
{
    // An empty tank and a cloak would stop our own ship. They do not stop the peer's launch, since
    // its own machine has already decided on it; only the count of slots is enforced here.
    peer().maxtorps = 20, peer().fuel = 0, peer().cloaked = 1;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(launchtorp(&player[1]), 1);
    EXPECT_EQ(launchtorp(&player[1]), 0);
    peer().torpsout = 0, peer().maxtorps = 0;
    EXPECT_EQ(launchtorp(&player[1]), 0) << "a design of no torpedoes fires none";
}

TEST_F(Torpedoes, TheyFlyLikeShipsAndEverySlotMovesOnce)
{
    me().lastbearing = 0;
    launchtorp(thisplayer);
    me().lastbearing = 270;
    launchtorp(thisplayer);
    ticks = 2;
    updatetorps(thisplayer);
    // 15 du a tick, 2 ticks, along the table's 511.
    EXPECT_EQ(player[0].torps[0].x, 349 + 29);
    EXPECT_EQ(player[0].torps[1].y, 349 + 29);
}

TEST_F(Torpedoes, TheProximityFuseReachesOneHundredDuOnEachAxis)
{
    // The fuse is a square and not a circle: a torpedo 100 du off on both axes goes off, though it
    // is about 141 du away, while one 101 du off on a single axis does not.
    const struct { int16_t dx, dy; bool fuses; } cases[] = {
        {100, 100, true}, {-100, -100, true}, {101, 0, false}, {0, 101, false}, {100, -101, false},
    };
    for (const auto &c : cases) {
        out_sequence = 0;
        me().torpsout = 0;
        torpat(int16_t(FARAWAY + c.dx), int16_t(FARAWAY + c.dy));
        updatetorps(thisplayer);
        EXPECT_EQ(me().torpsout, c.fuses ? 0 : 1) << c.dx << "," << c.dy;
        EXPECT_EQ(sent(DETONATE), c.fuses ? 1 : 0) << c.dx << "," << c.dy;
    }
}

TEST_F(Torpedoes, OurOwnShipNeverSetsOffOurFuse)
{
    torpat(0, 0);
    updatetorps(thisplayer);
    EXPECT_EQ(me().torpsout, 1);
}

TEST_F(Torpedoes, TheOtherShipsTorpedoesOnlyFly)
{
    peer().maxtorps = 5, peer().x = 0, peer().y = 0, peer().lastbearing = 0;
    launchtorp(&player[1]);
    // Moved onto our ship, where a torpedo of our own beside an enemy would fuse.
    player[1].torps[0].x = 0;
    updatetorps(&player[1]);
    EXPECT_EQ(peer().torpsout, 1) << "its owner decides when it explodes";
    EXPECT_EQ(me().sstat, 4096);
}

TEST_F(Torpedoes, TheyExpireAfter540TicksAcrossTheWrapOfTheLowWord)
{
    // The clock's low word wraps 200 ticks into the flight, so launch time 65336 is compared with
    // 340. Only a 16-bit difference gives the true age of 540, which is still allowed; 541 is not.
    pc::setbiostime(65536 - 200);
    torpat(-20000, -20000);
    passticks(540);
    updatetorps(thisplayer);
    EXPECT_EQ(me().torpsout, 1);
    passticks(1);
    updatetorps(thisplayer);
    EXPECT_EQ(me().torpsout, 0);
    const packet &p = lastsent(DETONATE);
    EXPECT_EQ(p.data[6], 0);
    EXPECT_EQ(word(p, 2), -20000);
}

TEST_F(Torpedoes, DetonatingClosesUpTheList)
{
    // The y values 1 to 3 serve as labels to show that the order survives the closing up. At x
    // -20000 the blast is too far off to hurt our ship.
    torpat(-20000, 1);
    torpat(-20000, 2);
    torpat(-20000, 3);
    detonatetorp(thisplayer, 0, 1, 1);
    ASSERT_EQ(me().torpsout, 2);
    EXPECT_EQ(player[0].torps[0].y, 2);
    EXPECT_EQ(player[0].torps[1].y, 3);
    detonatetorp(thisplayer, 5, 1, 1);
    EXPECT_EQ(me().torpsout, 2) << "no such torpedo";
}

TEST_F(Torpedoes, DetonatedAtOnceItHurtsItsOwnShip)
{
    launchtorp(thisplayer);   // 349 du ahead: band 4, 0 of 700 du
    detonatetorp(thisplayer, 0, 1, 1);
    // 31 % of the hit of 1228 is 380, which leaves 3716.
    EXPECT_EQ(me().sstat, 4096 - 1228 * 31 / 100);
}

TEST_F(Torpedoes, BlastsAreSeenAndHeardOnTheMapOnly)
{
    const struct { int16_t x, y; int16_t sstat; bool seen; } cases[] = {
        {150, 0, 4096 - 1228, true}, {500, 500, 4096 - 184, true},
        {3999, 0, 4096, true}, {-4000, 0, 4096, false}, {0, 3954, 4096, true}, {0, 3990, 4096, false},
    };
    for (const auto &c : cases) {
        me().sstat = 4096;
        torpat(c.x, c.y);
        // The record of tones grows from case to case, so the old size marks where this blast's
        // tone would be. A blast off the map adds none there.
        const size_t before = pc::tonesplayed().size();
        detonatetorp(thisplayer, 0, 0, 1);
        EXPECT_EQ(me().sstat, c.sstat) << c.x << "," << c.y;
        const auto &tones = pc::tonesplayed();
        const bool heard = tones.size() > before && tones[before].hz == 200 && tones[before].ms == 45;
        EXPECT_EQ(heard, c.seen) << c.x << "," << c.y;
    }
}

TEST_F(Torpedoes, TheFirstPlanetInReachLosesArmiesButNeverOurOwnRace)
{
    // Three planets lie within reach. The search goes by system and planet number: it passes over
    // our own race in system 0, hits the planet in system 1 and stops, although the one in system
    // 3 is nearer.
    PLANET &own = systm[0].planet[0];
    own.mass.x = own.mass.y = 0, own.armies = 100, own.armytype = raceof(me());
    PLANET &first = systm[1].planet[2];
    first.mass.x = 30, first.mass.y = 0, first.armies = 100, first.armytype = 6;
    PLANET &second = systm[3].planet[0];
    second.mass.x = 0, second.mass.y = 0, second.armies = 100, second.armytype = 0;
    torpat(0, 0);
    detonatetorp(thisplayer, 0, 1, 1);
    EXPECT_EQ(own.armies, 100);
    // Armies lose by a tenth of the ship's figures: 1228 / 10 = 122, and 31 % of that is 37,
    // leaving 63. The next two blasts would give 26 and then -11, which is held at 0.
    EXPECT_EQ(first.armies, 100 - 122 * 31 / 100);   // band 4, 0 of 70 du
    EXPECT_EQ(second.armies, 100);
    EXPECT_EQ(me().hostiles, 1 << 6);
    const packet &p = lastsent(PLANETARMIES);
    EXPECT_EQ(p.data[2], 1);
    EXPECT_EQ(p.data[3], 2);
    EXPECT_EQ(word(p, 4), first.armies);

    torpat(0, 0);
    detonatetorp(thisplayer, 0, 1, 1);
    torpat(0, 0);
    detonatetorp(thisplayer, 0, 1, 1);
    EXPECT_EQ(first.armies, 0) << "a planet's armies stop at 0";
}

TEST_F(Torpedoes, TheOtherMachinesTorpedoesLeavePlanetsAlone)
{
    PLANET &pl = systm[2].planet[0];
    pl.mass.x = pl.mass.y = 0, pl.armies = 100;
    torpat(0, 0);
    // With a third argument of 0 the blast spares the planets and sends no army count, whereas 1
    // makes this machine work out the loss and report it.
    detonatetorp(thisplayer, 0, 0, 1);
    EXPECT_EQ(pl.armies, 100);
    EXPECT_EQ(sent(PLANETARMIES), 0);
}

TEST_F(Torpedoes, OurOwnFatalTorpedoExplodesOnce)
{
    me().sstat = 0, me().hstat = 100;
    torpat(349, 0);
    torpat(349, 0);
    torpat(349, 0);
    // detonatetorp does not announce the torpedo it is given, so the caller sends that message
    // first. The other two messages come from the torpedoes set off by the ship's death.
    senddetonatemsg(thisplayer, 0);
    // 380 points against no shields and a hull of 100 kill the ship. The remaining two must go off
    // without striking it again, or one death would be counted more than once.
    detonatetorp(thisplayer, 0, 1, 1);
    EXPECT_EQ(me().torpsout, 0);
    EXPECT_EQ(me().losses, 1);
    EXPECT_EQ(sent(DETONATE), 3);
    int broken = 0;
    for (int i = 0; i < out_sequence; ++i)
        broken += out_packs[i].data[0] == STATUS && word(out_packs[i], 4) < 0;
    EXPECT_EQ(broken, 1) << "the fatal blast only: the two it leaves behind find a wreck, one win for one loss";
}

TEST_F(Torpedoes, AShipKilledByItsOwnTorpedoIsRebornWithoutEnemies)
{
    PLANET &pl = systm[2].planet[1];
    pl.mass.x = 349, pl.mass.y = 0, pl.armies = 500, pl.armytype = 6;
    me().sstat = 0, me().hstat = 100;
    // The same blast hits a planet of race 6, which would mark that race as hostile. hostiles must
    // therefore be cleared after the planet has been dealt with, or the new ship would start with
    // an enemy.
    torpat(349, 0);
    detonatetorp(thisplayer, 0, 1, 1);
    EXPECT_LT(pl.armies, 500);
    EXPECT_EQ(me().losses, 1);
    EXPECT_EQ(me().hostiles, 0);
}

TEST_F(Torpedoes, PlanetTorpedoLaunch)
{
    BODY &planet = planetbody(0, 0);
    planet.x = 700, planet.y = -300, planet.sx = 376, planet.sy = 160;
    // The torpedo takes the number as it stands, 255, and the counter then moves on to 0, so
    // running numbers stay within a byte.
    player[0].ptorpsout = 255;
    ASSERT_EQ(launchplanettorp(0, 0, 90, 123), 1);
    // Refers to the node and not to the list's head, so it still means the first torpedo after the
    // second launch has moved torplist.
    const PTORP &t = *torplist;
    EXPECT_EQ(t.x, 700);
    EXPECT_EQ(t.y, -300);
    EXPECT_EQ(t.sx, 376);
    EXPECT_EQ(t.sy, 160);
    EXPECT_EQ(t.head, 90);
    EXPECT_EQ(t.vel, 32);
    EXPECT_EQ(t.maxhit, 2000);
    EXPECT_EQ(t.maxrng, 500);
    EXPECT_EQ(t.rtime, 123);
    EXPECT_EQ(t.local, 1);
    EXPECT_EQ(t.playerid, OURID);
    EXPECT_EQ(t.id, 255);
    EXPECT_EQ(player[0].ptorpsout, 0) << "the running number wraps at 256";
    ASSERT_EQ(launchplanettorp(0, 0, 0, 10), 1);
    EXPECT_EQ(torplist->id, 0);
    EXPECT_EQ(torplist->next, &t) << "new torpedoes go to the front";
    me().cloaked = 1;
    EXPECT_EQ(launchplanettorp(0, 0, 0, 10), 0);
    EXPECT_EQ(ptorps(), 2);
}

TEST_F(Torpedoes, APlanetTorpedoFusesInsideOneHundredDu)
{
    // The limit is exclusive here: 99 du fuses and 100 does not, unlike a ship's torpedo, which
    // still fuses at 100. Off on both axes by 99, the blast does 1760, or 88 % of its 2000.
    const struct { int16_t dx, dy, hit; } cases[] = {
        {99, 0, 2000}, {0, -99, 2000}, {99, -99, 1760}, {100, 0, 0}, {0, -100, 0},
    };
    for (const auto &c : cases) {
        out_sequence = 0;
        me().sstat = 4096;
        ptorpat(c.dx, c.dy);
        updateplanettorps();
        EXPECT_EQ(ptorps(), c.hit ? 0 : 1) << c.dx << "," << c.dy;
        EXPECT_EQ(sent(PLANETDETONATE), c.hit ? 1 : 0);
        EXPECT_EQ(me().sstat, 4096 - c.hit);
        // A torpedo that did not fuse is still on the list and would be counted in the next case.
        freeplanettorps();
    }
}

TEST_F(Torpedoes, APlanetTorpedoRunsItsTimeThenExplodes)
{
    const PTORP &t = ptorpat(-20000, 0, 3);
    // Using up the time exactly leaves rtime at 0 and the torpedo in flight; it takes another pass
    // to end it. After that pass t is no longer read, because its node has left the list.
    ticks = 3;
    updateplanettorps();
    EXPECT_EQ(t.rtime, 0);
    EXPECT_EQ(ptorps(), 1);
    ticks = 1;
    updateplanettorps();
    EXPECT_EQ(ptorps(), 0);
    const packet &p = lastsent(PLANETDETONATE);
    EXPECT_EQ(word(p, 2), -20000);
    EXPECT_EQ(p.data[6], 0);
}

TEST_F(Torpedoes, TwoPlanetTorpedoesDueTogetherExplodeInConsecutiveFrames)
{
    ptorpat(-20000, 0, 0);
    ptorpat(-20000, 5, 0);
    // Saved before the pass, because the front node goes first. The pass stops there, so it never
    // has to step on from a node that has been removed.
    PTORP *later = torplist->next;
    updateplanettorps();
    EXPECT_EQ(ptorps(), 1);
    EXPECT_EQ(torplist, later);
    EXPECT_EQ(later->rtime, 0) << "the nodes after a detonation wait for the next frame";
    updateplanettorps();
    EXPECT_EQ(ptorps(), 0);
    EXPECT_EQ(sent(PLANETDETONATE), 2);
}

TEST_F(Torpedoes, TheOtherMachinesPlanetTorpedoesWaitForItsWord)
{
    // Copies from the other machine with the same running number as ours.
    PTORP &ours = ptorpat(-20000, 0, 50);
    for (int i = 0; i < 2; ++i) {
        // Zeroed storage leaves local at 0, which marks the node as the other machine's. Its speed
        // is 0 too, so it stays on our ship.
        PTORP *copy = new PTORP{};
        copy->x = 0, copy->y = 0, copy->playerid = PEERID, copy->id = ours.id, copy->next = torplist;
        copy->rtime = 250;   // the longest run, as a copy starts with
        torplist = copy;
    }
    updateplanettorps();
    EXPECT_EQ(ptorps(), 3) << "a copy right on our ship waits for the other machine";
    // A detonation must match both the owner and the running number, so 7 finds nothing. The next
    // call matches two copies yet removes just one, with one hit of 2000, and leaves our own
    // torpedo of the same number alone.
    detonateplanettorp(PEERID, 7);
    EXPECT_EQ(ptorps(), 3);
    detonateplanettorp(PEERID, ours.id);
    EXPECT_EQ(ptorps(), 2);
    EXPECT_EQ(me().sstat, 4096 - 2000);
    EXPECT_EQ(torplist->playerid, PEERID);
    EXPECT_EQ(torplist->next, &ours);
}

// Copies of the other machine's planet torpedoes, made as its launch
// message makes them: from planet 0 of system 0.
int copies()
{
    int n = 0;
    for (const PTORP *t = torplist; t; t = t->next)
        n += !t->local;
    return n;
}

TEST_F(Torpedoes, TheOtherMachinesPlanetTorpedoesAreHeldToWhatItsPlanetsCouldFly)
{
    // Thirty planets, each firing once a second (18 ticks) a torpedo that
    // runs 250 ticks at most: fourteen each in flight.
    constexpr int MOST = 30 * 14;
    // Running numbers repeat after 256, so a full list of 420 holds duplicates; the limit has to
    // count nodes and not distinct numbers.
    for (int i = 0; i < MOST; ++i)
        ASSERT_EQ(launchpeerplanettorp(0, 0, 90, PEERID, int16_t(i % 256)), 1);
    EXPECT_EQ(launchpeerplanettorp(0, 0, 90, PEERID, 0), 0) << "a launch beyond them is ignored";
    EXPECT_EQ(copies(), MOST);

    // A million launches with frames between them leave the list no longer:
    // the storage the copies take stays flat.
    ticks = 1;
    int most = 0;
    for (int i = 0; i < 1000000; ++i) {
        // Most of these launches are refused, so the result is not checked. A pass every 1000
        // launches lets old copies run out, and new ones then take their places.
        launchpeerplanettorp(0, 0, 90, PEERID, int16_t(i % 256));
        if (i % 1000 == 0)
            updateplanettorps();
        most = std::max(most, copies());
    }
    // Equality shows both that the list fills up again and that it never goes past the limit.
    EXPECT_EQ(most, MOST);

    // Our own planets still fire at us.
    EXPECT_EQ(launchplanettorp(0, 0, 0, 100), 1);
    freeplanettorps();
}

TEST_F(Torpedoes, ACopyWhoseDetonationNeverComesEndsAfterTheLongestRun)
{
    ASSERT_EQ(launchpeerplanettorp(0, 0, 0, PEERID, 9), 1);
    PTORP &copy = *torplist;
    EXPECT_EQ(copy.local, 0);
    // Placed on our ship, so that an early explosion would show in the shields at once. The copy
    // starts with 250 ticks: 250 bring it to 0, still in flight, and one more ends it.
    copy.x = me().x, copy.y = me().y, copy.vel = 0;
    ticks = 250;
    updateplanettorps();
    EXPECT_EQ(ptorps(), 1) << "still within the longest run a planet gives";
    EXPECT_EQ(me().sstat, 4096);
    ticks = 1;
    updateplanettorps();
    EXPECT_EQ(ptorps(), 0);
    EXPECT_EQ(me().sstat, 4096 - 2000) << "it explodes where it is, as at its detonation message";
    EXPECT_EQ(sent(PLANETDETONATE), 0) << "the other machine owns it: nothing is said";
    // The copy has left the list, so a late message cannot make the same torpedo hit twice.
    detonateplanettorp(PEERID, 9);   // the word that comes late finds nothing
    EXPECT_EQ(me().sstat, 4096 - 2000);
}

} // namespace
