// The host's side of the new-player handshake and the pace of the galaxy
// transfer.
#include <gtest/gtest.h>

#include "link/connection.h"
#include "programs/role.h"
#include "link/twoships.h"

namespace {

// The host alone on its ring, as start-up leaves it.
class hostring : public ::testing::Test {
protected:
    void SetUp() override
    {
        resettwoships();
        // resettwoships() has seated a peer in slot 1. These lines take it out again: the map, the
        // slot, the ring and the count must all agree that the host is alone.
        pmap[PEERID] = nullptr;
        player[1] = PLAYER{};
        player[0].ship.next = &player[0];
        playercnt = 1;
    }

    // The ids announced so far, in the order they went out.
    std::vector<int> announced() const
    {
        // Packets are stored under their sequence number, which starts at 0 in each test, so
        // counting up gives the order of sending. A packet of another kind than 9 fails the test.
        std::vector<int> ids;
        for (int s = 0; s < out_sequence; ++s) {
            EXPECT_EQ(out_packs[s].data[0], 9);
            ids.push_back(out_packs[s].data[1]);
        }
        return ids;
    }
};

TEST_F(hostring, NewcomerOfAnotherTeamKeepsItsIdAndHearsItFirst)
{
    execplayermsg(0x52);
    ASSERT_EQ(pmap[0x52], &player[1]);
    EXPECT_EQ(player[1].ship.id, 0x52);
    EXPECT_EQ(player[0].ship.next, &player[1]);
    EXPECT_EQ(player[1].ship.next, &player[0]);
    EXPECT_EQ(playercnt, 2);
    EXPECT_EQ(announced(), (std::vector<int>{0x52, OURID}));
}

TEST_F(hostring, NewcomerOfOurTeamTakesTheNextFreeSerial)
{
    execplayermsg(OURID);
    EXPECT_EQ(pmap[OURID], &player[0]);
    ASSERT_EQ(pmap[OURID + 1], &player[1]);
    EXPECT_EQ(player[1].ship.id, OURID + 1);
    EXPECT_EQ(announced(), (std::vector<int>{OURID + 1, OURID}));
}

TEST_F(hostring, WhenFifteenSerialsAreTakenTheSixteenthIsGiven)
{
    // OURID to OURID + 14 are taken, which leaves OURID + 15 as the first free one.
    for (int id = OURID; id < OURID + 15; ++id)
        pmap[id] = &player[0];
    execplayermsg(OURID);
    EXPECT_EQ(pmap[OURID + 15], &player[1]);
    EXPECT_EQ(player[1].ship.id, OURID + 15);
}

TEST_F(hostring, ThreeShipsAreAnnouncedRoundTheRingFromTheNewcomer)
{
    // The first newcomer causes two announcements, the second three: it is linked in directly
    // behind the host, so the walk from it meets 0x52 and then the host.
    execplayermsg(0x52);
    execplayermsg(0x61);
    // The ring is now host, 0x61, 0x52.
    EXPECT_EQ(announced(), (std::vector<int>{0x52, OURID, 0x61, 0x52, OURID}));
    EXPECT_EQ(playercnt, 3);
}

TEST_F(hostring, IdsPastTheMapAndAFullTableAreRefused)
{
    pmap[0x7F] = &player[0];
    execplayermsg(0x7F);   // the next serial would be 128
    execplayermsg(0x80);
    EXPECT_EQ(playercnt, 1);
    EXPECT_EQ(out_sequence, 0);

    // Slot 1 is still empty here, so the count alone causes the refusal.
    playercnt = NPLAYERS;
    execplayermsg(0x52);
    EXPECT_EQ(pmap[0x52], nullptr);
    EXPECT_EQ(playercnt, NPLAYERS);
    EXPECT_EQ(out_sequence, 0);
}

TEST(packetwait, IsAboutOnePacketsTimeOnTheLine)
{
    // Except for 150, a row is 100000 / rate rounded down, the time of ten bytes at ten bits each:
    // 2400 gives 41.67, so 41.
    const struct {
        int16_t rate;
        unsigned ms;
    } cases[] = {{2400, 41}, {1200, 83}, {300, 333}, {4800, 20}, {9600, 10}, {19200, 5},
                 {150, 1000}, {75, 1333}, {50, 2000}};
    for (const auto &c : cases)
        EXPECT_EQ(packetwait(c.rate), c.ms) << c.rate;
}

} // namespace
