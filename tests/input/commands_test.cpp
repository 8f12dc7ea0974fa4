// The "!" commands: the word table, numbers, name expressions and the error
// reports on the mail line.
#include "inputtest.h"

#include "input/commands.h"
#include "platform/clock.h"

namespace {

// Feeds typed "!" lines to the command parser and checks what each does to the player's ship, the
// view, the mail-line messages and the packets sent. The fixture puts the ship at the origin with
// two named bodies at fixed bearings, so a name in an argument stands for a known number. Most
// tests walk a table of cases over one ship, setting the fields under test to a telltale value
// before each line. Where messages or packets matter, messages.front or out_sequence is noted
// first and compared afterwards.
class Commands : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        me().x = me().y = 0;
        BODY &sol = starbody(1), &earth = planetbody(1, 1);
        // Bearings run from +x towards negative y, and these two come out one degree under the
        // exact 180 and 45. The sums in the course test build on 179 and 44, so moving either body
        // changes them.
        sol.x = -1000, sol.y = 0;        // bearing 179
        earth.x = 1000, earth.y = -1000;  // bearing 44
    }
    static void run(const char *cmdline) { execcmd(cmdline, getcmdnum(cmdline)); }
};

TEST_F(Commands, WordsMatchExactlyUpToTheFirstBlank)
{
    // Row 15 is the answer for a line that matches no word: wrong case, no "!", no blank before
    // the number, a mere prefix such as "!b", or a word longer than the table's.
    const struct { const char *line; int row; } cases[] = {
        {"!h", 0}, {"!h 90", 0}, {"!w 5", 1}, {"!bu", 11}, {"!bd now", 12}, {"!i", 13}, {"!sl", 14},
        {"!b", 15}, {"!H 90", 15}, {"!w5", 15}, {"h 90", 15}, {"", 15}, {"!hhhhhhhhhhhhhhhhhhh", 15},
        {"!hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh 3", 15},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getcmdnum(c.line), c.row) << '"' << c.line << '"';
}

TEST_F(Commands, CourseTakesNumbersNamesAndSums)
{
    // Results are brought into 0 to 359: Sol - 200 is 179 - 200 = -21, hence 339. A name needs a
    // blank before the sign, while a number does not: "45+Sol" is 224, but "Sol+10" gives 0 like
    // an unknown name.
    const struct { const char *line; int head; } cases[] = {
        {"!h 90", 90}, {"!h -45", 315}, {"!h 400", 40}, {"!h   90", 90}, {"!h xyz", 0}, {"!h", 0},
        {"!h Sol", 179}, {"!h sol", 179}, {"!h SOL", 0}, {"!h earth", 44}, {"!h ship", 0},
        {"!h Sol + 10", 189}, {"!h Sol +10", 189}, {"!h Sol+10", 0}, {"!h Sol - 200", 339},
        {"!h 10 - Sol", 191}, {"!h 45+Sol", 224}, {"!h 200 + Sol", 379 % 360}, {"!h 10abc", 10},
    };
    for (const auto &c : cases) {
        // No case expects 123, so a course of 0 must have been set by the command.
        me().head = 123;
        run(c.line);
        EXPECT_EQ(me().head, c.head) << c.line;
    }
    EXPECT_EQ(messages.front, 0);   // none of them is an error
}

TEST_F(Commands, ArgumentsThatCannotBeReadAreReported)
{
    // An unknown name alone is course 0, but as the second term of a sum it is an error. -1 is
    // refused although -45 is a valid course.
    const struct { const char *line; const char *report; } cases[] = {
        {"!h -1", "Error in course command."}, {"!h Sol +", "Error in course command."},
        {"!h 10 -", "Error in course command."}, {"!h 10 - xyz", "Error in course command."},
        {"!h 99999", "Error in course command."},
        {"!w", "Error in warp command."}, {"!w x", "Error in warp command."}, {"!w -3", "Error in warp command."},
        {"!w 40000", "Error in warp command."},
        {"!v", "Error in view command."}, {"!s   ", "Error in shield command."},
        {"!t Sol +", "Error in torp command."}, {"!d many", "Error in detonate command."},
        {"!p Sol", "Error in phaser command."},
    };
    for (const auto &c : cases) {
        me().head = 123, me().vel = 4, me().sstat = 4096;
        const int16_t front = messages.front;
        const int32_t view = perspect;
        run(c.line);
        EXPECT_EQ(lastreport(front), c.report) << c.line;
        // A refused line must change nothing, so all of the state is checked whichever command
        // failed.
        EXPECT_EQ(me().head, 123) << c.line;
        EXPECT_EQ(me().vel, 4) << c.line;
        EXPECT_EQ(me().sstat, 4096) << c.line;
        EXPECT_EQ(me().torpsout, 0) << c.line;
        EXPECT_EQ(perspect, view) << c.line;
    }
}

TEST_F(Commands, WarpWrapsPastTheTopSpeed)
{
    // The speed is twice the remainder by 11: 12 leaves 1 and gives 2, 21 leaves 10 and gives 20.
    const struct { const char *line; int vel; } cases[] = {
        {"!w 5", 10}, {"!w 10", 20}, {"!w 11", 0}, {"!w 12", 2}, {"!w 0", 0}, {"!w 21", 20}, {"!w +3", 6},
    };
    for (const auto &c : cases) {
        // An odd speed cannot come from doubling, so a command that did nothing would show.
        me().vel = 7;
        run(c.line);
        EXPECT_EQ(me().vel, c.vel) << c.line;
    }
    me().vel = 7;
    run("!w5");   // no blank: no command at all
    EXPECT_EQ(me().vel, 7);
    EXPECT_EQ(messages.front, 0);
}

TEST_F(Commands, ViewByNumber)
{
    // The remainder by 4 decides, so 7 acts as 3 and 4 as 0. The order counts for -1: it finds the
    // view at 10000 and leaves it there.
    const struct { const char *line; int32_t perspect; } cases[] = {
        {"!v 3", 40000}, {"!v 7", 40000}, {"!v 1", 4000}, {"!v 4", 4000}, {"!v 0", 4000},
        {"!v 2", 10000}, {"!v -1", 10000}, {"!v -4", 4000},
    };
    setperspect(10000);
    for (const auto &c : cases) {
        run(c.line);
        EXPECT_EQ(perspect, c.perspect) << c.line;
        // The scale has to follow the view: at 40000 it is 0.008.
        EXPECT_FLOAT_EQ(xsf, 320.0f / float(perspect)) << c.line;
    }
}

TEST_F(Commands, ShieldsGoDownThenUpByTheRemainder)
{
    // The remainder by 11 times 400: 15 leaves 4 and gives 1600. Negative numbers end at 0.
    const struct { const char *line; int sstat; } cases[] = {
        {"!s 5", 2000}, {"!s 15", 1600}, {"!s 0", 0}, {"!s -3", 0}, {"!s 10", 4000}, {"!s 11", 0},
    };
    for (const auto &c : cases) {
        // Each case starts from the same values, so none depends on the one before; 4096 is no
        // multiple of 400 and would betray an ignored command.
        me().sstat = 4096, me().fuel = 32000, me().etmp = 0;
        run(c.line);
        EXPECT_EQ(me().sstat, c.sstat) << c.line;
    }
}

TEST_F(Commands, DetonateAsManyAsAreOut)
{
    run("!t 0");
    run("!t 90");
    ASSERT_EQ(me().torpsout, 2);
    run("!d 0");
    EXPECT_EQ(me().torpsout, 2);
    const uint8_t before = out_sequence;
    run("!d 3");
    EXPECT_EQ(me().torpsout, 0);
    // The cast keeps the count right when the numbering wraps: 1 - 255 is -254 as an int but 2 as
    // a byte.
    EXPECT_EQ(uint8_t(out_sequence - before), 2);   // one detonation message each
    EXPECT_EQ(lastsent(before), DETONATEMSG);
}

TEST_F(Commands, WeaponsAtABearingKeepTheAim)
{
    // 250 is none of the bearings used below, so an overwritten aim would be noticed.
    me().lastbearing = 250;
    uint8_t before = out_sequence;
    run("!t Sol + 10");
    ASSERT_EQ(me().torpsout, 1);
    EXPECT_EQ(thisplayer->torps[0].head, 189);
    EXPECT_EQ(lastsent(before), LAUNCHMSG);
    EXPECT_EQ(me().lastbearing, 250);

    me().secsshot = 5;
    const struct { const char *line; int bearing; } shots[] = {{"!p 45", 45}, {"!p 370", 10}, {"!p -45", 315}};
    for (const auto &c : shots) {
        // Set back before each shot, so that the previous case's shot does not hold this one up.
        me().lastshot = biostime() - 100;
        before = out_sequence;
        run(c.line);
        EXPECT_EQ(lastsent(before), PHASERMSG) << c.line;
        EXPECT_EQ(sentbearing(), c.bearing) << c.line;
        EXPECT_EQ(me().lastbearing, 250) << c.line;
    }

    // A phaser that cannot fire sends nothing and still keeps the aim.
    me().cloaked = 1;
    before = out_sequence;
    run("!p 90");
    EXPECT_EQ(lastsent(before), 0);
    EXPECT_EQ(me().lastbearing, 250);
}

TEST_F(Commands, CommandsWithoutArguments)
{
    run("!n");
    EXPECT_EQ(nameson, 0);
    run("!n whatever");
    EXPECT_EQ(nameson, 1);

    uint8_t before = out_sequence;
    run("!c");
    EXPECT_EQ(me().cloaked, 1);
    EXPECT_EQ(lastsent(before), STATUSMSG);
    run("!c");
    EXPECT_EQ(me().cloaked, 0);

    me().x = -700;   // 300 du from Sol
    run("!o");
    EXPECT_EQ(me().inorbit, 1);
    EXPECT_EQ(me().body, &starbody(1));
    run("!o");
    EXPECT_EQ(me().inorbit, 0);

    before = out_sequence;
    run("!j");
    EXPECT_EQ(lastsent(before), VECTORMSG);

    const PLAYER kept = player[0];
    for (const char *idle : {"!i", "!sl", "!b", "!x 5"})
        run(idle);
    // Compares the whole player record, so a change to any field fails the test.
    EXPECT_EQ(std::memcmp(&kept, &player[0], sizeof kept), 0);
    EXPECT_EQ(messages.front, 0);
}

TEST_F(Commands, BeamCommands)
{
    me().maxwarp = 10;
    PLANET &home = systm[0].planet[0];
    home.mass.cls = 1, home.mass.id = 1, home.armies = 3, home.armytype = raceof(me());
    me().inorbit = 1, me().body = &home.mass;
    run("!bu");
    run("!bu");
    EXPECT_EQ(me().armies, 2);
    run("!bd");
    // Two trips up take the planet from 3 armies to 1 and the ship to 2; one trip down leaves 2
    // and 1.
    EXPECT_EQ(home.armies, 2);
    EXPECT_EQ(me().armies, 1);
}

} // namespace
