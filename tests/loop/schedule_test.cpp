// The frame loop's schedule: the tasks run when their time has come, nested
// as they are, and across midnight, when the tick count starts again at 0.
#include <gtest/gtest.h>

#include <cstring>

#include "display/screen.h"
#include "display/status.h"
#include "display/tactical.h"
#include "link/mail.h"
#include "loop/mainloop.h"
#include "platform/clock.h"
#include "platform/pc/clock.h"
#include "platform/core_boot.h"
#include "support/reset.h"
#include "support/tempdir.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

class Schedule : public testing::Test {
protected:
    tempdir dir;

    void SetUp() override
    {
        boot({"--headless", "--clock=fast"});
        resetgame();
        maketrigtables();
        universereadin();
        grafinit();
        thisplayer->ship.maxwarp = 10;
        thisplayer->ship.home = &systm[1].star.mass;
        thisplayer->ship.hstat = thisplayer->ship.sstat = 4096;
        thisplayer->ship.fuel = 32000;
        setperspect(40000);
        grafstats[0] = '\0';
        grafshowmail = 0;
    }

    // The clock at tick `now`, each task last run `ago` ticks before it.
    static void at(int32_t now, int32_t sec, int32_t tensec, int32_t min, int32_t ten)
    {
        pc::setbiostime(now);
        auto back = [now](int32_t ago) { return (now - ago + TICKSPERDAY) % TICKSPERDAY; };
        startsec = back(sec), starttensec = back(tensec), startmin = back(min), startten = back(ten);
    }
};

TEST_F(Schedule, NothingRunsBeforeTheSecondEvenWhenTheOthersAreDue)
{
    reporterr("Error in warp command.");
    const int16_t angle = systm[0].planet[0].mass.angle;
    at(5000, 16, 500, 2000, 20000);   // the frame's tick moves the clock on by one
    frame();
    EXPECT_STREQ(grafstats, "");
    EXPECT_EQ(grafshowmail, 0);
    EXPECT_EQ(systm[0].planet[0].mass.angle, angle);

    at(5000, 18, 500, 2000, 20000);
    frame();
    EXPECT_STRNE(grafstats, "");
    EXPECT_EQ(grafshowmail, 1);
    EXPECT_STREQ(grafmailline, "Error in warp command.");
    EXPECT_NE(systm[0].planet[0].mass.angle, angle) << "the host's minute step moved the planets";
}

TEST_F(Schedule, TheTasksGoOnAcrossMidnight)
{
    // The seconds task last ran 10 ticks before midnight; the frames, one
    // tick each from 3 ticks before it, go on past it, and the task comes due
    // 18 ticks after it ran: in the frame of tick 8 of the new day, the 12th.
    at(TICKSPERDAY - 3, 7, 100, 100, 100);
    int frames = 0;
    while (grafstats[0] == '\0' && frames < 40) {
        frame();
        EXPECT_EQ(ticks, 1) << "a frame's length stays one tick across midnight";
        ++frames;
    }
    EXPECT_EQ(frames, 12);
    EXPECT_LT(biostime(), 100) << "the clock has passed midnight";
}

TEST_F(Schedule, TheMinuteAndTenMinuteTasksComeDueAcrossMidnight)
{
    tempdir saves;
    universebackup();   // a universe.dat to save over
    at(20, 18, 0, 1092, 10920);   // all due, each last run before midnight
    const int16_t angle = systm[0].planet[0].mass.angle;
    frame();
    EXPECT_NE(systm[0].planet[0].mass.angle, angle);
    EXPECT_TRUE(std::filesystem::exists("universe.bak")) << "the ten-minute save ran";
}

} // namespace
