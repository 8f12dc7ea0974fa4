// Key presses as the BIOS keyboard service reports them, for every face.
// Keys are named by position, numbered as the USB keyboard usage table
// numbers them (which is also how SDL numbers its scan codes).
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

enum class keypos : uint16_t {
    none = 0,
    a = 0x04, z = 0x1D,
    digit1 = 0x1E, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    enter = 0x28, escape, backspace, tab, space, minus, equals, leftbracket, rightbracket, backslash,
    semicolon = 0x33, apostrophe, grave, comma, period, slash,
    f1 = 0x3A, f10 = 0x43,
    insert = 0x49, home, pageup, del, end, pagedown, right, left, down, up,
    kpdivide = 0x54, kpmultiply, kpminus, kpplus, kpenter,
    kp1, kp2, kp3, kp4, kp5, kp6, kp7, kp8, kp9, kp0, kpperiod,
};

struct keymods {
    bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};

// The keystroke code (scan code x 256 + ASCII) that a PC with a US keyboard
// gives for the key at this position with these modifiers held, through the
// standard read service; 0 for combinations that produce no keystroke there.
uint16_t bioskey(keypos key, const keymods &m);

// The key at the position that a web page's key event names (its "code":
// "KeyA", "Digit1", "NumpadMultiply"); none for a key the PC keyboard has not.
keypos keyatcode(std::string_view code);

} // namespace pc
