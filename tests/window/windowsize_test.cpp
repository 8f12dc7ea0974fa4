// The window's size: 640 x 350 shown at the 4:3 of an EGA monitor.
#include <gtest/gtest.h>

#include "platform/window/window.h"

namespace {

struct sizing {
    int scale;
    SDL_Rect usable;
    int w, h;
};

class windowsize : public testing::TestWithParam<sizing> {};

TEST_P(windowsize, isAWholeMultipleOf640By480)
{
    const SDL_Point s = pc::windowsize(GetParam().scale, GetParam().usable);
    EXPECT_EQ(s.x, GetParam().w);
    EXPECT_EQ(s.y, GetParam().h);
}

INSTANTIATE_TEST_SUITE_P(cases, windowsize, testing::Values(
    sizing{1, {0, 0, 3840, 2160}, 640, 480},      // asked for
    sizing{3, {0, 0, 800, 600}, 1920, 1440},      // asked for, even if larger than the desktop
    sizing{0, {0, 0, 1920, 1050}, 1280, 960},     // the largest that fits
    sizing{0, {0, 0, 3840, 2100}, 2560, 1920},
    sizing{0, {0, 0, 1280, 959}, 640, 480},       // 960 rows do not fit
    sizing{0, {0, 0, 600, 400}, 640, 480}));      // never below one

} // namespace
