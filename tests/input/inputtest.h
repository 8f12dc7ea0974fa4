// The local ship alone in an empty galaxy, a closed command line, the map at
// star scale and the fast clock, for the keyboard, command and macro tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "display/screen.h"
#include "display/tactical.h"
#include "input/fkeys.h"
#include "input/keyboard.h"
#include "link/mail.h"
#include "link/packet.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "support/reset.h"
#include "world/trig.h"
#include "world/world.h"

// The keystroke code of a character as a US keyboard types it.
inline uint16_t keyof(char c)
{
    static const struct { uint8_t scan; const char *plain, *shifted; } rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    if (c == ' ')
        return 0x3920;
    for (const auto &row : rows)
        for (const char *keys : {row.plain, row.shifted})
            if (const char *at = std::strchr(keys, c); at && c)
                return uint16_t((row.scan + (at - keys)) << 8 | uint8_t(c));
    ADD_FAILURE() << "no key types '" << c << "'";
    return 0;
}

// Row r of the text screen without its trailing blanks.
inline std::string textrow(int r)
{
    std::string s;
    for (int c = 0; c < pc::TEXTCOLS; ++c)
        s += char(pc::textcells()[r * pc::TEXTCOLS + c].ch);
    return s.erase(s.find_last_not_of(' ') + 1);
}

class InputTest : public testing::Test {
protected:
    void SetUp() override
    {
        pc::settings().clock = pc::clockmode::fast;
        pc::resetkeyboard();
        pc::resettextscreen();
        maketrigtables();
        resetgame();
        me().maxwarp = 20;
        me().hstat = me().sstat = 4096;
        me().fuel = 32000;
        me().maxtorps = 10;
        editing = cctr = pointmode = 0;
        std::memset(command, 0, sizeof command);
        std::memset(fkeys, 0, sizeof fkeys);
        maxx = 640, maxy = 350, hafx = 320, hafy = 175, charht = 10;
        gamegrafmode = 1, active_page = 1, visual_page = 0;
        cursorx = hafx, cursory = hafy;
        setperspect(40000);
        nameson = 1;
    }

    static VESSEL &me() { return thisplayer->ship; }

    // Keys as the keyboard routes them: to the line once one is open,
    // otherwise to the key map.
    static void type(const std::string &text)
    {
        for (const char c : text)
            editing ? editor(keyof(c)) : executekey(keyof(c));
    }
    static void line(const std::string &text)
    {
        type(text);
        editor(KEYRETURN);
    }

    // Keys through the keyboard buffer and one call of the dispatcher; the
    // service afterwards ends the run of polls, as the frame's other work does.
    static void press(std::initializer_list<uint16_t> keys)
    {
        for (const uint16_t k : keys)
            pc::storekey(k);
        checkkeyboard();
        pc::service();
    }

    // The newest local line on the mail ring, or "" when none was added.
    static std::string lastreport(int16_t frontbefore = 0)
    {
        return messages.front == frontbefore ? std::string() : std::string(messages.msgs[messages.front]);
    }

    // The kind of the last packet sent, or 0 when none left since `before`.
    static int lastsent(uint8_t before) { return out_sequence == before ? 0 : out_packs[uint8_t(out_sequence - 1)].data[0]; }
    // The bearing carried by the last launch or phaser message.
    static int sentbearing()
    {
        const packet &p = out_packs[uint8_t(out_sequence - 1)];
        return (p.data[6] | p.data[7] << 8) & 0x1FF;
    }
};

// Message kinds on the link.
enum { VECTORMSG = 1, LAUNCHMSG = 2, PHASERMSG = 3, DETONATEMSG = 4, STATUSMSG = 5, MAILMSG = 8, BEAMMSG = 13 };
