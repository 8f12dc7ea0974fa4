/*
 * Keeps one SDL controller or joystick open and turns its axes and buttons into the game port's
 * stick state. The constructor opens the first device that will open and registers read() as the
 * stick source, and event() replaces the device when it is removed. With none open, read() returns
 * false.
 */
#include "platform/faces/window/stick.h"
#include "platform/pc/gameport.h"

namespace pc {

namespace {

// Maps the axis range onto 0 to 1: -32768 gives 0, 32767 gives 1, and a centred 0 gives
// 32768/65535, just over a half.
double unit(Sint16 axis) { return (double(axis) + 32768.0) / 65535.0; }

} // namespace

stick::stick()
{
    ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (ready)
        openfirst();
    setsticksource([this](stickstate &s) { return read(s); });
}

stick::~stick()
{
    // The source holds this object's pointer, so it is withdrawn before the device closes.
    setsticksource(nullptr);
    close();
    if (ready)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void stick::openfirst()
{
    for (int i = 0; i < SDL_NumJoysticks() && !joy; ++i) {
        if (SDL_IsGameController(i)) {
            pad = SDL_GameControllerOpen(i);
            // The pad owns this joystick, so close() closes only the pad; a pad that fails to open
            // leaves joy null and the loop tries the next device.
            joy = pad ? SDL_GameControllerGetJoystick(pad) : nullptr;
        } else {
            joy = SDL_JoystickOpen(i);
        }
    }
    id = joy ? SDL_JoystickInstanceID(joy) : -1;
}

void stick::close()
{
    if (pad)
        SDL_GameControllerClose(pad);
    else if (joy)
        SDL_JoystickClose(joy);
    pad = nullptr;
    joy = nullptr;
    id = -1;
}

void stick::event(const SDL_Event &e)
{
    if (!ready)
        return;
    if (e.type == SDL_JOYDEVICEADDED && !joy) {
        openfirst();
    } else if (e.type == SDL_JOYDEVICEREMOVED && e.jdevice.which == id) {
        // Clears joy, without which openfirst() would skip its search.
        close();
        openfirst();
    }
}

// A stick pulled out answers no more: the game port's timers then never run
// out, which the game takes for a silent stick.
bool stick::read(stickstate &s) const
{
    if (!joy || !SDL_JoystickGetAttached(joy))
        return false;
    if (pad) {
        s.x = unit(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
        s.y = unit(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        s.button1 = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) != 0;
        s.button2 = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) != 0;
        return true;
    }
    // A missing axis reads as centred.
    s.x = SDL_JoystickNumAxes(joy) > 0 ? unit(SDL_JoystickGetAxis(joy, 0)) : 0.5;
    s.y = SDL_JoystickNumAxes(joy) > 1 ? unit(SDL_JoystickGetAxis(joy, 1)) : 0.5;
    s.button1 = SDL_JoystickNumButtons(joy) > 0 && SDL_JoystickGetButton(joy, 0) != 0;
    s.button2 = SDL_JoystickNumButtons(joy) > 1 && SDL_JoystickGetButton(joy, 1) != 0;
    return true;
}

} // namespace pc
