// What the display tests share: the icons loaded once from the built-in copy,
// a local ship alone at a known point, and a look at the page being drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/screen.h"
#include "display/tactical.h"
#include "platform/graphics.h"
#include "platform/pc/screen.h"
#include "support/reset.h"
#include "support/tempdir.h"
#include "world/trig.h"

// The pixels of one graphics page, colour 0-15 each.
inline std::vector<uint8_t> pagepixels(int page)
{
    setvisualpage(page);
    const uint8_t *p = pc::visiblepage();
    std::vector<uint8_t> pixels(p, p + pc::GRAFW * pc::GRAFH);
    setvisualpage(visual_page);
    return pixels;
}

inline std::vector<uint8_t> drawnpixels() { return pagepixels(active_page); }

struct box {
    int left = pc::GRAFW, top = pc::GRAFH, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The smallest rectangle holding every lit pixel of the page within area.
inline box litbox(const std::vector<uint8_t> &pixels, box area = {0, 0, pc::GRAFW - 1, pc::GRAFH - 1})
{
    box b;
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            if (pixels[size_t(y) * pc::GRAFW + x]) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

inline bool blank(const std::vector<uint8_t> &pixels) { return litbox(pixels).empty(); }

struct displaytest : ::testing::Test {
    static void SetUpTestSuite()
    {
        tempdir none;   // no images.dat here: the built-in icons
        testing::internal::CaptureStderr();
        grafinit();
        testing::internal::GetCapturedStderr();
        maketrigtables();
    }
    void SetUp() override
    {
        resetgame();
        charht = 1;
        nameson = 1;
        setperspect(4000);
        setcolor(15);
        cleardevice();
    }
    VESSEL &me() { return player[0].ship; }
};
