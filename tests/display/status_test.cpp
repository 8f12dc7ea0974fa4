// The status line, the information lines and the text cursor.
#include <gtest/gtest.h>

#include <cstring>

#include "display/status.h"
#include "display/tactical.h"
#include "platform/pc/screen.h"

namespace {

// Checks the text of the status and information lines without starting graphics: the line tests
// fill global ships or local bodies, call a display function and compare what it leaves in
// grafstats or grafinfoline. SetUp renews the local ship and the screen centre but not the view,
// so tests that depend on the view call setperspect first.
struct statustest : ::testing::Test {
    void SetUp() override
    {
        thisplayer = &player[0];
        player[0].ship = VESSEL{};
        // A ring of one: the local ship's next link leads back to itself.
        player[0].ship.next = &player[0];
        hafx = 320;
        hafy = 175;
        grafinfoline[0] = '\0';
    }
    VESSEL &me() { return player[0].ship; }
};

// Cases fill this by position, so the field order matters. etmp is wider because 40000 does not
// fit in 16 bits.
struct shipstate {
    int16_t sstat, vel, head, fuel;
    int32_t etmp;
    int16_t hstat, armies, wins, losses;
    const char *text;
};

TEST_F(statustest, StatusLineShowsTheLocalShip)
{
    // Shields 2048 of 4096 show as 500, fuel 16000 / 32 as 500, and heat 8000 / 16 as 500. D is
    // damage: hull 1024 is 250 of 1000, leaving 750.
    const shipstate cases[] = {
        {4096, 0, 0, 32000, 0, 4096, 0, 0, 0,
         "S:1000   V:0.0   H:  0   F:1000   T:  0   D:  0   A:  0   W/L: 0.00"},
        {2048, 13, 270, 16000, 8000, 1024, 3, 3, 2,
         "S:500   V:6.5   H:270   F:500   T:500   D:750   A:  3   W/L: 1.50"},
        // No losses: W/L is the number of wins.
        {4096, 0, 0, 32000, 0, 4096, 0, 3, 0,
         "S:1000   V:0.0   H:  0   F:1000   T:  0   D:  0   A:  0   W/L: 3.00"},
        // Overheated and wrecked, still one line of the buffer.
        {0, 40, 359, 0, 40000, -1, 99, 7, 3,
         "S:  0   V:20.0   H:359   F:  0   T:2500   D:1000   A: 99   W/L: 2.33"},
    };
    for (const shipstate &c : cases) {
        VESSEL &v = me();
        v.sstat = c.sstat;
        v.vel = c.vel;
        v.head = c.head;
        v.fuel = c.fuel;
        v.etmp = c.etmp;
        v.hstat = c.hstat;
        v.armies = c.armies;
        v.wins = c.wins;
        v.losses = c.losses;
        putstats();
        EXPECT_STREQ(grafstats, c.text);
    }
}

TEST_F(statustest, StatusLineNeverOverrunsItsBuffer)
{
    VESSEL &v = me();
    // The lowest 16-bit values give the widest numbers, such as -32768 * 1000 / 4096 = -8000.
    v.sstat = v.hstat = v.fuel = v.vel = v.head = v.armies = v.wins = -32768;
    v.etmp = -2147483647;
    v.losses = 1;
    putstats();
    // The text must fill the buffer exactly, leaving one byte for the terminator.
    EXPECT_EQ(std::strlen(grafstats), sizeof grafstats - 1);
    EXPECT_EQ(std::strncmp(grafstats, "S:-8000   V:-16384.0   H:-32768   F:-1024", 41), 0);
}

TEST_F(statustest, ShipLineDependsOnTheView)
{
    VESSEL other{};
    other.x = 1000;
    other.y = -1001;   // bearing 45.03, range 1414.9
    other.head = 90;
    other.vel = 13;
    other.hstat = 2048;
    other.sstat = 1024;
    other.armies = 0;

    // At this scale the line ends in heading and speed; 13 / 2 loses its half, giving 6.
    setperspect(10000);
    displayshipinfo(other);
    EXPECT_STREQ(grafinfoline, "ARMIES:  0 AZ:  45 RNG: 1414 HD:  90 VEL:  6");

    setperspect(4000);
    displayshipinfo(other);
    EXPECT_STREQ(grafinfoline, "ARMIES:  0 AZ:  45 RNG: 1414 HULL:500 SHIELDS:250");

    // A marker text shows that the widest view leaves the buffer untouched.
    std::strcpy(grafinfoline, "as it was");
    setperspect(40000);
    displayshipinfo(other);
    EXPECT_STREQ(grafinfoline, "as it was");
}

TEST_F(statustest, RangeAndBearingWrapRoundTheGalaxy)
{
    // -32536 - 32000 is -64536, which wraps in 16 bits to 1000.
    me().x = 32000;
    me().y = 0;
    VESSEL other{};
    other.x = -32536;   // 1000 du to the right, across the seam
    other.y = 1;
    setperspect(10000);
    displayshipinfo(other);
    EXPECT_STREQ(grafinfoline, "ARMIES:  0 AZ: 359 RNG: 1000 HD:   0 VEL:  0");
}

TEST_F(statustest, PlanetLine)
{
    PLANET p{};
    std::strcpy(p.mass.name, "Earth");
    // Screen y grows downwards, so a point left and slightly below lies just past 180.
    p.mass.x = -2500;
    p.mass.y = 1;   // bearing 180.02, range 2500
    p.armies = 12;
    p.armytype = 1;
    displayplanetinfo(p);
    EXPECT_STREQ(grafinfoline, "Earth     12 Terran Armies. AZ: 180 RNG:  2500 du.");

    p.armytype = 9;   // names no race: never read past the table
    displayplanetinfo(p);
    EXPECT_STREQ(grafinfoline, "Earth     12 Unknown Armies. AZ: 180 RNG:  2500 du.");
}

TEST_F(statustest, StarLine)
{
    STAR s{};
    std::strcpy(s.mass.name, "Sol");
    s.mass.x = 0;
    s.mass.y = 3000;   // straight below: dx 0 gives bearing 0
    displaystarinfo(s);
    EXPECT_STREQ(grafinfoline, "Sol AZ:   0 RNG: 3000 du.");
}

TEST_F(statustest, TextCursorHiddenAndShown)
{
    int start, end;
    cursoroff();
    // Read back after each switch, since the shape is overwritten by the next one.
    pc::cursorshape(start, end);
    EXPECT_EQ(start, 0x55);
    EXPECT_EQ(end, 0x55);
    cursoron();
    pc::cursorshape(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 6);
}

} // namespace
