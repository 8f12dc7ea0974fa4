// Direction lines: a pair of compass letters, or an exact bearing after "s".
#include "inputtest.h"

namespace {

using Direction = InputTest;

// Expected values follow from w 90, a 180, z 225 and e 45: "az" gives (180 + 225) / 2 = 202. North
// counts as 360 beside c, so "dc" is 337, but as 0 beside e, so "de" is 22.
TEST_F(Direction, CompassLettersAverageTheFirstTwo)
{
    const struct { const char *text; int bearing; } cases[] = {
        {"w", 90}, {"az", 202}, {"de", 22}, {"dc", 337}, {"cd", 337}, {"D3", 337}, {"ce", 180},
        {"ww", 90}, {"aaa", 180}, {"6", 0}, {"6w", 90}, {"45", 180}, {"EQ", 90}, {"x2", 270},
    };
    for (const auto &c : cases) {
        // No case expects 77, so an aim left unchanged would show.
        me().lastbearing = 77;
        EXPECT_EQ(direction(c.text), c.bearing) << c.text;
    }
}

TEST_F(Direction, ExactBearingsCountEveryCharacterAsADigit)
{
    // A sign turns from the last bearing: 10 - 45 wraps to 325. A character that is no digit holds
    // its place as 0, so "s3x5" is 305, while "s4x5" makes 405 and, like anything from 360 up,
    // keeps the old aim.
    const struct { const char *text; int16_t last; int bearing; } cases[] = {
        {"s45", 77, 45}, {"545", 77, 45}, {"S10", 77, 10}, {"s", 77, 0},
        {"s-45", 10, 325}, {"s+10", 355, 5}, {"s+", 40, 40}, {"s359", 0, 359},
        {"s360", 77, 77}, {"s400", 77, 77}, {"s4x5", 77, 77}, {"s3x5", 77, 305},
        {"s000000000000000000045", 77, 45}, {"s900000000000000000000", 77, 77},
        {"", 123, 123},
    };
    for (const auto &c : cases) {
        me().lastbearing = c.last;
        EXPECT_EQ(direction(c.text), c.bearing) << '"' << c.text << '"';
    }
}

TEST_F(Direction, TypedLinesAimTheWeapons)
{
    const struct { const char *text; int16_t last; int bearing; } cases[] = {
        {"az", 0, 202}, {"s-45", 10, 325}, {"s400", 10, 10}, {"545", 0, 45}, {"45", 0, 180},
        {"6w", 0, 90}, {"Ew", 10, 10},   // a line opened by a capital is no direction
    };
    for (const auto &c : cases) {
        me().lastbearing = c.last;
        line(c.text);
        EXPECT_EQ(me().lastbearing, c.bearing) << c.text;
        EXPECT_EQ(editing, 0);
    }
}

} // namespace
