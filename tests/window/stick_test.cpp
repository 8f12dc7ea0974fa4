// A joystick at the host, seen by the game through the game port: SDL's
// virtual joysticks stand in for a real one.
#include <gtest/gtest.h>

#include "input/joystick.h"
#include "platform/core_boot.h"
#include "platform/faces/window/stick.h"

namespace {

// Attaches a virtual joystick to SDL, moves it through the test's own handle and checks what
// readjoy then reports while a pc::stick lives. The fixture boots the machine and attaches the
// device first; each parameterised test then makes its pc::stick, so the device is already there
// to be found. The same tests run for a plain joystick and for a game controller. A last test,
// without the fixture, covers a host with no stick.
struct kind {
    const char *name;
    SDL_JoystickType type;
};

class stick : public testing::TestWithParam<kind> {
protected:
    void SetUp() override
    {
        boot({"--headless", "--clock=fast"});
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // The skip returns from here, but TearDown still runs: device is still -1 and controls
        // null, so it only quits the subsystem.
        if (SDL_NumJoysticks() > 0)
            GTEST_SKIP() << "a joystick is plugged in here: the window would take it, not the test's";
        // Two axes, two buttons, no hat.
        device = SDL_JoystickAttachVirtual(GetParam().type, 2, 2, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        controls = SDL_JoystickOpen(device);   // the test's own handle, to move the stick
        ASSERT_NE(controls, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        if (controls)
            SDL_JoystickClose(controls);
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    // The setters only store the new state; SDL_JoystickUpdate makes it current, so a readjoy
    // straight after sees it.
    void hold(Sint16 x, Sint16 y, bool button1, bool button2)
    {
        SDL_JoystickSetVirtualAxis(controls, 0, x);
        SDL_JoystickSetVirtualAxis(controls, 1, y);
        SDL_JoystickSetVirtualButton(controls, 0, button1);
        SDL_JoystickSetVirtualButton(controls, 1, button2);
        SDL_JoystickUpdate();
    }
    int device = -1;
    SDL_Joystick *controls = nullptr;
};

TEST_P(stick, answersOnTheGamePortWithItsPositionAndButtons)
{
    pc::stick host;
    int16_t left, up, centrex, centrey, right, down, buttons;
    hold(-32768, -32768, false, false);
    ASSERT_EQ(readjoy(left, up, buttons), 1);
    EXPECT_EQ(buttons, 0);
    hold(0, 0, true, false);
    ASSERT_EQ(readjoy(centrex, centrey, buttons), 1);
    EXPECT_EQ(buttons, 1);
    // Each button has its own bit: the first gives 1, the second 2, both together 3.
    hold(32767, 32767, false, true);
    ASSERT_EQ(readjoy(right, down, buttons), 1);
    EXPECT_EQ(buttons, 2);
    // The counts grow with the deflection right and down.
    EXPECT_LT(left, centrex);
    EXPECT_LT(centrex, right);
    EXPECT_LT(up, centrey);
    EXPECT_LT(centrey, down);
    // The halving drops a remainder: ends of 10 and 21 give 15, and a centre of 14 to 16 passes.
    EXPECT_NEAR(centrex, (left + right) / 2, 1);
    hold(0, 0, true, true);
    ASSERT_EQ(readjoy(centrex, centrey, buttons), 1);
    EXPECT_EQ(buttons, 3);
}

TEST_P(stick, pulledOutStopsAnswering)
{
    pc::stick host;
    int16_t x, y, buttons;
    // A button is down when the stick goes, so the final zero shows that no press lingers.
    hold(0, 0, true, false);
    ASSERT_EQ(readjoy(x, y, buttons), 1);
    SDL_JoystickClose(controls);
    // Cleared, as device is below, so that TearDown does not release them a second time.
    controls = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    device = -1;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        host.event(e);
    EXPECT_EQ(readjoy(x, y, buttons), 0);
    EXPECT_EQ(buttons, 0);
}

INSTANTIATE_TEST_SUITE_P(kinds, stick,
                         testing::Values(kind{"joystick", SDL_JOYSTICK_TYPE_UNKNOWN},
                                         kind{"gamecontroller", SDL_JOYSTICK_TYPE_GAMECONTROLLER}),
                         [](const testing::TestParamInfo<kind> &p) { return std::string(p.param.name); });

TEST(nostick, leavesThePortSilent)
{
    boot({"--headless", "--clock=fast"});
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) {
        // No fixture cleans up here, so the subsystem is quit before the skip returns.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "a joystick is plugged in here";
    }
    pc::stick host;
    int16_t x, y, buttons;
    EXPECT_EQ(readjoy(x, y, buttons), 0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

} // namespace
