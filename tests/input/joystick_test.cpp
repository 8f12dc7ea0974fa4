// The joystick: reading the port, the calibration and the keys that the
// tick handler types.
#include "stick.h"

#include <algorithm>
#include "platform/pc/clock.h"
#include "platform/pc/gameport.h"

namespace {

// Drives the game port with simulated sticks and checks the timer counts, the thresholds that
// calibration derives from them, and the keystrokes the tick handler leaves in the keyboard
// buffer. Tests of the handler call installed() first, then hold a stick in place, let ticks pass
// and look at the result. The tick hook and the stick source are global, so TearDown takes both
// away before the next test.
class Joystick : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        pc::resetgameport();
    }
    void TearDown() override
    {
        restoreclock();
        pc::setsticksource(nullptr);
    }
    // Calibrated on the corners (0, 0) and (1, 1) and the centre, then held
    // at (x, y) with no keys left over from the calibration.
    static void installed()
    {
        calibratingstick();
        // A failed assertion returns from this helper alone; the calling test still runs on.
        ASSERT_EQ(init_j_stick(jmaxx, jmaxy, jminx, jminy, jmidx, jmidy), 1);
        // Replaces the calibrating stick, whose button goes down on every second reading and would
        // type keys of its own.
        holdstick(0.5, 0.5);
        passticks(1);
        takekeys();
    }
    // Both axes are held alike, so the x count serves for y too. EXPECT is used because ASSERT
    // needs a function returning void.
    static int16_t countat(double x)
    {
        holdstick(x, x);
        int16_t cx, cy, buttons;
        EXPECT_EQ(readjoy(cx, cy, buttons), 1);
        return cx;
    }
};

TEST_F(Joystick, ReadingCountsTheTimersAndTheButtons)
{
    int16_t x, y, buttons;
    pc::setsticksource(nullptr);
    EXPECT_EQ(readjoy(x, y, buttons), 0);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(fire(), 0);

    holdstick(0.25, 0.75, true, false);
    ASSERT_EQ(readjoy(x, y, buttons), 1);
    EXPECT_GT(x, 0);
    EXPECT_GT(y, x);
    EXPECT_EQ(buttons, 1);
    // Button 1 counts 1 and button 2 counts 2, so both together give 3.
    const struct { bool b1, b2; int fire; } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const auto &c : cases) {
        holdstick(0.5, 0.5, c.b1, c.b2);
        EXPECT_EQ(fire(), c.fire);
    }
}

TEST_F(Joystick, WithoutAStickNothingIsInstalled)
{
    pc::setsticksource(nullptr);
    const double before = pc::machinems();
    EXPECT_EQ(init_j_stick(jmaxx, jmaxy, jminx, jminy, jmidx, jmidy), 0);
    EXPECT_GE(pc::machinems() - before, 3000.0);   // the message stays three seconds
    EXPECT_FALSE(pc::tickhooked());
}

TEST_F(Joystick, CalibrationPutsTheThresholdsHalfwayToTheCorners)
{
    // Taken before installed(), which swaps the stick source. With counts of 10, 60 and 110, the
    // thresholds would be (10 + 60) / 2 = 35 and (110 + 60) / 2 = 85.
    const int16_t low = countat(0.0), mid = countat(0.5), high = countat(1.0);
    installed();
    EXPECT_TRUE(pc::tickhooked());
    EXPECT_EQ(jmidx, mid);
    EXPECT_EQ(jmidy, mid);
    EXPECT_EQ(jminx, (low + mid) / 2);
    EXPECT_EQ(jminy, (low + mid) / 2);
    EXPECT_EQ(jmaxx, (high + mid) / 2);
    EXPECT_EQ(jmaxy, (high + mid) / 2);
    restoreclock();
    EXPECT_FALSE(pc::tickhooked());
}

TEST_F(Joystick, HeldPositionsTypeKeysOnEightTicksOfNine)
{
    installed();
    const double edge = (0.0 + 0.5) / 2;   // reads exactly jminx
    const struct { double x, y; bool b1, b2; uint16_t key; } cases[] = {
        {1.0, 0.5, false, false, KEYRIGHT}, {0.0, 0.5, false, false, KEYLEFT},
        {1.0, 0.0, false, false, KEYRIGHT},   // a diagonal only turns
        {0.5, 0.0, false, false, KEYUP}, {0.5, 1.0, false, false, KEYDOWN},
        {0.5, 0.5, true, false, KEYSPACE}, {0.5, 0.5, false, true, KEYRETURN},
        {0.5, 0.5, true, true, 0}, {0.5, 0.5, false, false, 0},
        {edge, 0.0, false, false, 0},         // on the threshold: no turn, and no speed either
    };
    for (const auto &c : cases) {
        holdstick(c.x, c.y, c.b1, c.b2);
        // Nine ticks span one whole cycle wherever it starts, so the silent tick falls inside
        // once.
        passticks(9);
        const std::vector<uint16_t> keys = takekeys();
        if (c.key == 0) {
            EXPECT_TRUE(keys.empty()) << c.x << "," << c.y;
            continue;
        }
        EXPECT_EQ(keys.size(), 8u) << c.x << "," << c.y;
        EXPECT_EQ(std::count(keys.begin(), keys.end(), c.key), 8) << c.x << "," << c.y;
    }
}

TEST_F(Joystick, TheStickFliesTheShipThroughTheKeyMap)
{
    installed();
    me().vel = 0, me().head = 0;
    holdstick(0.5, 0.0);
    passticks(9);
    // No keys are added here: the dispatcher finds the eight KEYUPs the handler typed, each worth
    // one unit of speed.
    press({});
    EXPECT_EQ(me().vel, 8);
}

TEST_F(Joystick, AFullKeyboardBufferDropsTheHandlersKeys)
{
    installed();
    holdstick(1.0, 0.5);
    passticks(27);   // 24 keys for a buffer of 15
    EXPECT_EQ(takekeys().size(), 15u);
}

TEST_F(Joystick, TheHandlerChainsThePreviousOne)
{
    static int previous;
    previous = 0;
    // Must be set before installed(), so that the handler finds this function as the one to chain
    // to.
    setvect(0x1C, [] { ++previous; });
    installed();
    // Calibration has already let ticks pass, so the count is taken relative to this point.
    const int before = previous;
    passticks(5);
    EXPECT_EQ(previous - before, 5);
    restoreclock();
    passticks(2);
    EXPECT_EQ(previous - before, 7);   // back in place of the handler
}

} // namespace
