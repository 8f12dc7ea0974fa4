// What the benchmarks start from: the machine booted once (headless, in the
// fast clock, as the host), and the two ships of a fight beside a star.
#pragma once

#include <cstring>

#include "display/screen.h"
#include "platform/machine.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

inline void bootbench()
{
    static bool booted = false;
    if (booted)
        return;
    booted = true;
    char name[] = "bench", headless[] = "--headless", fast[] = "--clock=fast";
    char *argv[] = {name, headless, fast, nullptr};
    bootpc(3, argv, "hostplayer");
}

// The machine with the galaxy read in and the screen set up.
inline void bootgalaxy()
{
    static bool read = false;
    bootbench();
    if (read)
        return;
    read = true;
    maketrigtables();
    universereadin();
    grafinit();
}

// Our ship 600 units from star 3, heading 45, whole and fuelled, and the
// other ship (id 0x40) on the ring; where the other ship stands is the
// benchmark's to say.
inline void twoships()
{
    std::memset(player, 0, sizeof player);
    thisplayer = crntplayer = &player[0];
    thisplayer->ship.next = &player[1];
    player[1].ship.next = thisplayer;
    playercnt = 2;
    VESSEL &me = thisplayer->ship;
    me.x = systm[3].star.mass.x + 600, me.y = systm[3].star.mass.y, me.head = 45;
    me.sstat = me.hstat = 4096, me.fuel = 32000;
    player[1].ship.id = 0x40;
}

