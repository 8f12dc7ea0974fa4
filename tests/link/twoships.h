// The state the link tests start from: our ship in slot 0 (id 0x30, team 3)
// and the other machine's ship in slot 1 (id 0x41, team 4), both on the ring
// and in the id map, connected, with fresh packet counters and an empty
// galaxy.
#pragma once

#include "link/messages.h"
#include "link/packet.h"
#include "support/reset.h"
#include "world/world.h"

constexpr uint8_t OURID = 0x30, PEERID = 0x41;

inline void resettwoships()
{
    resetgame();
    for (int i = 0; i < 2; ++i) {
        VESSEL &v = player[i].ship;
        v.sstat = v.hstat = 4096;
        v.fuel = 32000;
        v.maxwarp = 10;
        v.maxtorps = 10;
        v.secsshot = 10;
    }
    player[0].ship.id = OURID;
    player[1].ship.id = PEERID;
    player[0].ship.next = &player[1];
    player[1].ship.next = &player[0];
    pmap[OURID] = &player[0];
    pmap[PEERID] = &player[1];
    playercnt = 2;
    connected = 1;
}

// A packet as the packet layer hands it on: message bytes, the rest zero.
inline packet makepacket(std::initializer_list<uint8_t> message)
{
    packet p{};
    int i = 0;
    for (uint8_t b : message)
        p.data[i++] = b;
    return p;
}

inline uint8_t lo(int v) { return uint8_t(v); }
inline uint8_t hi(int v) { return uint8_t(uint16_t(v) >> 8); }
