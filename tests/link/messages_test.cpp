// The game messages: their bytes as sent, what a received one does to the
// other ship's copy, and what a hostile peer cannot do.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "link/connection.h"
#include "link/kinds.h"
#include "link/twoships.h"
#include "platform/pc/machine.h"
#include "simulation/torpedoes.h"

namespace {

using data8 = std::vector<uint8_t>;

// The message bytes of the packet that went out as number seq.
data8 sent(uint8_t seq)
{
    // out_packs is indexed by packet number, and the length comes from the kind in the first byte.
    // The copy therefore stops before the number and checksum that follow a message on the line.
    const packet &p = out_packs[seq];
    return data8(p.data, p.data + msg_length(p.data[0]));
}

// The same without the last byte, which those kinds leave undefined.
data8 defined(uint8_t seq)
{
    // Kinds 4, 11 and 12 are compared this way, because their last byte may hold anything and a
    // full comparison could fail by chance.
    data8 d = sent(seq);
    d.pop_back();
    return d;
}

// Each test starts from a fresh pair of ships: player[0], whose messages carry OURID, and
// player[1], the copy that messages from PEERID act on. TearDown empties the global list of planet
// torpedoes, since later tests expect torplist to start out null.
class messages : public ::testing::Test {
protected:
    void SetUp() override { resettwoships(); }
    void TearDown() override { freeplanettorps(); }

    VESSEL &me = player[0].ship;
    VESSEL &peer = player[1].ship;
};

TEST_F(messages, VectorPacksHeadingAndSpeedInOneWord)
{
    me.x = -2;
    me.y = 300;
    me.head = 359;
    me.vel = 20;
    sendvectormsg(thisplayer);
    // Words go low byte first: -2 is 0xFFFE and 300 is 0x012C. The last word is heading plus speed
    // times 512, so 359 + 20 * 512 = 10599 = 0x2967. The heading needs nine bits, which is why the
    // speed starts at bit 9.
    EXPECT_EQ(sent(0), (data8{1, OURID, 0xFE, 0xFF, 0x2C, 0x01, 0x67, 0x29}));

    execpacket(makepacket({1, PEERID, 0xFE, 0xFF, 0x2C, 0x01, 0x67, 0x29}));
    EXPECT_EQ(peer.x, -2);
    EXPECT_EQ(peer.y, 300);
    EXPECT_EQ(peer.head, 359);
    EXPECT_EQ(peer.vel, 20);
}

TEST_F(messages, StatusCarriesSignedHullAndCountsAWinForEachNegativeHull)
{
    me.sstat = 4096;
    me.hstat = -12;
    me.sup = 1;
    me.cloaked = 1;
    me.armies = 7;
    sendstatusmsg(thisplayer);
    // The hull travels in two's complement, -12 as 0xFFF4. The byte 0x11 holds sup and cloaked,
    // one in each half; as both are 1 here, the test does not fix which half is whose.
    EXPECT_EQ(sent(0), (data8{5, OURID, 0x00, 0x10, 0xF4, 0xFF, 0x11, 0x07}));

    const packet status = makepacket({5, PEERID, 0x00, 0x10, 0xF4, 0xFF, 0x11, 0x07});
    execpacket(status);
    EXPECT_EQ(peer.sstat, 4096);
    EXPECT_EQ(peer.hstat, -12);
    EXPECT_EQ(peer.sup, 1);
    EXPECT_EQ(peer.cloaked, 1);
    EXPECT_EQ(peer.armies, 7);
    EXPECT_EQ(me.wins, 1);
    // execpacket runs a message without looking at packet numbers, so the same status counts a
    // second win. Dropping repeats is left to the layer that receives packets.
    execpacket(status);
    EXPECT_EQ(me.wins, 2);
    // Here the hull is 0x1000, or 4096, so the win count must stay at 2.
    execpacket(makepacket({5, PEERID, 0x00, 0x10, 0x00, 0x10, 0x11, 0x07}));
    EXPECT_EQ(me.wins, 2);
}

TEST_F(messages, EverySenderPutsItsKindsBytes)
{
    // The two bytes of each coordinate differ, so a swapped byte order would show; -300 goes out
    // as 0xFED4.
    me.x = 0x1234;
    me.y = -300;
    me.lastbearing = 270;
    me.maxtorps = 12;
    me.secsshot = 30;
    me.torpsout = 2;
    player[0].torps[1].x = 0x0102;
    player[0].torps[1].y = 0x0304;
    player[0].ptorpsout = 8;
    PLANET &pl = systm[4].planet[2];
    pl.mass.x = 0x1111;
    pl.mass.y = 0x2222;

    // Each sender takes the next packet number, starting from 0. The order of these calls
    // therefore decides which index the checks below use, and a call put in between shifts all
    // that follow.
    sendlaunchmsg(thisplayer);
    sendpshootmsg();
    senddetonatemsg(thisplayer, 1);
    sendorbitmsg();
    sendminutealarm();
    sendplanetphasermsg(pl, 45, 600);
    sendplanettorpmsg(4, 2, 200);
    sendplanetdetonatemsg(-1, 5, 9);
    sendbeammsg(4, 2, -1, 3);
    sendphitmsg(4, 2, -2);

    EXPECT_EQ(sent(0), (data8{2, OURID, 0x34, 0x12, 0xD4, 0xFE, 0x0E, 0x19}));   // 270 + 12 * 512
    EXPECT_EQ(sent(1), (data8{3, OURID, 0x34, 0x12, 0xD4, 0xFE, 0x0E, 0x3D}));   // 270 + 30 * 512
    EXPECT_EQ(defined(2), (data8{4, OURID, 0x02, 0x01, 0x04, 0x03, 1}));
    EXPECT_EQ(sent(3), (data8{6, OURID, 0x34, 0x12, 0xD4, 0xFE}));
    EXPECT_EQ(sent(4)[0], 7);
    EXPECT_EQ(sent(4).size(), 2u);
    EXPECT_EQ(sent(5), (data8{10, 2, 0x11, 0x11, 0x22, 0x22, 45, 0}));
    // The id sent is 7, one less than the ptorpsout of 8 set above.
    EXPECT_EQ(defined(6), (data8{11, OURID, 4, 2, 200, 0, 7}));
    EXPECT_EQ(defined(7), (data8{12, OURID, 0xFF, 0xFF, 5, 0, 9}));
    EXPECT_EQ(sent(8), (data8{13, OURID, 4, 2, 0xFF, 3}));
    EXPECT_EQ(sent(9), (data8{14, OURID, 4, 2, 0xFE, 0xFF}));
    EXPECT_EQ(out_sequence, 10);
}

TEST_F(messages, PlanetPhaserPowerArrivesRoundedDownTo512)
{
    PLANET &pl = systm[2].planet[0];
    pl.mass.x = 1000;
    pl.mass.y = 1000;
    sendplanetphasermsg(pl, 0, 600);
    // The power byte counts units of 256, but the power is first cut to a multiple of 512: 600
    // becomes 512, which is sent as 2.
    EXPECT_EQ(out_packs[0].data[1], 2);

    // We stand 100 du to the right of the planet: the nearest band, full power.
    me.x = 1100;
    me.y = 1000;
    // This kind has no ship id: its second byte is the power. Bearing 0 points along growing x,
    // straight at us, so the full 2 * 256 = 512 comes off the shields.
    execpacket(makepacket({10, 2, lo(1000), hi(1000), lo(1000), hi(1000), 0, 0}));
    EXPECT_EQ(me.sstat, 4096 - 512);
}

// The power byte is unsigned: 128 and above is a beam of 32,768 or more.
TEST_F(messages, APlanetPhaserPowerByteIsUnsignedAndNeverHeals)
{
    // The values lie on both sides of 127, where a signed byte would turn negative and add to the
    // shields instead of draining them.
    for (const uint8_t b : {0, 1, 127, 128, 160, 255}) {
        // Band 8 of 9 (16 %) from the planet, with more shields than 16 %
        // of any byte can take.
        me.x = 2200, me.y = 1000;
        me.sstat = 16000, me.hstat = 16000;
        execpacket(makepacket({10, b, lo(1000), hi(1000), lo(1000), hi(1000), 0, 0}));
        // The strongest case is 255 * 256 * 16 / 100 = 10444, still below 16000, so the shields
        // absorb every beam here and the hull must stay untouched. The product is worked out as an
        // int, since 65280 does not fit 16 signed bits.
        EXPECT_EQ(me.sstat, 16000 - b * 256 * 16 / 100) << int(b);
        EXPECT_EQ(me.hstat, 16000) << int(b);
    }
    // At full power byte 160 and above breaks a whole ship at once: the
    // status goes out with the hull 32,767 points down, no further.
    me.home = &systm[4].star.mass;   // where the rebuilt ship starts
    const pc::clockmode clock = pc::settings().clock;
    pc::settings().clock = pc::clockmode::fast;   // the death's knell takes no time
    for (const uint8_t b : {160, 255}) {
        // Numbering restarts so that the status of this round is again packet 0. The check on
        // out_sequence below makes sure that the packet read is a new one and not the one left by
        // the round before.
        out_sequence = 0;
        me.x = 1100, me.y = 1000;
        me.sstat = 4096, me.hstat = 4096;
        execpacket(makepacket({10, b, lo(1000), hi(1000), lo(1000), hi(1000), 0, 0}));
        ASSERT_GE(out_sequence, 1) << int(b);
        ASSERT_EQ(out_packs[0].data[0], STATUS) << int(b);
        const packet &status = out_packs[0];
        // The hull is in bytes 4 and 5, and the cast brings back its sign. Byte 160 stands for
        // 40960 and 255 for 65280, both above the limit of 32767, so both rounds give 8192 - 32767
        // = -24575.
        EXPECT_EQ(int16_t(status.data[4] | status.data[5] << 8), 4096 + 4096 - 32767) << int(b);
    }
    pc::settings().clock = clock;
}

TEST_F(messages, PhaserShotHitsOnlyWithinTenDegreesWithoutWrapping)
{
    // We lie at bearing 355 from the shooter, which stands at the origin.
    me.x = 996;
    me.y = 87;
    // Bearings 2 and 355 are 7 degrees apart round the circle, but the plain difference is 353, so
    // this shot misses. The seconds start at bit 9 of the word, hence 30 << 1 in its high byte.
    execpacket(makepacket({3, PEERID, 0, 0, 0, 0, 2, 30 << 1}));
    EXPECT_EQ(peer.lastbearing, 2);
    EXPECT_EQ(peer.secsshot, 30);
    EXPECT_EQ(me.sstat, 4096);

    // 355 is 0x163, so its ninth bit shares the high byte with the seconds and has to be ORed in.
    execpacket(makepacket({3, PEERID, 0, 0, 0, 0, lo(355), uint8_t(hi(355) | 30 << 1)}));
    EXPECT_LT(me.sstat, 4096);
}

TEST_F(messages, LaunchStartsTheSameTorpedoOnTheCopy)
{
    execpacket(makepacket({2, PEERID, lo(500), hi(500), lo(-40), hi(-40), 90, 8 << 1}));
    EXPECT_EQ(peer.x, 500);
    EXPECT_EQ(peer.y, -40);
    EXPECT_EQ(peer.lastbearing, 90);
    EXPECT_EQ(peer.maxtorps, 8);
    ASSERT_EQ(peer.torpsout, 1);
    EXPECT_EQ(player[1].torps[0].head, 90);
    // The damage of a salvo is split over the torpedo count in the message: 6144 / 8 = 768 each.
    EXPECT_EQ(player[1].torps[0].maxhit, 6144 / 8);
}

TEST_F(messages, DetonatingTorpedoZeroOfThreeLeavesTheOtherTwoInOrder)
{
    me.x = 30000;   // far from the blast
    peer.torpsout = 3;
    for (int i = 0; i < 3; ++i) {
        player[1].torps[i].x = int16_t(100 * (i + 1));
        player[1].torps[i].maxhit = 614;
        player[1].torps[i].maxrng = 700;
    }
    // With three torpedoes in flight the valid indexes are 0 to 2, so index 3 must be ignored.
    execpacket(makepacket({4, PEERID, lo(50), hi(50), 0, 0, 3, 0}));
    EXPECT_EQ(peer.torpsout, 3);   // there is no torpedo 3

    execpacket(makepacket({4, PEERID, lo(50), hi(50), 0, 0, 0, 0}));
    // The torpedoes behind the removed one move down a slot: 200 goes from slot 1 to 0, and 300
    // from slot 2 to 1. Later detonate messages name torpedoes by these indexes, so both sides
    // must keep the same order.
    ASSERT_EQ(peer.torpsout, 2);
    EXPECT_EQ(player[1].torps[0].x, 200);
    EXPECT_EQ(player[1].torps[1].x, 300);
}

TEST_F(messages, OrbitMessageToggles)
{
    // The star of system 0 stands at the origin, 200 du away.
    const packet orbit = makepacket({6, PEERID, lo(200), hi(200), 0, 0});
    // The message holds a position but no on or off flag, so running the same one twice enters
    // orbit and then leaves it.
    execpacket(orbit);
    EXPECT_EQ(peer.inorbit, 1);
    EXPECT_EQ(peer.x, 200);
    execpacket(orbit);
    EXPECT_EQ(peer.inorbit, 0);
}

TEST_F(messages, BeamingAddsTheCountAndTakesTheRaceOnlyWhileArmiesRemain)
{
    PLANET &pl = systm[3].planet[1];
    pl.armies = 1;
    pl.armytype = 5;
    peer.armies = 2;
    // The count is a signed byte, 0xFF being -1. The planet drops from 1 army to 0 and so keeps
    // race 5, although the message names race 3; the ship's copy goes from 2 armies to 1.
    execpacket(makepacket({13, PEERID, 3, 1, 0xFF, 3}));
    EXPECT_EQ(pl.armies, 0);
    EXPECT_EQ(pl.armytype, 5);
    EXPECT_EQ(peer.armies, 1);

    execpacket(makepacket({13, PEERID, 3, 1, 2, 3}));
    EXPECT_EQ(pl.armies, 2);
    EXPECT_EQ(pl.armytype, 3);
}

TEST_F(messages, PlanetArmiesAreSetOutright)
{
    systm[9].planet[2].armies = 40;
    // The count replaces the old 40 instead of being added to it, so running this message again
    // would change nothing.
    execpacket(makepacket({14, PEERID, 9, 2, 7, 0}));
    EXPECT_EQ(systm[9].planet[2].armies, 7);
}

TEST_F(messages, PlanetTorpedoCopyFliesUntilItsOwnerDetonatesIt)
{
    PLANET &pl = systm[6].planet[0];
    pl.mass.x = 400;
    pl.mass.y = -400;
    pl.mass.sx = 33;
    pl.mass.sy = 44;
    me.x = 30000;
    // The message gives only the system, planet, heading and id. Position and sx, sy are taken
    // from our own copy of the planet, so both sides need the same galaxy for the torpedo to start
    // in the same place.
    execpacket(makepacket({11, PEERID, 6, 0, lo(123), hi(123), 9, 0}));
    ASSERT_NE(torplist, nullptr);
    const PTORP &t = *torplist;
    EXPECT_EQ(t.x, 400);
    EXPECT_EQ(t.y, -400);
    EXPECT_EQ(t.sx, 33);
    EXPECT_EQ(t.sy, 44);
    EXPECT_EQ(t.head, 123);
    EXPECT_EQ(t.vel, 32);
    EXPECT_EQ(t.maxhit, 2000);
    EXPECT_EQ(t.maxrng, 500);
    EXPECT_EQ(t.playerid, PEERID);
    EXPECT_EQ(t.id, 9);
    EXPECT_EQ(t.local, 0);

    // Id 8 matches no torpedo in the list, so the one with id 9 has to survive this message.
    execpacket(makepacket({12, PEERID, 0, 0, 0, 0, 8, 0}));
    EXPECT_NE(torplist, nullptr);
    execpacket(makepacket({12, PEERID, 0, 0, 0, 0, 9, 0}));
    EXPECT_EQ(torplist, nullptr);
}

TEST_F(messages, HostSideKeepsItsGalaxyAgainstUniverseData)
{
    systm[0].star.mass.x = 77;
    execpacket(makepacket({15, 6, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(systm[0].star.mass.x, 77);
    EXPECT_EQ(downloaded, 0);
}

// Messages that no honest peer sends: each must leave everything as it was.
TEST_F(messages, HostileMessagesChangeNothing)
{
    // One torpedo in flight makes index 1 the first invalid one, which tests the limit itself and
    // not just an empty list.
    peer.torpsout = 1;
    player[1].torps[0].x = 5;
    // The bad value is often packed beside a good one. In "bearing 511" the word 0x11FF is 8 * 512
    // + 511, a fair torpedo count with an impossible bearing.
    const struct {
        const char *what;
        packet p;
    } cases[] = {
        {"ship id 128", makepacket({1, 0x80, 1, 0, 1, 0, 1, 0})},
        {"ship id 255", makepacket({5, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0})},
        {"ship id without a ship", makepacket({1, 0x50, 1, 0, 1, 0, 1, 0})},
        {"our own ship", makepacket({1, OURID, 1, 0, 1, 0, 1, 0})},
        {"heading 360", makepacket({1, PEERID, 1, 0, 1, 0, lo(360), hi(360)})},
        {"bearing 511", makepacket({2, PEERID, 1, 0, 1, 0, 0xFF, 0x11})},
        {"no torpedoes", makepacket({2, PEERID, 1, 0, 1, 0, 10, 0})},
        {"phaser bearing 400", makepacket({3, PEERID, 1, 0, 1, 0, lo(400), uint8_t(hi(400) | 2)})},
        {"torpedo 1 of 1", makepacket({4, PEERID, 1, 0, 1, 0, 1, 0})},
        {"planet phaser at 360", makepacket({10, 200, 0, 0, 0, 0, lo(360), hi(360)})},
        {"planet torpedo of star 10", makepacket({11, PEERID, 10, 0, 10, 0, 1, 0})},
        {"planet torpedo of planet 3", makepacket({11, PEERID, 0, 3, 10, 0, 1, 0})},
        {"planet torpedo heading 720", makepacket({11, PEERID, 0, 0, lo(720), hi(720), 1, 0})},
        {"planet torpedo of an unknown ship", makepacket({11, 0x22, 0, 0, 10, 0, 1, 0})},
        {"beaming at star 10", makepacket({13, PEERID, 10, 0, 5, 3})},
        {"beaming race 9", makepacket({13, PEERID, 0, 0, 5, 9})},
        {"armies of planet 3", makepacket({14, PEERID, 0, 3, 5, 0})},
        {"armies by id 200", makepacket({14, 200, 0, 0, 5, 0})},
        {"ship id 200 announced", makepacket({9, 200})},
        {"message kind 0", makepacket({0, PEERID, 1, 2, 3, 4, 5, 6})},
        {"message kind 17", makepacket({17, PEERID, 1, 2, 3, 4, 5, 6})},
    };
    // The snapshots are taken once, after the setup above, and not renewed between cases. If one
    // case changes something, the later ones fail too, so the first failure reported is the one to
    // look at.
    std::vector<unsigned char> ships(sizeof player), galaxy(sizeof systm);
    std::memcpy(ships.data(), player, sizeof player);
    std::memcpy(galaxy.data(), systm, sizeof systm);
    const std::vector<PLAYER *> ids(pmap, pmap + NSHIPIDS);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        execpacket(c.p);
        EXPECT_EQ(std::memcmp(ships.data(), player, sizeof player), 0);
        EXPECT_EQ(std::memcmp(galaxy.data(), systm, sizeof systm), 0);
        EXPECT_EQ(std::vector<PLAYER *>(pmap, pmap + NSHIPIDS), ids);
        EXPECT_EQ(torplist, nullptr);
        EXPECT_EQ(playercnt, 2);
        // A refused message must not draw a reply either.
        EXPECT_EQ(out_sequence, 0);
    }
}

// The host keeps the minute: an alarm from the other side is counted and
// moves nothing, however many come.
TEST_F(messages, TheHostCountsAMinuteAlarmFromTheOtherSideAndMovesNothing)
{
    STAR &star = systm[3].star;
    // The star and planet get non-zero values first, so that a minute's step would have something
    // to change and the comparison below means something.
    star.mass.cls = 4, star.mass.head = 1, star.mass.inc = 1, star.mass.radius = 1000;
    PLANET &planet = systm[3].planet[0];
    planet.mass.cls = 1, planet.mass.inc = 25, planet.mass.radius = 2000, planet.armies = 10;
    std::vector<unsigned char> galaxy(sizeof systm);
    std::memcpy(galaxy.data(), systm, sizeof systm);
    for (int i = 0; i < 2100; ++i)
        execpacket(makepacket({7, PEERID}));
    EXPECT_EQ(std::memcmp(galaxy.data(), systm, sizeof systm), 0);
    EXPECT_EQ(planet.armies, 10);
    EXPECT_EQ(foreignalarms, 2100u);
    EXPECT_EQ(out_sequence, 0);
}

TEST_F(messages, TwentyTorpedoesInFlightTakeNoMore)
{
    // The launch below is well formed, so only the full set of torpedoes can be the reason to
    // refuse it.
    peer.torpsout = MAXTORPS;
    peer.maxtorps = MAXTORPS;
    execpacket(makepacket({2, PEERID, 1, 0, 1, 0, 10, MAXTORPS << 1}));
    EXPECT_EQ(peer.torpsout, MAXTORPS);
    // The message carried x = 1. The copy staying at 0 shows that the whole message is dropped,
    // position included, and not just its torpedo.
    EXPECT_EQ(peer.x, 0);
}

} // namespace
