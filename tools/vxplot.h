// vxline --plot: a match at a glance, both ships' tracks over the galaxy map
// with the torpedo launches, the blasts and the deaths, coloured by time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recorder/recording.h"

namespace vxplot {

// What a packet says of a ship: where it was (kinds 1-4: vector, launch,
// phaser, detonation) or its hull (kind 5).
struct mark {
    int32_t tick = 0;
    bool local = false;    // the recording program's own ship
    int kind = 0;
    int16_t x = 0, y = 0;
    int16_t hull = 0;
};

// galaxy: the 2,920-byte image that crossed the line, or empty for the
// galaxy the program started with.  false when the file cannot be written.
bool draw(const std::string &file, const std::vector<uint8_t> &galaxy, const std::vector<mark> &marks,
          const pc::recordfile &recording);

} // namespace vxplot
