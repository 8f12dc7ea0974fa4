// The first joystick or game controller at the host, as the stick on the
// game port.
#pragma once

#include <SDL.h>

#include "platform/pc/gameport.h"

namespace pc {

class stick {
public:
    stick();    // becomes the game port's stick source
    ~stick();
    stick(const stick &) = delete;
    stick &operator=(const stick &) = delete;

    void event(const SDL_Event &e);   // sticks plugged in and pulled out
    bool read(stickstate &s) const;   // false while no stick is there
    bool attached() const { return joy != nullptr; }

private:
    void openfirst();
    void close();

    bool ready = false;
    SDL_GameController *pad = nullptr;
    SDL_Joystick *joy = nullptr;   // the pad's own, or a plain joystick
    SDL_JoystickID id = -1;
};

} // namespace pc
