// The sixteen kinds of game message: the first byte of every packet, which
// is all the receiver has to learn how long the packet is.
#pragma once

#include <cstdint>

enum msgkind : uint8_t {
    VECTOR = 1,       // a ship's place, heading and speed
    LAUNCH,           // a torpedo fired
    PHASER,           // a phaser shot
    DETONATE,         // a torpedo's end
    STATUS,           // shields, hull, cloak and armies
    ORBIT,            // into or out of orbit
    ALARM,            // the host's minute: the planets move
    MAIL,             // a mail header; its text follows the packet raw
    NEWPLAYER,        // a ship's id
    PLANETPHASER,     // a planet's phaser shot
    PLANETTORP,       // a planet's torpedo fired
    PLANETDETONATE,   // a planet torpedo's end
    BEAM,             // armies beamed up or down
    PLANETARMIES,     // a planet's armies after a hit
    DOWNLOAD,         // six bytes of the galaxy
    NACK,             // go back to this number
};
constexpr int NKINDS = NACK;

// The message bytes of each kind (the kind byte included); every sender
// passes exactly this many.  0: no kind.
constexpr uint8_t kindlength[NKINDS + 1] = {0, 8, 8, 8, 8, 8, 6, 2, 4, 2, 8, 8, 8, 6, 6, 8, 4};
