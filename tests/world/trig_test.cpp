/*
 * Pins chosen entries of the two direction tables, their bounds, and how they shift. The sine
 * table starts at 511 for angle 0, as a cosine would.
 */
#include <gtest/gtest.h>

#include "world/trig.h"
#include "world/world.h"

TEST(Trig, TablesHoldTheAgreedEntries)
{
    maketrigtables();
    const struct { int i, s, c; } rows[] = {
        {0, 511, 0}, {1, 511, -8}, {4, 510, -35}, {30, 443, -256}, {45, 362, -362}, {60, 256, -443},
        {90, 0, -511}, {120, -255, -443}, {150, -443, -255}, {180, -511, 0}, {210, -443, 255},
        {240, -256, 443}, {270, 0, 511}, {300, 256, 443}, {330, 443, 256}, {359, 511, 8},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(sine[r.i], r.s) << r.i;
        EXPECT_EQ(cosine[r.i], r.c) << r.i;
    }
    // Staying within 511 keeps a positive product shifted by 9 below its factor: 511 * 20 >> 9 is
    // 19.
    for (int i = 0; i < 360; ++i) {
        EXPECT_LE(std::abs(sine[i]), 511);
        EXPECT_LE(std::abs(cosine[i]), 511);
    }
    // One unit along heading 180 is a whole du left; along 0 it is nothing.
    EXPECT_EQ(sine[180] >> 9, -1);
    EXPECT_EQ(sine[0] >> 9, 0);
}
