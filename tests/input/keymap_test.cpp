// The key map: flying, the weapons, the maps and the keys that are taken
// but do nothing, each told apart by its whole keystroke code.
#include "inputtest.h"

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/pc/screen.h"

namespace {

using KeyMap = InputTest;

// Feeds keystroke codes to the key map and checks what each does to the ship, the map scale, the
// command line and the outgoing packets. Most tests call executekey directly, which skips the
// keyboard buffer; the last one types whole lines, whose first key opens the line and whose later
// keys go to the editor. Where a packet matters, out_sequence is saved before the key, and
// lastsent compares against it to tell a sent packet from none.
TEST_F(KeyMap, TurningStepFollowsTheSpareSpeed)
{
    // The rows fit a step of maxwarp - vel + 1, with maxwarp 20 from SetUp. At speed 15 a right
    // turn takes 6 off 10 and gives 4; at rest the step is 21, so 5 wraps to 344 and 350 to 11.
    const struct { uint16_t key; int16_t head, vel; int after; } cases[] = {
        {KEYLEFT, 0, 20, 1}, {KEYRIGHT, 0, 20, 359}, {KEYLEFT, 100, 0, 121},
        {KEYRIGHT, 5, 0, 344}, {KEYLEFT, 350, 0, 11}, {KEYRIGHT, 10, 15, 4},
    };
    for (const auto &c : cases) {
        me().head = c.head, me().vel = c.vel;
        executekey(c.key);
        EXPECT_EQ(me().head, c.after) << c.head << " at " << c.vel;
    }
}

TEST_F(KeyMap, TurningInOrbitLeavesIt)
{
    for (const uint16_t key : {KEYLEFT, KEYRIGHT}) {
        BODY &star = starbody(0);
        star.cls = 3, star.x = 0, star.y = 0;
        // Set up afresh for each key, since the first turn has already taken the ship out of
        // orbit.
        me().inorbit = 0, me().x = 300, me().y = 0;
        executekey(keyof('o'));
        // Without this check the last one would also pass if the ship had failed to enter orbit.
        ASSERT_EQ(me().inorbit, 1);
        executekey(key);
        EXPECT_EQ(me().inorbit, 0);
    }
}

TEST_F(KeyMap, KeysAreComparedWhole)
{
    // Grey keypad "+" and "-" step the shields; the main keyboard's "+" and
    // "-" open a command line instead.
    me().sstat = 2000;
    executekey(KEYPADPLUS);
    EXPECT_EQ(me().sstat, 2400);
    executekey(KEYPADMINUS);
    EXPECT_EQ(me().sstat, 2000);
    executekey(keyof('+'));
    EXPECT_EQ(editing, 1);
    EXPECT_STREQ(command, "+_");
    EXPECT_EQ(me().sstat, 2000);
    // With a line open, RETURN closes it and does not launch: torpsout is still 0 below, and the
    // next line starts clean.
    executekey(KEYRETURN);

    // Keypad "*" launches; Shift-8 types a "*".
    executekey(keyof('*'));
    EXPECT_EQ(me().torpsout, 0);
    EXPECT_STREQ(command, "*_");
    executekey(KEYRETURN);
    executekey(KEYPADSTAR);
    EXPECT_EQ(me().torpsout, 1);
}

TEST_F(KeyMap, SmallBBeamsUpCapitalBBeamsDown)
{
    me().maxwarp = 10;   // room for 20 armies
    PLANET &home = systm[0].planet[0];
    home.mass.cls = 1, home.mass.id = 1, home.armies = 5, home.armytype = raceof(me());
    // Puts the ship in orbit directly, without the 'o' key. The armies move between ship and
    // planet, so their sum stays 5 throughout.
    me().inorbit = 1, me().body = &home.mass;
    executekey(keyof('b'));
    EXPECT_EQ(home.armies, 4);
    EXPECT_EQ(me().armies, 1);
    executekey(keyof('B'));
    EXPECT_EQ(home.armies, 5);
    EXPECT_EQ(me().armies, 0);
    EXPECT_EQ(editing, 0);
}

TEST_F(KeyMap, ReturnLaunchesAlongTheHeadingAndKeepsTheAim)
{
    // Two different bearings, so the checks can tell a shot along the heading from one along the
    // stored aim.
    me().head = 90, me().lastbearing = 200;
    const uint8_t before = out_sequence;
    executekey(KEYRETURN);
    ASSERT_EQ(me().torpsout, 1);
    EXPECT_EQ(thisplayer->torps[0].head, 90);
    EXPECT_EQ(lastsent(before), LAUNCHMSG);
    EXPECT_EQ(sentbearing(), 90);
    EXPECT_EQ(me().lastbearing, 200);

    // Refused while cloaked: nothing sent, and the aim is still kept.
    me().cloaked = 1;
    // A fresh mark, because the launch above has already moved the sequence on.
    const uint8_t refused = out_sequence;
    executekey(KEYRETURN);
    EXPECT_EQ(me().torpsout, 1);
    EXPECT_EQ(lastsent(refused), 0);
    EXPECT_EQ(me().lastbearing, 200);
}

TEST_F(KeyMap, SpaceFiresThePhaserAlongTheHeadingAndKeepsTheAim)
{
    me().head = 45, me().lastbearing = 300, me().secsshot = 5;
    // BIOS ticks come about 18.2 a second, so 100 of them put the last shot some 5.5 seconds back,
    // beyond the 5 in secsshot.
    me().lastshot = biostime() - 100;
    const uint8_t before = out_sequence;
    executekey(KEYSPACE);
    EXPECT_EQ(lastsent(before), PHASERMSG);
    EXPECT_EQ(sentbearing(), 45);
    EXPECT_EQ(me().lastbearing, 300);
    EXPECT_EQ(editing, 0);
}

TEST_F(KeyMap, DetonateNeedsATorpedoOut)
{
    const uint8_t before = out_sequence;
    executekey(keyof('D'));
    EXPECT_EQ(lastsent(before), 0);
    executekey(KEYPADSTAR);
    executekey(KEYPADSTAR);
    ASSERT_EQ(me().torpsout, 2);
    executekey(keyof('D'));
    EXPECT_EQ(me().torpsout, 1);
    // The mark from the start still serves after two launches, as lastsent looks at the newest
    // packet alone.
    EXPECT_EQ(lastsent(before), DETONATEMSG);
}

TEST_F(KeyMap, MapKeysSetTheScale)
{
    // The order matters: SetUp already leaves the scale at 40000, so '/' comes last, when it has
    // something to change. For '.', xsf is 320 / 10000 = 0.032 and ysf is 175 / 10000 = 0.0175.
    const struct { char key; int32_t perspect; } cases[] = {{'.', 10000}, {',', 4000}, {'/', 40000}};
    for (const auto &c : cases) {
        executekey(keyof(c.key));
        EXPECT_EQ(perspect, c.perspect);
        EXPECT_FLOAT_EQ(xsf, 320.0f / float(c.perspect));
        EXPECT_FLOAT_EQ(ysf, 175.0f / float(c.perspect));
    }
}

TEST_F(KeyMap, SmallKeysWithoutALine)
{
    executekey(KEYCTRLN);
    EXPECT_EQ(nameson, 0);
    executekey(KEYCTRLN);
    EXPECT_EQ(nameson, 1);
    executekey(keyof('i'));
    EXPECT_EQ(pointmode, 1);
    // Put back by hand, so the keys below start from the state SetUp gave.
    pointmode = 0;
    executekey(keyof('r'));   // taken, does nothing
    EXPECT_EQ(editing, 0);
    const uint8_t before = out_sequence;
    executekey(keyof('C'));
    EXPECT_EQ(me().cloaked, 1);
    EXPECT_EQ(lastsent(before), STATUSMSG);
}

TEST_F(KeyMap, ASecondConnectDoesNothing)
{
    connected = 1;
    playercnt = 1;
    // Starts in text mode, so the final check shows that the key did not switch to graphics.
    restorecrtmode();
    executekey(KEYCTRLD);   // a dialogue here would wait for answers that never come
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(playercnt, 1);
    EXPECT_FALSE(pc::graphicsmode());
}

TEST_F(KeyMap, LinesByTheirFirstCharacter)
{
    uint8_t before = out_sequence;
    line("M hello");
    ASSERT_EQ(lastsent(before), MAILMSG);
    const packet &header = out_packs[uint8_t(out_sequence - 1)];
    // The length, low byte first: the six characters of " hello" after the M, plus the closing
    // zero.
    EXPECT_EQ(header.data[2] | header.data[3] << 8, 7);

    before = out_sequence;
    line("m hello");   // only a capital M sends mail
    EXPECT_EQ(lastsent(before), 0);

    line("!w 3");
    // The 3 typed on the line arrives as 6 in vel.
    EXPECT_EQ(me().vel, 6);
}

} // namespace
