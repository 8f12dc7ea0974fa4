// The game's globals made fresh between tests that run one after another in
// one process: no ships but our own alone on the ring, an empty id map, no
// planet torpedoes, the galaxy cleared (or set to the one given), the link's
// numbering and rings fresh, no mail.  The bodies keep the icons they hold:
// those are the icons last loaded, which clearing the table would lose.
#pragma once

#include <cstring>

#include "link/mail.h"
#include "link/messages.h"
#include "link/packet.h"
#include "world/world.h"

inline void freeplanettorps()
{
    while (torplist) {
        PTORP *next = torplist->next;
        delete torplist;
        torplist = next;
    }
}

// systm becomes galaxy (cleared when null), every body's icons as they were.
inline void cleargalaxy(const SYSTEM *galaxy = nullptr)
{
    ICON icons[NSYSTEMS][4][3];
    auto bodyicons = [](SYSTEM &s, int k) { return k ? s.planet[k - 1].mass.image : s.star.mass.image; };
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int k = 0; k < 4; ++k)
            std::memcpy(icons[s][k], bodyicons(systm[s], k), sizeof icons[s][k]);
    for (int s = 0; s < NSYSTEMS; ++s)
        systm[s] = galaxy ? galaxy[s] : SYSTEM{};
    for (int s = 0; s < NSYSTEMS; ++s)
        for (int k = 0; k < 4; ++k)
            std::memcpy(bodyicons(systm[s], k), icons[s][k], sizeof icons[s][k]);
}

inline void resetgame(const SYSTEM *galaxy = nullptr)
{
    freeplanettorps();
    for (PLAYER &p : player)
        p = PLAYER{};
    for (PLAYER *&e : pmap)
        e = nullptr;
    cleargalaxy(galaxy);
    thisplayer = crntplayer = &player[0];
    player[0].ship.next = &player[0];
    playercnt = 1;
    connected = downloaded = 0;
    ticks = 1;
    gettinghelp = 0;
    out_sequence = in_sequence = pack_size = 0;
    foreignalarms = 0;
    for (packet &p : out_packs)
        p = packet{};
    in_pack = packet{};
    std::memset(&msg, 0, sizeof msg);
    messages = mailque{};
    mailcoming = mailtext{};
    mailtextowed = 0;
}
