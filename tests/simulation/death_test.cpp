/*
 * Checks what happens when our ship is destroyed. die() sets off the torpedoes still out, leaves
 * orbit, plays the knell over a text screen and rebuilds the ship near its home, and the tests
 * follow this through the order of the messages, the tones, the screen and the ship's final state.
 * Some call die() directly, others reach it through damagesequence() or detonatetorp(). One test
 * feeds our own STATUS message back in as if it were the other machine, to see the win counted
 * there.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/screen.h"
#include "link/messages.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/faces/face.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/random.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"
#include "simulation/arena.h"
#include "simulation/damage.h"
#include "simulation/death.h"
#include "simulation/torpedoes.h"

namespace {

class Death : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        BODY &home = starbody(4);
        // The home lies well away from the far corner that holds the other bodies, so a position
        // near it shows that the ship was placed by its home.
        home.x = 10000, home.y = -10000;
        me().home = &home;
        me().maxtorps = 5;
    }
    static bool cloakedbit(const packet &status) { return (status.data[6] >> 4) != 0; }
};

TEST_F(Death, TheTorpedoesExplodeOldestFirstAndTheShipIsRebuilt)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(launchtorp(thisplayer), 1);
        // The x positions mark the launch order and keep the blasts away from our ship. Each
        // message names torpedo 0 because the rest move down a slot after a detonation, so the
        // order shows in the x values -20000, -19999, -19998.
        player[0].torps[i].x = int16_t(-20000 + i);
    }
    me().sstat = 0, me().hstat = -10, me().hostiles = 5, me().losses = 2, me().armies = 4;
    me().etmp = 9000, me().vel = 6, me().head = 90;
    die();
    EXPECT_EQ(sentkinds(), (std::vector<int>{DETONATE, DETONATE, DETONATE, VECTOR, STATUS, STATUS}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out_packs[i].data[6], 0) << "each names the oldest, torpedo 0";
        EXPECT_EQ(word(out_packs[i], 2), -20000 + i);
    }
    EXPECT_TRUE(cloakedbit(out_packs[4])) << "hidden while it is rebuilt";
    EXPECT_FALSE(cloakedbit(out_packs[5]));
    EXPECT_EQ(word(out_packs[5], 4), 4096);
    EXPECT_EQ(me().torpsout, 0);
    EXPECT_EQ(me().losses, 3);
    EXPECT_EQ(me().cloaked, 0);
    EXPECT_EQ(me().hostiles, 0);
    EXPECT_EQ(me().sstat, 4096);
    EXPECT_EQ(me().hstat, 4096);
    EXPECT_EQ(me().armies, 0);
    EXPECT_EQ(me().etmp, 0);
    EXPECT_EQ(me().vel, 0);
    EXPECT_LE(std::abs(wrapdiff(me().x, 10000)), 8192);
    EXPECT_LE(std::abs(wrapdiff(me().y, -10000)), 8192);
}

TEST_F(Death, AnOrbitingShipLeavesOrbitBeforeItReappears)
{
    BODY &planet = planetbody(2, 0);
    planet.x = 0, planet.y = 300, planet.cls = 1;
    me().inorbit = 1, me().body = &planet, me().orbitdist = 300, me().orbitangle = 90;
    die();
    EXPECT_EQ(me().inorbit, 0);
    // The ORBIT message goes out before VECTOR, so the other machine hears that the ship has left
    // its orbit before it gets the new position.
    EXPECT_EQ(sentkinds(), (std::vector<int>{ORBIT, VECTOR, STATUS, STATUS}));
}

TEST_F(Death, TheOtherMachineCountsAWinFromTheBrokenHull)
{
    me().sstat = 0, me().hstat = 10;
    damagesequence(100, TORPEDOBLAST, 1);
    ASSERT_EQ(word(out_packs[0], 4), -90);
    // On the other machine our ship is its copy; its own ship wins.
    PLAYER *copy = &player[1];
    // Read after damagesequence(), so that the difference below comes from the replayed message
    // alone. That message is the first one sent, with the hull at 10 - 100 = -90; the later STATUS
    // messages of the rebuilt ship would show no broken hull.
    const int16_t wins = thisplayer->ship.wins;
    pmap[OURID] = copy;
    std::memcpy(msg.ioline, out_packs[0].data, 8);
    execstatusmsg();
    EXPECT_EQ(copy->ship.hstat, -90);
    EXPECT_EQ(thisplayer->ship.wins, wins + 1);
}

// Our own torpedo beside us when we are destroyed goes off in the death
// sequence: it must not destroy the wreck again, or the other machine would
// count two wins for one loss.
TEST_F(Death, OurOwnTorpedoGoingOffAtOurDeathCountsNoSecondWin)
{
    me().lastbearing = 0;
    ASSERT_EQ(launchtorp(thisplayer), 1);   // 350 du ahead, well inside its blast
    me().sstat = 0, me().hstat = 10;
    damagesequence(100, TORPEDOBLAST, 1);
    // A negative hull in a STATUS message is what the other machine counts as a win, so there may
    // be one such message for one death.
    int broken = 0;
    for (int i = 0; i < out_sequence; ++i)
        if (out_packs[i].data[0] == STATUS && word(out_packs[i], 4) < 0)
            ++broken;
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(me().losses, 1);
    EXPECT_EQ(me().hstat, 4096);
}

TEST_F(Death, AFatalTorpedoSoundsItsBlastItsHitAndTheKnell)
{
    // The torpedo starts 350 du ahead of its ship, at -349 + 350 = 1, right beside us.
    peer().maxtorps = 5, peer().x = -349, peer().y = 0, peer().lastbearing = 0;
    ASSERT_EQ(launchtorp(&player[1]), 1);
    me().sstat = 100, me().hstat = 50;
    const size_t from = pc::tonesplayed().size();
    detonatetorp(&player[1], 0, 0, 1);
    const auto &tones = pc::tonesplayed();
    std::vector<unsigned> heard;
    for (size_t i = from; i < tones.size(); ++i)
        if (tones[i].hz != 0)
            heard.push_back(tones[i].hz);
    // The braces make a list of one tone of 200 Hz; parentheses would make 200 entries of zero.
    std::vector<unsigned> want{200};                 // the blast
    want.insert(want.end(), 10, 200);                // the hit on the hull
    for (unsigned hz : {100, 100, 100, 100, 110, 105, 105, 100, 100, 96, 99})
        want.push_back(hz);                          // the knell
    EXPECT_EQ(heard, want);
    EXPECT_EQ(tones[from].ms, 45.0);
    EXPECT_EQ(me().losses, 1);
}

// With --seed N the run repeats as a whole, yet each death reseeds with the
// tick count as well, so that a ship rebuilt next to a star does not come
// back to the same spot again and again.
TEST_F(Death, WithASeedTwoDeathsRebuildTheShipInDifferentPlacesAndTheRunRepeats)
{
    pc::settings().seeded = true;
    pc::settings().seed = 7;
    std::vector<std::pair<int16_t, int16_t>> places[2];
    for (auto &run : places) {
        // Clock and random generator both start afresh, since the tick count is part of the seed
        // at each death. The deaths at ticks 20 and 400 then get different seeds within a run and
        // the same ones in the next run.
        pc::resetclock();   // switched on again: the ticks count from 0
        pc::resetrandom();
        randomize();        // at start-up
        for (const int32_t at : {20, 400}) {
            while (pc::tickssincestart() < at)
                pc::waitnexttick();
            die();
            run.emplace_back(me().x, me().y);
        }
    }
    // The settings are global and SetUp() does not reset this one, so it would carry over into
    // later tests.
    pc::settings().seeded = false;
    EXPECT_NE(places[0][0], places[0][1]);
    EXPECT_EQ(places[0], places[1]);
}

// Looks at the text screen when the knell begins.
struct witness : pc::face {
    std::vector<std::string> rows;
    bool graphics = true;
    void poll() override {}
    void present() override {}
    void playtone(unsigned hz) override
    {
        // The knell opens with a tone of 100 Hz, while blasts and hull hits sound at 200. Once
        // rows is filled, the later 100 Hz tones leave the first picture alone.
        if (hz != 100 || !rows.empty())
            return;
        graphics = pc::graphicsmode();
        const pc::textcell *cells = pc::textcells();
        for (int r = 0; r < pc::TEXTROWS; ++r) {
            std::string row;
            for (int c = 0; c < pc::TEXTCOLS; ++c)
                row += char(cells[r * pc::TEXTCOLS + c].ch);
            rows.push_back(row);
        }
    }
};

TEST_F(Death, TheMonumentStandsOnTheTextScreenWhileTheKnellPlays)
{
    gamegrafmode = EGAHI;
    witness w;
    pc::setface(&w);
    const double start = pc::machinems();
    die();
    // Detached before the first ASSERT, which returns from the test on failure and would leave the
    // machine pointing at a dead local. The 2500 ms are virtual time, so the test does not really
    // wait.
    pc::setface(nullptr);
    EXPECT_GE(pc::machinems() - start, 2500.0);
    ASSERT_EQ(w.rows.size(), size_t(pc::TEXTROWS));
    EXPECT_FALSE(w.graphics);
    // The monument is found by its first underscore rather than by a fixed row. If there is none,
    // top equals the number of rows and the ASSERT stops the test before the rows are indexed.
    size_t top = 0;
    while (top < w.rows.size() && w.rows[top].find('_') == std::string::npos)
        ++top;
    ASSERT_LE(top + 20, w.rows.size());
    EXPECT_EQ(w.rows[top + 9].substr(0, 56), "        |       RRRRR   IIIIII  PPPPP   !!       |%%|   ");
    EXPECT_NE(w.rows[top + 1].find("/%%%%%%%%%%%%/|"), std::string::npos) << "shading shows doubled";
    for (int r = 17; r < 20; ++r)
        EXPECT_NE(w.rows[top + r].find('-'), std::string::npos) << "the ground";
    EXPECT_TRUE(pc::graphicsmode()) << "back to the game's screen";
}

} // namespace
