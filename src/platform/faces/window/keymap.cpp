// The window's keys: SDL numbers a key's position as the USB usage table
// does, which is how the machine's keymap names it.
#include "platform/faces/window/keymap.h"

#include "platform/faces/keymap.h"

namespace pc {

static_assert(int(SDL_SCANCODE_A) == int(keypos::a) && int(SDL_SCANCODE_ESCAPE) == int(keypos::escape) &&
              int(SDL_SCANCODE_F1) == int(keypos::f1) && int(SDL_SCANCODE_INSERT) == int(keypos::insert) &&
              int(SDL_SCANCODE_KP_DIVIDE) == int(keypos::kpdivide) && int(SDL_SCANCODE_KP_PERIOD) == int(keypos::kpperiod));

uint16_t bioskey(SDL_Scancode key, uint16_t modifiers)
{
    const keymods m{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                    (modifiers & (KMOD_ALT | KMOD_MODE)) != 0, (modifiers & KMOD_CAPS) != 0,
                    (modifiers & KMOD_NUM) != 0};
    return bioskey(keypos(key), m);
}

} // namespace pc
