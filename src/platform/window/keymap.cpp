// The US PC keyboard: each key's scan code and the codes the BIOS makes of it
// alone and with Shift, Ctrl and Alt.  The keys are found by position, so
// the game's keys stay where a PC keyboard has them whatever the host's
// layout.
#include "platform/window/keymap.h"

#include <algorithm>
#include <array>

namespace {

struct keycodes {
    SDL_Scancode key;
    uint16_t plain, shift, ctrl, alt;   // 0: no keystroke
};

// Everything but the letters, the keypad and the function keys.
constexpr std::array<keycodes, 41> KEYS{{
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0},
    {SDL_SCANCODE_1, 0x0231, 0x0221, 0, 0x7800},
    {SDL_SCANCODE_2, 0x0332, 0x0340, 0x0300, 0x7900},
    {SDL_SCANCODE_3, 0x0433, 0x0423, 0, 0x7A00},
    {SDL_SCANCODE_4, 0x0534, 0x0524, 0, 0x7B00},
    {SDL_SCANCODE_5, 0x0635, 0x0625, 0, 0x7C00},
    {SDL_SCANCODE_6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {SDL_SCANCODE_7, 0x0837, 0x0826, 0, 0x7E00},
    {SDL_SCANCODE_8, 0x0938, 0x092A, 0, 0x7F00},
    {SDL_SCANCODE_9, 0x0A39, 0x0A28, 0, 0x8000},
    {SDL_SCANCODE_0, 0x0B30, 0x0B29, 0, 0x8100},
    {SDL_SCANCODE_MINUS, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {SDL_SCANCODE_EQUALS, 0x0D3D, 0x0D2B, 0, 0x8300},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A5B, 0x1A7B, 0x1A1B, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B5D, 0x1B7D, 0x1B1D, 0},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {SDL_SCANCODE_SEMICOLON, 0x273B, 0x273A, 0, 0},
    {SDL_SCANCODE_APOSTROPHE, 0x2827, 0x2822, 0, 0},
    {SDL_SCANCODE_GRAVE, 0x2960, 0x297E, 0, 0},
    {SDL_SCANCODE_BACKSLASH, 0x2B5C, 0x2B7C, 0x2B1C, 0},
    {SDL_SCANCODE_COMMA, 0x332C, 0x333C, 0, 0},
    {SDL_SCANCODE_PERIOD, 0x342E, 0x343E, 0, 0},
    {SDL_SCANCODE_SLASH, 0x352F, 0x353F, 0, 0},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0, 0},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0, 0},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0, 0},
    // The grey keys of the enhanced keyboard read as their keypad twins.
    {SDL_SCANCODE_KP_DIVIDE, 0x352F, 0x352F, 0, 0},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0, 0},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0, 0},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0},
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0, 0},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0, 0},
}};

// The keypad's digit keys: a digit with Num Lock (or Shift without it), the
// cursor key otherwise; Ctrl gives the cursor key's Ctrl code.
struct padkey {
    SDL_Scancode key;
    uint16_t digit, cursor, ctrl;
};
constexpr std::array<padkey, 11> PAD{{
    {SDL_SCANCODE_KP_7, 0x4737, 0x4700, 0x7700},
    {SDL_SCANCODE_KP_8, 0x4838, 0x4800, 0},
    {SDL_SCANCODE_KP_9, 0x4939, 0x4900, 0x8400},
    {SDL_SCANCODE_KP_4, 0x4B34, 0x4B00, 0x7300},
    {SDL_SCANCODE_KP_5, 0x4C35, 0, 0},
    {SDL_SCANCODE_KP_6, 0x4D36, 0x4D00, 0x7400},
    {SDL_SCANCODE_KP_1, 0x4F31, 0x4F00, 0x7500},
    {SDL_SCANCODE_KP_2, 0x5032, 0x5000, 0},
    {SDL_SCANCODE_KP_3, 0x5133, 0x5100, 0x7600},
    {SDL_SCANCODE_KP_0, 0x5230, 0x5200, 0},
    {SDL_SCANCODE_KP_PERIOD, 0x532E, 0x5300, 0},
}};

// Scan codes of a to z.
constexpr std::array<uint8_t, 26> LETTERS{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct held {
    bool shift, ctrl, alt, caps, num;
};

// The BIOS looks at Alt first, then Ctrl, then Shift.
uint16_t pick(const keycodes &k, const held &m)
{
    return m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
}

uint16_t letter(int index, const held &m)
{
    const uint16_t scan = uint16_t(LETTERS[size_t(index)] << 8);
    if (m.alt)
        return scan;
    if (m.ctrl)
        return uint16_t(scan | (index + 1));
    return uint16_t(scan | ((m.shift != m.caps ? 'A' : 'a') + index));
}

// F1-F10 are scan codes 3Bh-44h; with Shift, Ctrl and Alt they move to
// 54h-5Dh, 5Eh-67h and 68h-71h.
uint16_t functionkey(int index, const held &m)
{
    const int base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B;
    return uint16_t((base + index) << 8);
}

uint16_t keypad(const padkey &k, const held &m)
{
    if (m.alt)
        return 0;   // Alt with the keypad composes a character code, typed on Alt's release
    if (m.ctrl)
        return k.ctrl;
    return m.num != m.shift ? k.digit : k.cursor;
}

} // namespace

namespace pc {

uint16_t bioskey(SDL_Scancode key, uint16_t modifiers)
{
    const held m{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                 (modifiers & (KMOD_ALT | KMOD_MODE)) != 0, (modifiers & KMOD_CAPS) != 0,
                 (modifiers & KMOD_NUM) != 0};
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return letter(key - SDL_SCANCODE_A, m);
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
        return functionkey(key - SDL_SCANCODE_F1, m);
    if (auto k = std::find_if(KEYS.begin(), KEYS.end(), [key](const keycodes &c) { return c.key == key; });
        k != KEYS.end())
        return pick(*k, m);
    for (const padkey &k : PAD)
        if (k.key == key)
            return keypad(k, m);
    return 0;
}

} // namespace pc
