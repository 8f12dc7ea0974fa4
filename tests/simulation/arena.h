// The ground the combat tests stand on: our ship (id 0x30, race 4) at the
// origin and the other machine's ship (0x41, race 5) on the ring, every
// star and planet far off in a corner of the torus, the tactical view, the
// virtual clock (so the speaker's waits take no time), nothing drawn but
// blasts, and an empty transmit ring to read the messages from.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "link/kinds.h"
#include "link/packet.h"
#include "link/twoships.h"
#include "platform/clock.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "world/trig.h"
#include "world/world.h"

constexpr int16_t FARAWAY = 30000;

inline VESSEL &me() { return player[0].ship; }
inline VESSEL &peer() { return player[1].ship; }

class Arena : public testing::Test {
protected:
    void SetUp() override
    {
        pc::settings().clock = pc::clockmode::fast;
        maketrigtables();
        resettwoships();
        for (SYSTEM &s : systm) {
            s.star.mass.x = s.star.mass.y = FARAWAY;
            for (PLANET &pl : s.planet)
                pl.mass.x = pl.mass.y = FARAWAY;
        }
        peer().x = peer().y = FARAWAY;
        maxx = 640, maxy = 350, hafx = 320, hafy = 175, charht = 1;
        xsf = float(hafx) / 4000.0f;
        ysf = float(hafy) / 4000.0f;
        perspect = 4000;
        gettinghelp = 1;
        ticks = 1;
    }
    void TearDown() override
    {
        freeplanettorps();
        gettinghelp = 0;
    }

    // The kinds of the messages sent since the test began, in order.
    static std::vector<int> sentkinds()
    {
        std::vector<int> kinds;
        for (int i = 0; i < out_sequence; ++i)
            kinds.push_back(out_packs[i].data[0]);
        return kinds;
    }
    static int sent(int kind)
    {
        int n = 0;
        for (int k : sentkinds())
            n += k == kind;
        return n;
    }
    // The last message of that kind.
    static const packet &lastsent(int kind)
    {
        for (int i = out_sequence - 1; i >= 0; --i)
            if (out_packs[i].data[0] == kind)
                return out_packs[i];
        ADD_FAILURE() << "no message of kind " << kind;
        return out_packs[255];
    }
    static int16_t word(const packet &p, int at) { return int16_t(p.data[at] | p.data[at + 1] << 8); }

    // Lets n ticks of the BIOS count pass.
    static void passticks(int n)
    {
        for (int i = 0; i < n; ++i)
            pc::waitnexttick();
    }
};

