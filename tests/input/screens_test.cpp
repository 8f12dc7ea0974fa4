// The help screen and the exit prompt: the text screens that the key map
// opens over the game.
#include "stick.h"

#include "platform/graphics.h"
#include "platform/pc/clock.h"
#include "platform/pc/gameport.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"

namespace {

using Screens = InputTest;

TEST_F(Screens, HelpShowsTheKeysUntilAKeyThatIsThenActedOn)
{
    setgraphmode(1);
    executekey(keyof('h'));
    EXPECT_EQ(gettinghelp, 1);
    EXPECT_FALSE(pc::graphicsmode());
    EXPECT_EQ(textrow(0), "     *****   M  O  V  M  E  N  T   *****");
    EXPECT_EQ(textrow(2), "'Right Arrow' = Turn Clockwise  'Left Arrow' = Turn Counter Clockwise");
    EXPECT_EQ(textrow(4), "'o' = Orbit planet (if your close enough).");
    EXPECT_EQ(textrow(16), std::string(" 'e' =  45\xF8  'a' = 180\xF8  'c' = 315\xF8"));
    EXPECT_EQ(textrow(24), "Hit any key to continue:");

    // The closing key stays in the buffer: "h" again opens the help again.
    pc::storekey(keyof('h'));
    checkkeyboard();
    pc::service();
    EXPECT_EQ(gettinghelp, 0);
    EXPECT_TRUE(pc::graphicsmode());
    checkkeyboard();
    pc::service();
    EXPECT_EQ(gettinghelp, 1);
    EXPECT_FALSE(pc::graphicsmode());
}

TEST_F(Screens, EscapeThenAnotherKeyGoesBackToTheGame)
{
    setgraphmode(1);
    pc::storekey(keyof('w'));
    executekey(KEYESC);
    EXPECT_EQ(textrow(0), "Press ESCAPE again to exit else you will continue.");
    EXPECT_TRUE(pc::graphicsmode());
    EXPECT_EQ(editing, 0);   // the other key was taken and dropped
    EXPECT_FALSE(bioskeyready());
}

TEST_F(Screens, EscapeTwiceEndsTheProgramWithTheClockPutBack)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            pc::resetgameport();
            calibratingstick();
            init_j_stick(jmaxx, jmaxy, jminx, jminy, jmidx, jmidy);
            pc::onexit([] { std::fprintf(stderr, pc::tickhooked() ? "tick still hooked\n" : "tick put back\n"); });
            pc::storekey(KEYESC);
            executekey(KEYESC);
        },
        testing::ExitedWithCode(0), "tick put back");
}

} // namespace
