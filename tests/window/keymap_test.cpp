// Key presses at the window against the codes of a PC's BIOS with a US
// keyboard.
#include <gtest/gtest.h>

#include "platform/faces/window/keymap.h"

namespace {

// One case: the key, the SDL modifier mask held with it, and the word expected back. The high byte
// of code is the scan code and the low byte the character, so 0x1E61 is scan code 0x1E with 'a'
// (0x61). A code of 0 means the press yields no key at all.
struct press {
    SDL_Scancode key;
    uint16_t mod;
    uint16_t code;
};

// googletest finds this by argument-dependent lookup and prints a failing case with it, so it has
// to stay in the namespace of press; without it the parameter shows as raw bytes.
std::ostream &operator<<(std::ostream &o, const press &p)
{
    return o << SDL_GetScancodeName(p.key) << " mod " << std::hex << p.mod << " -> " << p.code;
}

class keymap : public testing::TestWithParam<press> {};

TEST_P(keymap, givesTheBiosCode)
{
    EXPECT_EQ(pc::bioskey(GetParam().key, GetParam().mod), GetParam().code);
}

// SDL has separate bits for the left and right modifier keys. These names stand for the left ones;
// cases for the right side spell out KMOD_RSHIFT or KMOD_RALT.
constexpr uint16_t NONE = KMOD_NONE, SHIFT = KMOD_LSHIFT, CTRL = KMOD_LCTRL, ALT = KMOD_LALT, CAPS = KMOD_CAPS,
                   NUM = KMOD_NUM;

// Ctrl keeps the low five bits of the letter: D is 0x44 and gives 0x04. Caps Lock and Shift cancel
// out, so X with both is 'x' (0x78). Ctrl wins over Shift, and Alt over Ctrl, leaving a zero
// character.
INSTANTIATE_TEST_SUITE_P(letters, keymap, testing::Values(
    press{SDL_SCANCODE_A, NONE, 0x1E61}, press{SDL_SCANCODE_A, SHIFT, 0x1E41},
    press{SDL_SCANCODE_A, KMOD_RSHIFT, 0x1E41}, press{SDL_SCANCODE_A, CTRL, 0x1E01},
    press{SDL_SCANCODE_A, ALT, 0x1E00}, press{SDL_SCANCODE_D, CTRL, 0x2004},
    press{SDL_SCANCODE_Q, NONE, 0x1071}, press{SDL_SCANCODE_M, NONE, 0x326D},
    press{SDL_SCANCODE_Z, NONE, 0x2C7A}, press{SDL_SCANCODE_Z, CTRL, 0x2C1A},
    press{SDL_SCANCODE_Z, ALT, 0x2C00}, press{SDL_SCANCODE_Y, CTRL | SHIFT, 0x1519},
    press{SDL_SCANCODE_X, CAPS, 0x2D58}, press{SDL_SCANCODE_X, CAPS | SHIFT, 0x2D78},
    press{SDL_SCANCODE_C, CTRL | ALT, 0x2E00}));

// Alt with 1 changes the scan code too, from 0x02 to 0x78. Ctrl with 2 is a real key whose
// character is NUL (0x0300), unlike Ctrl with semicolon, which gives nothing.
INSTANTIATE_TEST_SUITE_P(digitsAndSymbols, keymap, testing::Values(
    press{SDL_SCANCODE_1, NONE, 0x0231}, press{SDL_SCANCODE_1, SHIFT, 0x0221},
    press{SDL_SCANCODE_1, ALT, 0x7800}, press{SDL_SCANCODE_2, SHIFT, 0x0340},
    press{SDL_SCANCODE_2, CTRL, 0x0300}, press{SDL_SCANCODE_0, NONE, 0x0B30},
    press{SDL_SCANCODE_0, SHIFT, 0x0B29}, press{SDL_SCANCODE_8, SHIFT, 0x092A},
    press{SDL_SCANCODE_MINUS, NONE, 0x0C2D}, press{SDL_SCANCODE_EQUALS, SHIFT, 0x0D2B},
    press{SDL_SCANCODE_COMMA, NONE, 0x332C}, press{SDL_SCANCODE_PERIOD, NONE, 0x342E},
    press{SDL_SCANCODE_SLASH, NONE, 0x352F}, press{SDL_SCANCODE_SLASH, SHIFT, 0x353F},
    press{SDL_SCANCODE_SEMICOLON, SHIFT, 0x273A}, press{SDL_SCANCODE_APOSTROPHE, SHIFT, 0x2822},
    press{SDL_SCANCODE_LEFTBRACKET, CTRL, 0x1A1B}, press{SDL_SCANCODE_BACKSLASH, SHIFT, 0x2B7C},
    press{SDL_SCANCODE_GRAVE, SHIFT, 0x297E}, press{SDL_SCANCODE_SEMICOLON, CTRL, 0}));

INSTANTIATE_TEST_SUITE_P(controlKeys, keymap, testing::Values(
    press{SDL_SCANCODE_ESCAPE, NONE, 0x011B}, press{SDL_SCANCODE_RETURN, NONE, 0x1C0D},
    press{SDL_SCANCODE_RETURN, CTRL, 0x1C0A}, press{SDL_SCANCODE_KP_ENTER, NONE, 0x1C0D},
    press{SDL_SCANCODE_SPACE, NONE, 0x3920}, press{SDL_SCANCODE_SPACE, SHIFT, 0x3920},
    press{SDL_SCANCODE_BACKSPACE, NONE, 0x0E08}, press{SDL_SCANCODE_BACKSPACE, CTRL, 0x0E7F},
    press{SDL_SCANCODE_TAB, NONE, 0x0F09}, press{SDL_SCANCODE_TAB, SHIFT, 0x0F00},
    press{SDL_SCANCODE_DELETE, NONE, 0x5300}, press{SDL_SCANCODE_INSERT, NONE, 0x5200},
    press{SDL_SCANCODE_UP, NONE, 0x4800}, press{SDL_SCANCODE_DOWN, NONE, 0x5000},
    press{SDL_SCANCODE_LEFT, NONE, 0x4B00}, press{SDL_SCANCODE_RIGHT, NONE, 0x4D00},
    press{SDL_SCANCODE_LEFT, CTRL, 0x7300}, press{SDL_SCANCODE_HOME, CTRL, 0x7700},
    press{SDL_SCANCODE_PAGEUP, NONE, 0x4900}, press{SDL_SCANCODE_PAGEDOWN, CTRL, 0x7600},
    press{SDL_SCANCODE_LSHIFT, SHIFT, 0}, press{SDL_SCANCODE_F11, NONE, 0}));

// Each modifier shifts the whole run of ten to its own base: F5 is 0x3B + 4 = 0x3F plain and 0x68
// + 4 = 0x6C with Alt.
INSTANTIATE_TEST_SUITE_P(functionKeys, keymap, testing::Values(
    press{SDL_SCANCODE_F1, NONE, 0x3B00}, press{SDL_SCANCODE_F10, NONE, 0x4400},
    press{SDL_SCANCODE_F1, SHIFT, 0x5400}, press{SDL_SCANCODE_F10, SHIFT, 0x5D00},
    press{SDL_SCANCODE_F1, CTRL, 0x5E00}, press{SDL_SCANCODE_F10, CTRL, 0x6700},
    press{SDL_SCANCODE_F1, ALT, 0x6800}, press{SDL_SCANCODE_F10, ALT, 0x7100},
    press{SDL_SCANCODE_F5, NONE, 0x3F00}, press{SDL_SCANCODE_F5, KMOD_RALT, 0x6C00}));

// Num Lock and Shift cancel out: 8 types a digit (0x4838) with exactly one of them, and is the Up
// arrow (0x4800) with both or neither.
INSTANTIATE_TEST_SUITE_P(keypad, keymap, testing::Values(
    press{SDL_SCANCODE_KP_MULTIPLY, NONE, 0x372A}, press{SDL_SCANCODE_KP_PLUS, NONE, 0x4E2B},
    press{SDL_SCANCODE_KP_MINUS, NONE, 0x4A2D}, press{SDL_SCANCODE_KP_MULTIPLY, NUM, 0x372A},
    press{SDL_SCANCODE_KP_8, NONE, 0x4800}, press{SDL_SCANCODE_KP_8, NUM, 0x4838},
    press{SDL_SCANCODE_KP_8, NUM | SHIFT, 0x4800}, press{SDL_SCANCODE_KP_8, SHIFT, 0x4838},
    press{SDL_SCANCODE_KP_4, CTRL, 0x7300}, press{SDL_SCANCODE_KP_5, NONE, 0},
    press{SDL_SCANCODE_KP_5, NUM, 0x4C35}, press{SDL_SCANCODE_KP_0, NUM, 0x5230},
    press{SDL_SCANCODE_KP_PERIOD, NONE, 0x5300}, press{SDL_SCANCODE_KP_PERIOD, NUM, 0x532E},
    press{SDL_SCANCODE_KP_7, ALT | NUM, 0}));

} // namespace
