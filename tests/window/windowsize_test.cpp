// The window's size: 640 x 350 shown at the 4:3 of an EGA monitor.
#include <gtest/gtest.h>

#include "platform/faces/window/window.h"

namespace {

struct sizing {
    int scale;
    SDL_Rect usable;
    int w, h;
};

class windowsize : public testing::TestWithParam<sizing> {};

TEST_P(windowsize, isScaledOrTheLargest4By3ThatFits)
{
    const SDL_Point s = pc::windowsize(GetParam().scale, GetParam().usable);
    EXPECT_EQ(s.x, GetParam().w);
    EXPECT_EQ(s.y, GetParam().h);
}

INSTANTIATE_TEST_SUITE_P(cases, windowsize, testing::Values(
    sizing{1, {0, 0, 3840, 2160}, 640, 480},      // asked for
    sizing{3, {0, 0, 800, 600}, 1920, 1440},      // asked for, even if larger than the desktop
    sizing{0, {0, 0, 1366, 720}, 960, 720},       // a 1366 x 768 screen with its panel
    sizing{0, {1, 20, 1364, 743}, 988, 741},      // the same without a panel, less a window manager's frame
    sizing{0, {0, 0, 1920, 1050}, 1400, 1050},    // the largest that fits
    sizing{0, {0, 0, 3840, 2100}, 2800, 2100},
    sizing{0, {0, 0, 1280, 959}, 1276, 957},      // whole steps of 4 x 3
    sizing{0, {0, 0, 600, 400}, 640, 480}));      // never below 640 x 480

TEST(pictureplace, IsTheLargest4By3Centred)
{
    const struct { int w, h; SDL_Rect place; } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}},   // bars at the sides
        {800, 800, {0, 100, 800, 600}},       // above and below
    };
    for (const auto &c : cases) {
        const SDL_Rect r = pc::pictureplace(c.w, c.h);
        EXPECT_EQ(r.x, c.place.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.place.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.place.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.place.h) << c.w << "x" << c.h;
    }
}

} // namespace
