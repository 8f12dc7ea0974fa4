// What the graphics kit tests share: the machine switched on with the EGA in
// its graphics mode, and a look at the page that is shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core_boot.h"
#include "platform/graphics.h"
#include "platform/pc/screen.h"

struct pixel {
    int x, y;
    uint8_t colour;
    bool operator==(const pixel &) const = default;
};

// Every lit pixel of the page on display, row by row.
inline std::vector<pixel> litpixels()
{
    std::vector<pixel> lit;
    const uint8_t *p = pc::visiblepage();
    for (int y = 0; y < pc::GRAFH; ++y)
        for (int x = 0; x < pc::GRAFW; ++x)
            if (const uint8_t c = p[y * pc::GRAFW + x])
                lit.push_back({x, y, c});
    return lit;
}

inline uint8_t at(int x, int y) { return pc::visiblepage()[y * pc::GRAFW + x]; }

// Page 0 drawn on and shown, white, the small font at its normal size.
struct graphicskit : testing::Test {
    void SetUp() override
    {
        boot({"--headless", "--clock=fast"});
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(driver, EGA);
    }
};
