// A web page's key events reach the BIOS by the key's position: the page's
// name for it, through the machine's keymap, gives the PC's keystroke code.
#include <gtest/gtest.h>

#include <string>

#include "platform/faces/keymap.h"

namespace {

// Each table row gives a key name, the modifiers held and the keystroke code expected. The
// parameterized test turns the name into a key position with pc::keyatcode, then passes position
// and modifiers to pc::bioskey. The last test covers the first step alone, with names that must
// give no position.
struct pagepress {
    const char *code;
    pc::keymods mods;
    uint16_t bios;
};

// googletest prints a failing row through this; without it the row would appear as raw bytes.
std::ostream &operator<<(std::ostream &os, const pagepress &p)
{
    return os << p.code << " shift " << p.mods.shift << " ctrl " << p.mods.ctrl << " alt " << p.mods.alt
              << " caps " << p.mods.caps << " num " << p.mods.num;
}

class pagekeys : public testing::TestWithParam<pagepress> {};

TEST_P(pagekeys, giveTheBiosCode)
{
    const pagepress &p = GetParam();
    const pc::keypos key = pc::keyatcode(p.code);
    // Ends the test here, so bioskey is not asked about a key that was not found.
    ASSERT_NE(key, pc::keypos::none);
    EXPECT_EQ(pc::bioskey(key, p.mods), p.bios);
}

// The flags are set by position, in the order shift, ctrl, alt, caps, num; those left out stay
// false.
constexpr pc::keymods PLAIN{}, SHIFT{true}, CTRL{false, true}, ALT{false, false, true}, CAPS{false, false, false, true},
                      NUM{false, false, false, false, true};

// The high byte is the key's scan code and the low byte its character: KeyA is 0x1E with 'a'
// (0x61), or 'A' (0x41) under Shift or Caps Lock. Ctrl-D gives character 4, Alt-Q gives 0.
INSTANTIATE_TEST_SUITE_P(letters, pagekeys, testing::Values(
    pagepress{"KeyA", PLAIN, 0x1E61}, pagepress{"KeyZ", PLAIN, 0x2C7A}, pagepress{"KeyA", SHIFT, 0x1E41},
    pagepress{"KeyA", CAPS, 0x1E41}, pagepress{"KeyD", CTRL, 0x2004}, pagepress{"KeyQ", ALT, 0x1000}));

INSTANTIATE_TEST_SUITE_P(digitsAndSymbols, pagekeys, testing::Values(
    pagepress{"Digit1", PLAIN, 0x0231}, pagepress{"Digit0", PLAIN, 0x0B30}, pagepress{"Digit9", SHIFT, 0x0A28},
    pagepress{"Semicolon", SHIFT, 0x273A}, pagepress{"Period", PLAIN, 0x342E}, pagepress{"Equal", PLAIN, 0x0D3D},
    pagepress{"Quote", SHIFT, 0x2822}, pagepress{"Backquote", PLAIN, 0x2960}, pagepress{"Space", PLAIN, 0x3920}));

// Keys without a character have a low byte of 0. A modifier can change the high byte as well, as
// Ctrl with ArrowLeft does.
INSTANTIATE_TEST_SUITE_P(controlKeys, pagekeys, testing::Values(
    pagepress{"Escape", PLAIN, 0x011B}, pagepress{"Enter", PLAIN, 0x1C0D}, pagepress{"Backspace", PLAIN, 0x0E08},
    pagepress{"Tab", SHIFT, 0x0F00}, pagepress{"ArrowUp", PLAIN, 0x4800}, pagepress{"ArrowLeft", CTRL, 0x7300},
    pagepress{"PageDown", PLAIN, 0x5100}, pagepress{"Delete", PLAIN, 0x5300}, pagepress{"F1", PLAIN, 0x3B00},
    pagepress{"F9", PLAIN, 0x4300}, pagepress{"F10", SHIFT, 0x5D00}));

// The keypad: "*" launches a torpedo; its digits follow Num Lock.
INSTANTIATE_TEST_SUITE_P(keypad, pagekeys, testing::Values(
    pagepress{"NumpadMultiply", PLAIN, 0x372A}, pagepress{"NumpadAdd", PLAIN, 0x4E2B},
    pagepress{"NumpadSubtract", PLAIN, 0x4A2D}, pagepress{"NumpadEnter", PLAIN, 0x1C0D},
    pagepress{"Numpad7", PLAIN, 0x4700}, pagepress{"Numpad7", NUM, 0x4737}, pagepress{"Numpad0", NUM, 0x5230},
    pagepress{"Numpad9", NUM, 0x4939}, pagepress{"NumpadDecimal", PLAIN, 0x5300}));

// Keys the PC keyboard has not, and names that are no key, are none.
TEST(pagekeys, nameNoKeyOfThePc)
{
    // Near misses show that the whole name must match: a bare prefix, a letter too many, the wrong
    // case or a trailing blank is refused.
    for (const char *code : {"", "F11", "F12", "F0", "MetaLeft", "ContextMenu", "KeyAA", "Key", "Digit", "Numpad",
                             "Numpad10", "IntlBackslash", "keya", "F1 "})
        EXPECT_EQ(pc::keyatcode(code), pc::keypos::none) << '"' << code << '"';
}

} // namespace
