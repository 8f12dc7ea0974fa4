// The US PC keyboard: each key's scan code and the codes the BIOS makes of it
// alone and with Shift, Ctrl and Alt.  The keys are found by position, so
// the game's keys stay where a PC keyboard has them whatever the host's
// layout.
#include "platform/faces/keymap.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using pc::keymods;
using pc::keypos;

struct keycodes {
    keypos key;
    uint16_t plain, shift, ctrl, alt;   // 0: no keystroke
};

// Everything but the letters, the keypad and the function keys.
constexpr std::array<keycodes, 41> KEYS{{
    {keypos::escape, 0x011B, 0x011B, 0x011B, 0},
    {keypos::digit1, 0x0231, 0x0221, 0, 0x7800},
    {keypos::digit2, 0x0332, 0x0340, 0x0300, 0x7900},
    {keypos::digit3, 0x0433, 0x0423, 0, 0x7A00},
    {keypos::digit4, 0x0534, 0x0524, 0, 0x7B00},
    {keypos::digit5, 0x0635, 0x0625, 0, 0x7C00},
    {keypos::digit6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {keypos::digit7, 0x0837, 0x0826, 0, 0x7E00},
    {keypos::digit8, 0x0938, 0x092A, 0, 0x7F00},
    {keypos::digit9, 0x0A39, 0x0A28, 0, 0x8000},
    {keypos::digit0, 0x0B30, 0x0B29, 0, 0x8100},
    {keypos::minus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {keypos::equals, 0x0D3D, 0x0D2B, 0, 0x8300},
    {keypos::backspace, 0x0E08, 0x0E08, 0x0E7F, 0},
    {keypos::tab, 0x0F09, 0x0F00, 0, 0},
    {keypos::leftbracket, 0x1A5B, 0x1A7B, 0x1A1B, 0},
    {keypos::rightbracket, 0x1B5D, 0x1B7D, 0x1B1D, 0},
    {keypos::enter, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {keypos::semicolon, 0x273B, 0x273A, 0, 0},
    {keypos::apostrophe, 0x2827, 0x2822, 0, 0},
    {keypos::grave, 0x2960, 0x297E, 0, 0},
    {keypos::backslash, 0x2B5C, 0x2B7C, 0x2B1C, 0},
    {keypos::comma, 0x332C, 0x333C, 0, 0},
    {keypos::period, 0x342E, 0x343E, 0, 0},
    {keypos::slash, 0x352F, 0x353F, 0, 0},
    {keypos::space, 0x3920, 0x3920, 0x3920, 0x3920},
    {keypos::kpmultiply, 0x372A, 0x372A, 0, 0},
    {keypos::kpminus, 0x4A2D, 0x4A2D, 0, 0},
    {keypos::kpplus, 0x4E2B, 0x4E2B, 0, 0},
    // The grey keys of the enhanced keyboard read as their keypad twins.
    {keypos::kpdivide, 0x352F, 0x352F, 0, 0},
    {keypos::kpenter, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {keypos::up, 0x4800, 0x4800, 0, 0},
    {keypos::down, 0x5000, 0x5000, 0, 0},
    {keypos::left, 0x4B00, 0x4B00, 0x7300, 0},
    {keypos::right, 0x4D00, 0x4D00, 0x7400, 0},
    {keypos::home, 0x4700, 0x4700, 0x7700, 0},
    {keypos::end, 0x4F00, 0x4F00, 0x7500, 0},
    {keypos::pageup, 0x4900, 0x4900, 0x8400, 0},
    {keypos::pagedown, 0x5100, 0x5100, 0x7600, 0},
    {keypos::insert, 0x5200, 0x5200, 0, 0},
    {keypos::del, 0x5300, 0x5300, 0, 0},
}};

// The keypad's digit keys: a digit with Num Lock (or Shift without it), the
// cursor key otherwise; Ctrl gives the cursor key's Ctrl code.
struct padkey {
    keypos key;
    uint16_t digit, cursor, ctrl;
};
constexpr std::array<padkey, 11> PAD{{
    {keypos::kp7, 0x4737, 0x4700, 0x7700},
    {keypos::kp8, 0x4838, 0x4800, 0},
    {keypos::kp9, 0x4939, 0x4900, 0x8400},
    {keypos::kp4, 0x4B34, 0x4B00, 0x7300},
    {keypos::kp5, 0x4C35, 0, 0},
    {keypos::kp6, 0x4D36, 0x4D00, 0x7400},
    {keypos::kp1, 0x4F31, 0x4F00, 0x7500},
    {keypos::kp2, 0x5032, 0x5000, 0},
    {keypos::kp3, 0x5133, 0x5100, 0x7600},
    {keypos::kp0, 0x5230, 0x5200, 0},
    {keypos::kpperiod, 0x532E, 0x5300, 0},
}};

// Scan codes of a to z.
constexpr std::array<uint8_t, 26> LETTERS{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The BIOS looks at Alt first, then Ctrl, then Shift.
uint16_t pick(const keycodes &k, const keymods &m)
{
    return m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
}

uint16_t letter(int index, const keymods &m)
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
uint16_t functionkey(int index, const keymods &m)
{
    const int base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B;
    return uint16_t((base + index) << 8);
}

uint16_t keypad(const padkey &k, const keymods &m)
{
    if (m.alt)
        return 0;   // Alt with the keypad composes a character code, typed on Alt's release
    if (m.ctrl)
        return k.ctrl;
    return m.num != m.shift ? k.digit : k.cursor;
}

// The page's names of key positions (KeyboardEvent.code) and the machine's.
struct keyname {
    const char *code;
    keypos key;
};
constexpr keyname NAMED[] = {
    {"Escape", keypos::escape}, {"Minus", keypos::minus}, {"Equal", keypos::equals},
    {"Backspace", keypos::backspace}, {"Tab", keypos::tab}, {"BracketLeft", keypos::leftbracket},
    {"BracketRight", keypos::rightbracket}, {"Enter", keypos::enter}, {"Semicolon", keypos::semicolon},
    {"Quote", keypos::apostrophe}, {"Backquote", keypos::grave}, {"Backslash", keypos::backslash},
    {"Comma", keypos::comma}, {"Period", keypos::period}, {"Slash", keypos::slash}, {"Space", keypos::space},
    {"NumpadMultiply", keypos::kpmultiply}, {"NumpadSubtract", keypos::kpminus}, {"NumpadAdd", keypos::kpplus},
    {"NumpadDivide", keypos::kpdivide}, {"NumpadEnter", keypos::kpenter}, {"NumpadDecimal", keypos::kpperiod},
    {"Numpad0", keypos::kp0}, {"ArrowUp", keypos::up}, {"ArrowDown", keypos::down}, {"ArrowLeft", keypos::left},
    {"ArrowRight", keypos::right}, {"Home", keypos::home}, {"End", keypos::end}, {"PageUp", keypos::pageup},
    {"PageDown", keypos::pagedown}, {"Insert", keypos::insert}, {"Delete", keypos::del},
};

} // namespace

namespace pc {

keypos keyatcode(std::string_view code)
{
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return keypos(int(keypos::a) + (code[3] - 'A'));
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? keypos::digit0 : keypos(int(keypos::digit1) + (code[5] - '1'));
    if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '1' && code[6] <= '9')
        return keypos(int(keypos::kp1) + (code[6] - '1'));
    if (code.size() == 2 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9')
        return keypos(int(keypos::f1) + (code[1] - '1'));
    if (code == "F10")
        return keypos::f10;
    for (const keyname &k : NAMED)
        if (code == k.code)
            return k.key;
    return keypos::none;
}


uint16_t bioskey(keypos key, const keymods &m)
{
    const auto from = [key](keypos first) { return int(key) - int(first); };
    if (key >= keypos::a && key <= keypos::z)
        return letter(from(keypos::a), m);
    if (key >= keypos::f1 && key <= keypos::f10)
        return functionkey(from(keypos::f1), m);
    if (auto k = std::find_if(KEYS.begin(), KEYS.end(), [key](const keycodes &c) { return c.key == key; });
        k != KEYS.end())
        return pick(*k, m);
    for (const padkey &k : PAD)
        if (k.key == key)
            return keypad(k, m);
    return 0;
}

} // namespace pc
