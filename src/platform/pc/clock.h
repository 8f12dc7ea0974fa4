// Inside the clock: the machine's ticks and time as the devices see them.
#pragma once

#include <cstdint>

#include "platform/pc/wait.h"

namespace pc {

// Ticks since the machine was switched on (the clock of the key script and
// of --screenshot).
int32_t tickssincestart();
// The ticks whose 1Ch interrupt has run: the count as the machine last saw
// it, which the BIOS count and --screenshot go by.
int32_t ticksserviced();
// The BIOS tick count at switch-on.
uint32_t starttickofday();

// In the fast clock, virtual time moves only here: a wait of ms milliseconds.
// In the real clocks it sleeps.  Either way the PC's devices are serviced.
void passtime(unsigned ms);

void waitnexttick();               // until the tick count next changes
// On the fast clock a program's time could run far past a partner on the
// line that is slower than it: a device whose program last found nothing
// from the partner says so here, and each tick the program then waits
// through first waits up to a millisecond for the line.
void onpartnerwait(bool (*awaited)());
// When on the host's clock the machine's next tick falls due; on the fast
// clock, whose time moves only as the program waits, a millisecond from now.
hostclock::time_point nexttickdue();
// A stretch of that many ticks in which the program makes no platform call
// (held up by the system, or busy): the fast clock jumps over it, the real
// clocks sleep it, and the next platform call catches up the ticks.
void holdup(int32_t ticks);

// The timer tick's interrupt 1Ch: run its vector once; whether a program
// handler has replaced the BIOS's empty one.
void runtickvector();
bool tickhooked();

// Setting the BIOS count (as the DOS TIME command does), for testing the
// midnight wrap.
void setbiostime(int32_t tick);

double machinems();            // milliseconds of machine time since switch-on
int64_t machinetime();         // the same in the clock's own units, exactly
constexpr int64_t UNITSPERMS = 1193180;

void resetclock();             // at switch-on

} // namespace pc
