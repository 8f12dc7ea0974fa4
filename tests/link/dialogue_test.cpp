// The connection dialogue's waits look only for the first ESC: every other
// key typed meanwhile stays in the keyboard buffer, in order, for the game.
#include <gtest/gtest.h>

#include <vector>

#include "link/connection.h"
#include "platform/keyboard.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"

namespace {

std::vector<uint16_t> buffered()
{
    std::vector<uint16_t> keys;
    while (bioskeyready())
        keys.push_back(bioskeyread());
    pc::service();
    return keys;
}

TEST(dialogue, KeysTypedWhileItWaitsStayForTheGameTheFirstEscExcepted)
{
    constexpr uint16_t UP = 0x4800, ESC = 0x011B, STAR = 0x372A, LETTER = 0x1E61;
    const struct {
        std::vector<uint16_t> typed, kept;
        int gaveup;
    } cases[] = {
        {{}, {}, 0},
        {{UP, STAR, LETTER}, {UP, STAR, LETTER}, 0},
        {{UP, ESC, LETTER}, {UP, LETTER}, 1},
        {{ESC}, {}, 1},
        {{ESC, ESC, UP}, {ESC, UP}, 1},
        {{UP, ESC, ESC, ESC}, {UP, ESC, ESC}, 1},
    };
    for (const auto &c : cases) {
        pc::resetkeyboard();
        for (const uint16_t k : c.typed)
            ASSERT_TRUE(bioskeystore(k));
        EXPECT_EQ(escpressed(), c.gaveup) << c.typed.size();
        pc::service();   // the dialogue's wait between two looks
        EXPECT_EQ(buffered(), c.kept) << c.typed.size();
    }
}

} // namespace
