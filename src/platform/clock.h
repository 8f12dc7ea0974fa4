// The PC's time services: the BIOS time-of-day tick count and the waits.
#pragma once

#include <cstdint>

constexpr int32_t TICKSPERDAY = 1573040;   // the count returns to 0 at midnight

// Ticks since midnight at 1193180 / 65536 a second (BIOS time of day).
// Reading it back to back waits for the next tick instead of spinning.
int32_t biostime();

// Ticks from start to now, counted across midnight.
inline int32_t tickselapsed(int32_t now, int32_t start)
{
    int32_t d = now - start;
    return d < 0 ? d + TICKSPERDAY : d;
}

void delay(unsigned ms);        // wait in milliseconds
void waitsecs(unsigned secs);   // wait in whole seconds
long timeofday();               // seconds since midnight, for seeding
