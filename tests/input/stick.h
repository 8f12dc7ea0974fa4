// A stick on the game port for the joystick tests: one that goes through
// the calibration as a player would, and one held still.
#pragma once

#include <string>

#include "inputtest.h"
#include "input/joystick.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/pc/clock.h"
#include "platform/pc/gameport.h"
#include "platform/pc/machine.h"

// Follows the calibration prompts: in the corner or the centre each asks
// for, with the fire button pressed on every second reading.
inline void calibratingstick()
{
    pc::setsticksource([prompt = std::string(), readings = 0](pc::stickstate &s) mutable {
        const std::string row = textrow(0);
        if (row != prompt)
            prompt = row, readings = 0;
        const bool upperleft = row.find("upper left") != std::string::npos;
        const bool lowerright = row.find("lower right") != std::string::npos;
        s.x = s.y = upperleft ? 0.0 : lowerright ? 1.0 : 0.5;
        s.button1 = readings++ % 2 == 1;
        return true;
    });
}

inline void holdstick(double x, double y, bool button1 = false, bool button2 = false)
{
    pc::setsticksource([=](pc::stickstate &s) {
        s = {x, y, button1, button2};
        return true;
    });
}

// The keystrokes waiting in the BIOS buffer, taken out.
inline std::vector<uint16_t> takekeys()
{
    std::vector<uint16_t> keys;
    while (bioskeyready())
        keys.push_back(bioskeyread());
    pc::service();
    return keys;
}

// Lets n timer ticks pass on the fast clock.
inline void passticks(int n)
{
    const int32_t start = pc::tickssincestart();
    while (pc::tickssincestart() - start < n)
        delay(1);
}
