/*
 * Packs the galaxy into its byte image and checks single bytes at fixed offsets, then clears the
 * galaxy and unpacks the image to compare it with a copy.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/reset.h"
#include "support/tempdir.h"
#include "world/universe.h"
#include "world/world.h"

TEST(GalaxyImage, LaysOutTheFieldsAtTheirOffsets)
{
    tempdir dir;
    universereadin();
    systm[1].star.mass.x = -1200;
    systm[1].planet[2].armies = 0x1234;
    systm[1].planet[2].armytype = 7;
    uint8_t image[SYSTMBYTES];
    packsystm(image);
    const uint8_t *sol = image + SYSTEMBYTES;
    EXPECT_STREQ(reinterpret_cast<const char *>(sol), "Sol");
    EXPECT_EQ(sol[50], 4);   // id
    // Low byte first: -1200 is 0xFB50, so byte 54 holds 0x50 and byte 55 holds 0xFB.
    EXPECT_EQ(sol[54] | sol[55] << 8, uint16_t(-1200));
    // Planet records lie 74 bytes apart, so planet 2 has its armies at 284 and 285.
    EXPECT_EQ(sol[136 + 74 * 2], 0x34);
    EXPECT_EQ(sol[137 + 74 * 2], 0x12);
    EXPECT_EQ(sol[138 + 74 * 2], 7);

    SYSTEM copy[NSYSTEMS];
    std::memcpy(copy, systm, sizeof systm);
    cleargalaxy();
    unpacksystm(image);
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int k = 0; k < 3; ++k) {
            EXPECT_STREQ(systm[s].planet[k].mass.name, copy[s].planet[k].mass.name);
            EXPECT_EQ(systm[s].planet[k].mass.x, copy[s].planet[k].mass.x);
            EXPECT_EQ(systm[s].planet[k].armies, copy[s].planet[k].armies);
            EXPECT_EQ(systm[s].planet[k].body, &systm[s].star.mass);
        }
    EXPECT_EQ(systm[1].star.mass.x, -1200);
}
