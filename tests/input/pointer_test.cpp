// Pointer mode: the cursor's bounds, the sensor's pick and aiming by cursor.
#include "inputtest.h"

#include <cstdio>

#include "display/status.h"

namespace {

// Every star and planet gets its own name, so the info line tells which body the sensor picked.
// The text "before" stays there when getinfo() finds nothing.
class Pointer : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        std::snprintf(grafinfoline, sizeof grafinfoline, "before");
        for (int s = 0; s < NSYSTEMS; ++s) {
            std::snprintf(starbody(s).name, sizeof starbody(s).name, "Star%d", s);
            for (int p = 0; p < 3; ++p)
                std::snprintf(planetbody(s, p).name, sizeof planetbody(s, p).name, "Planet%d%d", s, p);
        }
        me().sx = me().sy = -100;   // off the screen unless a test puts it under the cursor
    }
    static std::string info() { return grafinfoline; }
};

TEST_F(Pointer, TheCursorStaysOnTheMap)
{
    const struct { uint16_t key; int x, y; } cases[] = {
        {KEYLEFT, 2, 175}, {KEYUP, 320, 3}, {KEYRIGHT, 638, 175}, {KEYDOWN, 320, 331},
    };
    for (const auto &c : cases) {
        // Each case starts from the centre, and 400 presses are more than enough to reach an edge.
        // The limits are 2 to 638 across and 3 to 331 down, so the cursor stops short of the
        // screen's 350 rows.
        cursorx = 320, cursory = 175;
        for (int i = 0; i < 400; ++i)
            setpointer(c.key);
        EXPECT_EQ(cursorx, c.x) << std::hex << c.key;
        EXPECT_EQ(cursory, c.y) << std::hex << c.key;
    }
}

TEST_F(Pointer, ModeKeys)
{
    // Mode 1 is the sensor and mode 2 the aim; "x" leaves the mode as it was, and RETURN goes back
    // to 0.
    pointmode = 1;
    setpointer(keyof('a'));
    EXPECT_EQ(pointmode, 2);
    setpointer(keyof('i'));
    EXPECT_EQ(pointmode, 1);
    setpointer(keyof('x'));
    EXPECT_EQ(pointmode, 1);
    setpointer(KEYRETURN);
    EXPECT_EQ(pointmode, 0);
}

TEST_F(Pointer, SensorReachIsUnderNineAcrossAndFifteenDown)
{
    // Both distances must be inside their limits. The cases (9, 0) and (0, 15) each break just one
    // of them.
    const struct { int dx, dy; bool seen; } cases[] = {
        {8, 14, true}, {-8, -14, true}, {0, 0, true}, {9, 0, false}, {0, 15, false}, {-9, -15, false},
    };
    for (const auto &c : cases) {
        // A case that sees the star overwrites the line, so the marker is written again for each.
        std::snprintf(grafinfoline, sizeof grafinfoline, "before");
        starbody(4).sx = int16_t(cursorx + c.dx), starbody(4).sy = int16_t(cursory + c.dy);
        getinfo();
        // Searching backwards from position 0 tests the start of the text only. The space after
        // the name keeps "Star4" from matching a longer number.
        EXPECT_EQ(info().rfind("Star4 ", 0) == 0, c.seen) << c.dx << "," << c.dy << ": " << info();
        if (!c.seen) {
            EXPECT_EQ(info(), "before");
        }
    }
}

TEST_F(Pointer, SensorSearchOrder)
{
    // System by system, the star before its planets.
    starbody(3).sx = planetbody(3, 0).sx = planetbody(2, 2).sx = cursorx;
    starbody(3).sy = planetbody(3, 0).sy = planetbody(2, 2).sy = cursory;
    getinfo();
    EXPECT_EQ(info().rfind("Planet22 ", 0), 0u) << info();
    planetbody(2, 2).sx = 0;
    getinfo();
    EXPECT_EQ(info().rfind("Star3 ", 0), 0u) << info();
}

TEST_F(Pointer, SensorReportsOtherShipsButNeverTheLocalOne)
{
    setperspect(10000);
    me().sx = int16_t(cursorx), me().sy = int16_t(cursory);
    PLAYER &other = player[1];
    // The two ships form a ring through next, so a walk from either comes back to its start.
    other.ship.next = thisplayer;
    me().next = &other;
    getinfo();
    EXPECT_EQ(info(), "before");
    other.ship.sx = int16_t(cursorx + 3), other.ship.sy = int16_t(cursory - 3);
    other.ship.armies = 7;
    getinfo();
    EXPECT_EQ(info().rfind("ARMIES:  7 ", 0), 0u) << info();
}

TEST_F(Pointer, AimingFollowsTheCursorAsTheScreenShowsIt)
{
    me().sx = 320, me().sy = 175;
    // Pixels are turned into distances before the angle is taken, and the two axes have different
    // scales. Ten right and ten up give atan((10 / 175) / (10 / 320)), about 61.3 degrees, so 61
    // and not 45. Ten down gives 298.7, cut to 298. The view cancels out of the ratio.
    const struct { int32_t view; int16_t x, y; int bearing; } cases[] = {
        {40000, 330, 175, 0}, {40000, 330, 165, 61}, {4000, 330, 185, 298}, {10000, 310, 175, 179},
        {40000, 320, 100, 0},   // straight up: dx 0 gives bearing 0
    };
    for (const auto &c : cases) {
        setperspect(c.view);
        cursorx = c.x, cursory = c.y;
        aimwpns();
        EXPECT_EQ(me().lastbearing, c.bearing) << c.x << "," << c.y << " at " << c.view;
    }
}

TEST_F(Pointer, InPointerModeOnlyTheCursorKeysCount)
{
    pointmode = 1;
    me().head = 0;
    me().sx = 320, me().sy = 175;
    // Two presses move the cursor 2 pixels each, from 320 to 324, and the ship's heading stays
    // put.
    press({KEYRIGHT, KEYRIGHT, keyof('a')});
    EXPECT_EQ(cursorx, 324);
    EXPECT_EQ(me().head, 0);
    EXPECT_EQ(pointmode, 2);
    EXPECT_EQ(me().lastbearing, 0);   // aimed at the cursor, straight right
    press({KEYESC, keyof('h'), keyof('b'), keyof('q')});   // no exit prompt, no help, no line
    EXPECT_EQ(gettinghelp, 0);
    EXPECT_EQ(editing, 0);
    EXPECT_EQ(textrow(0).find("ESCAPE"), std::string::npos);
    press({KEYRETURN});
    EXPECT_EQ(pointmode, 0);
    // With pointer mode over, the same key goes to the key map again: it turns the ship and leaves
    // the cursor where it was.
    press({KEYRIGHT});
    EXPECT_EQ(cursorx, 324);
    EXPECT_NE(me().head, 0);
}

} // namespace
