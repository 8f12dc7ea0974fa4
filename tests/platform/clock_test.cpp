// The BIOS clock: the fast clock's ticks and waits, reads over and over as
// the frame loop's wait, and the count's return to 0 at midnight.
#include <gtest/gtest.h>

#include "core_boot.h"
#include "platform/clock.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/random.h"

namespace {

class fastclock : public testing::Test {
protected:
    void SetUp() override { boot({"--headless", "--clock=fast"}); }
};

TEST_F(fastclock, aReadAfterAnotherPlatformCallDoesNotAdvance)
{
    const int32_t t = biostime();
    rnd();
    EXPECT_EQ(biostime(), t);
    EXPECT_EQ(pc::tickssincestart(), 0);
}

TEST_F(fastclock, fromTheThirdReadInARowEachAdvancesExactlyOneTick)
{
    const int32_t t = biostime();
    EXPECT_EQ(biostime(), t) << "a second read is not yet a wait";
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(tickselapsed(biostime(), t), i);
    EXPECT_EQ(pc::tickssincestart(), 5);
}

// The frame loop's wait: read until the count changes.
TEST_F(fastclock, aFrameLastsExactlyOneTick)
{
    for (int frame = 0; frame < 3; ++frame) {
        const int32_t start = biostime();
        rnd();   // the frame's work
        int32_t elapsed;
        int reads = 0;
        do {
            elapsed = tickselapsed(biostime(), start);
            ++reads;
        } while (elapsed == 0);
        EXPECT_EQ(elapsed, 1);
        EXPECT_EQ(reads, 3);
    }
}

TEST_F(fastclock, delaysAdvanceMachineTimeExactly)
{
    const double ms = pc::machinems();
    const int32_t ticks = pc::tickssincestart();
    delay(1000);
    EXPECT_DOUBLE_EQ(pc::machinems() - ms, 1000.0);
    // 1000 ms is 18.2 ticks, and the fast clock switches on at a tick's
    // start: 18 tick boundaries, wherever the wall clock stood at switch-on.
    EXPECT_EQ(pc::tickssincestart() - ticks, 18);
    waitsecs(60);
    EXPECT_DOUBLE_EQ(pc::machinems() - ms, 61000.0);
    EXPECT_NEAR(pc::tickssincestart() - ticks, 61 * 18.2065, 1.0);
}

TEST_F(fastclock, theCountReturnsToZeroAtMidnight)
{
    pc::setbiostime(TICKSPERDAY - 2);
    const int32_t before = pc::tickssincestart();
    EXPECT_EQ(biostime(), TICKSPERDAY - 2);
    EXPECT_EQ(biostime(), TICKSPERDAY - 2);
    EXPECT_EQ(biostime(), TICKSPERDAY - 1);
    EXPECT_EQ(biostime(), 0);
    EXPECT_EQ(biostime(), 1);
    EXPECT_EQ(tickselapsed(1, TICKSPERDAY - 2), 3);
    EXPECT_EQ(pc::tickssincestart() - before, 3);   // the script's clock counts on
}

TEST_F(fastclock, timeOfDayFollowsTheCount)
{
    pc::setbiostime(0);
    EXPECT_EQ(timeofday(), 0);
    pc::setbiostime(91035);   // 5000.06 s after midnight
    EXPECT_EQ(timeofday(), 5000);
    waitsecs(2);
    EXPECT_EQ(timeofday(), 5002);
}

TEST(tickselapsed, countsAcrossMidnight)
{
    EXPECT_EQ(tickselapsed(10, 4), 6);
    EXPECT_EQ(tickselapsed(4, 4), 0);
    EXPECT_EQ(tickselapsed(0, TICKSPERDAY - 1), 1);
    EXPECT_EQ(tickselapsed(100, TICKSPERDAY - 100), 200);
}

TEST(realclock, readsOverAndOverWaitForTheNextTick)
{
    boot({"--headless", "--clock=real"});
    const int32_t t = biostime();
    biostime();
    EXPECT_GE(tickselapsed(biostime(), t), 1);
}

TEST(scaledclock, machineTimeRunsFasterThanRealTime)
{
    boot({"--headless", "--clock=50"});
    EXPECT_EQ(pc::settings().clock, pc::clockmode::scaled);
    const int32_t t = biostime();
    // a second of machine time is 20 ms of real time here
    waitsecs(1);
    EXPECT_GE(tickselapsed(biostime(), t), 18);
}

} // namespace
