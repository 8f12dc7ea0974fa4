// Graphics start-up, drawing icons and names, and the page flip.
#include "displaytest.h"

#include "input/keyboard.h"
#include "platform/pc/screen.h"

namespace {

using screentest = displaytest;

TEST_F(screentest, StartUpSetsTheScreenGlobals)
{
    EXPECT_EQ(gamegrafdvr, 3);
    EXPECT_EQ(gamegrafmode, 1);
    EXPECT_EQ(active_page, 1);
    EXPECT_EQ(visual_page, 0);
    EXPECT_EQ(grafline1, 330);
    EXPECT_EQ(grafline2, 340);
    EXPECT_EQ(maxx, 640);
    EXPECT_EQ(maxy, 350);
    EXPECT_EQ(hafx, 320);
    EXPECT_EQ(hafy, 175);
    EXPECT_EQ(qtrx, 160);
    EXPECT_EQ(qtry, 87);
    EXPECT_EQ(cursorx, 320);
    EXPECT_EQ(cursory, 175);
    EXPECT_TRUE(pc::graphicsmode());
}

// A solid 15 x 9 icon cut from the page with the kit.
struct solidicon {
    std::vector<uint8_t> block;
    ICON icon{};
    solidicon()
    {
        cleardevice();
        for (int y = 0; y <= 8; ++y)
            for (int x = 0; x <= 14; ++x)
                putpixel(x, y, 14);
        block.resize(imagesize(0, 0, 14, 8));
        getimage(0, 0, 14, 8, block.data());
        cleardevice();
        icon.xoffset = 14 / 2;
        icon.yoffset = 8 / 2;
        icon.size = uint16_t(block.size());
        icon.buf = block.data();
    }
};

TEST_F(screentest, IconIsCentredOnItsPoint)
{
    solidicon s;
    puticon(100, 50, s.icon);
    const std::vector<uint8_t> page = drawnpixels();
    const box b = litbox(page);
    EXPECT_EQ(b.left, 93);
    EXPECT_EQ(b.top, 46);
    EXPECT_EQ(b.right, 107);
    EXPECT_EQ(b.bottom, 54);
    EXPECT_EQ(page[50 * pc::GRAFW + 100], 14);

    // Exclusive-or: the same icon again takes it away, an overlap mixes colours.
    puticon(100, 50, s.icon);
    EXPECT_TRUE(blank(drawnpixels()));
    putpixel(100, 50, 1);
    puticon(100, 50, s.icon);
    EXPECT_EQ(drawnpixels()[50 * pc::GRAFW + 100], 14 ^ 1);
}

TEST_F(screentest, NameStartsAtTheIconsCorner)
{
    showname(100, 50, 7, 4, "Sol");
    const std::vector<uint8_t> named = drawnpixels();
    ASSERT_FALSE(blank(named));
    EXPECT_GE(litbox(named).left, 107);
    EXPECT_GE(litbox(named).top, 54);

    // Nine-tenths of the font, at (107, 54).
    cleardevice();
    setusercharsize(9, 10, 9, 10);
    outtextxy(107, 54, "Sol");
    EXPECT_EQ(drawnpixels(), named);

    // And the game's text size is back afterwards.
    cleardevice();
    setusercharsize(14, 10, 11, 10);
    outtextxy(40, 330, "S:1000");
    const std::vector<uint8_t> gamesize = drawnpixels();
    cleardevice();
    showname(0, 0, 0, 0, "x");
    cleardevice();
    outtextxy(40, 330, "S:1000");
    EXPECT_EQ(drawnpixels(), gamesize);
}

TEST_F(screentest, PageFlipSwapsTheTwoPages)
{
    ASSERT_EQ(active_page, 1);
    ASSERT_EQ(visual_page, 0);
    putpixel(5, 5, 12);   // drawn on page 1 while page 0 is shown
    EXPECT_EQ(pc::visiblepage()[5 * pc::GRAFW + 5], 0);

    graftogl();
    EXPECT_EQ(visual_page, 1);
    EXPECT_EQ(active_page, 0);
    EXPECT_EQ(pc::visiblepage()[5 * pc::GRAFW + 5], 12);
    cleardevice();   // now clears page 0, not the one shown
    EXPECT_EQ(pc::visiblepage()[5 * pc::GRAFW + 5], 12);

    graftogl();
    EXPECT_EQ(visual_page, 0);
    EXPECT_EQ(active_page, 1);
    EXPECT_EQ(pc::visiblepage()[5 * pc::GRAFW + 5], 0);
}

TEST_F(screentest, GameScreenComesBackAfterTextMode)
{
    setusercharsize(14, 10, 11, 10);
    outtextxy(40, 330, "S:1000");
    const std::vector<uint8_t> expected = drawnpixels();

    restorecrtmode();
    ASSERT_FALSE(pc::graphicsmode());
    restoregamescreen();
    EXPECT_TRUE(pc::graphicsmode());
    setcolor(15);
    cleardevice();
    outtextxy(40, 330, "S:1000");
    EXPECT_EQ(drawnpixels(), expected);
    putpixel(1, 1, 9);
    EXPECT_EQ(pc::visiblepage()[1 * pc::GRAFW + 1], 0);   // still drawing on the hidden page
}

} // namespace
