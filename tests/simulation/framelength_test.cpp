// Every law scaled by the frame's length holds for any frame the loop can
// measure, up to its cap of 32767 ticks, at the largest speeds the ships and
// torpedoes can have: the step is taken wide and wrapped to the world's 16
// bits, so a long stall moves things exactly as far as the law says (and
// under the sanitizers, nothing overflows on the way).
#include <algorithm>

#include "simulation/arena.h"
#include "simulation/motion.h"
#include "simulation/shipsystems.h"
#include "simulation/torpedoes.h"

namespace {

constexpr int16_t FRAMES[] = {1, 18, 182, 10000, 32767};

// Where a step of vel du a tick for t ticks along heading h ends, worked out
// in full and then wrapped to the torus.
int16_t endx(int16_t from, int64_t vel, int64_t t, int h) { return int16_t(from + ((sine[h] * vel * t) >> 9)); }
int16_t endy(int16_t from, int64_t vel, int64_t t, int h) { return int16_t(from + ((cosine[h] * vel * t) >> 9)); }

class FrameLength : public Arena {
protected:
    void SetUp() override
    {
        Arena::SetUp();
        me().home = &starbody(4);
    }
};

TEST_F(FrameLength, AShipInFreeFlight)
{
    // 127 is the most a vector message carries; a copy that leaves its orbit
    // again and again multiplies its speed by 8 each time, up to the 16 bits.
    for (const int16_t vel : {int16_t(127), int16_t(32767)}) {
        for (const int16_t t : FRAMES) {
            SCOPED_TRACE(testing::Message() << "vel " << vel << ", " << t << " ticks");
            peer().x = 1000, peer().y = -2000, peer().head = 37, peer().vel = vel;
            ticks = t;
            updateship(&player[1]);
            EXPECT_EQ(peer().x, endx(1000, vel, t, 37));
            EXPECT_EQ(peer().y, endy(-2000, vel, t, 37));
        }
    }
}

TEST_F(FrameLength, AShipInOrbit)
{
    BODY &planet = planetbody(2, 0);
    planet.x = 5000, planet.y = 5000, planet.cls = 1;
    for (const int16_t vel : {int16_t(3), int16_t(127), int16_t(32767)}) {
        for (const int16_t dir : {int16_t(0), int16_t(1)}) {
            for (const int16_t t : FRAMES) {
                SCOPED_TRACE(testing::Message() << "vel " << vel << ", dir " << dir << ", " << t << " ticks");
                VESSEL &v = peer();
                v.inorbit = 1, v.body = &planet, v.orbitdist = 600, v.orbitdir = dir, v.orbitangle = 100;
                v.vel = vel;
                ticks = t;
                updateship(&player[1]);
                const int64_t run = int64_t(vel) * t;
                const int angle = int(((dir == 1 ? 100 - run : 100 + run) % 360 + 360) % 360);
                EXPECT_EQ(v.orbitangle, angle);
                EXPECT_EQ(v.head, (angle + 180) % 360);
                EXPECT_EQ(v.x, endx(5000, 600, 1, angle));
                EXPECT_EQ(v.y, endy(5000, 600, 1, angle));
            }
        }
    }
}

TEST_F(FrameLength, ATorpedo)
{
    // The fastest torpedo: a launch message's 7-bit count of 127, plus 10.
    peer().maxtorps = 127, peer().lastbearing = 200;
    for (const int16_t t : FRAMES) {
        SCOPED_TRACE(testing::Message() << t << " ticks");
        peer().torpsout = 0;
        ASSERT_EQ(launchtorp(&player[1]), 1);
        TORP &torp = player[1].torps[0];
        ASSERT_EQ(torp.vel, 137);
        const int16_t x = torp.x, y = torp.y;
        ticks = t;
        updatetorps(&player[1]);
        EXPECT_EQ(torp.x, endx(x, 137, t, 200));
        EXPECT_EQ(torp.y, endy(y, 137, t, 200));
    }
}

TEST_F(FrameLength, APlanetTorpedo)
{
    for (const int16_t t : FRAMES) {
        SCOPED_TRACE(testing::Message() << t << " ticks");
        ASSERT_EQ(launchplanettorp(3, 1, 300, 100), 1);
        PTORP &torp = *torplist;
        // The other machine's, and not yet at the end of its run: it only
        // flies here.
        torp.local = 0;
        torp.rtime = 32767;
        ticks = t;
        updateplanettorps();
        EXPECT_EQ(torp.x, endx(FARAWAY, 32, t, 300));
        EXPECT_EQ(torp.y, endy(FARAWAY, 32, t, 300));
        freeplanettorps();
    }
}

TEST_F(FrameLength, FuelHeatAndHull)
{
    for (const int16_t vel : {int16_t(0), int16_t(40), int16_t(32767)}) {
        for (const int16_t t : FRAMES) {
            SCOPED_TRACE(testing::Message() << "vel " << vel << ", " << t << " ticks");
            ticks = t;

            // Full shields: fuel costs nothing up to 4 du a tick, heat builds above 5.
            me().sstat = 4096, me().vel = vel, me().fuel = 16000;
            updatefuel(thisplayer);
            const int64_t fuel = 16000 - (int64_t(vel) - 4) * t;
            // An empty tank gets back the lowered shield step's 200.
            EXPECT_EQ(me().fuel, fuel < 0 ? 200 : std::min<int64_t>(fuel, 32000));

            me().sstat = 4096, me().vel = vel, me().etmp = 1000;
            updatetemp(thisplayer);
            int64_t etmp = 1000 + (int64_t(vel) - 5) * t;
            if (etmp > 16000)
                etmp += 16000;   // the overheat penalty
            EXPECT_EQ(me().etmp, std::max<int64_t>(etmp, 0));

            // The shields mend the hull by sstat / 512 a tick.
            me().sstat = 4096, me().hstat = 100;
            updateshieldsnhull(thisplayer, 3);
            EXPECT_EQ(me().hstat, std::min<int64_t>(100 + 8 * int64_t(t), 4096));
        }
    }
}

} // namespace
