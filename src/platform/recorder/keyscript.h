// Key scripts: the keystrokes that a headless run types, each at its tick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct scriptkey {
    int32_t tick;    // ticks since switch-on from which it may be typed
    uint16_t code;   // scan code * 256 + ASCII code
};

struct scripterror {
    int line = 0;    // 1-based; 0 when there is no error
    std::string what;
};

// Reads a whole script.  On a malformed one, keys holds what came before the
// fault and the result is false.
bool parsekeyscript(std::string_view text, std::vector<scriptkey> &keys, scripterror &error);

// The keystroke of one key name, single character or 0xHHHH token; false
// when the token is none of those.
bool keycode(std::string_view token, uint16_t &code);

// The machine types these keys from now on, in order.
void usekeyscript(std::vector<scriptkey> keys);

} // namespace pc
