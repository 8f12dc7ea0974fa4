// Key presses at the window as the BIOS keyboard service reports them.
#pragma once

#include <SDL.h>
#include <cstdint>

namespace pc {

// The keystroke code (scan code x 256 + ASCII) that a PC with a US keyboard
// gives for the key at this position with these modifiers held, through the
// standard read service; 0 for combinations that produce no keystroke there.
uint16_t bioskey(SDL_Scancode key, uint16_t modifiers);

} // namespace pc
