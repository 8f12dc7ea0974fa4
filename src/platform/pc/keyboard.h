// Inside the keyboard: how keystrokes enter the BIOS buffer, and the wait
// for one.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// One step of a wait for a keystroke; may end the run (status 3).  held: the
// program can do nothing else until one comes (a read of a key, not a look).
void waitforkey(bool held = false);

// Interrupt 16h as a resident program hooks it: its handler runs when the
// program asks the keyboard for a key (function 00h or 01h, or the DOS
// console status, which asks it), before the BIOS answers.  The BIOS's own
// service is the machine's; an empty vector is just that.
void runkeyboardvector();

// Keystrokes from the key script or the window enter the BIOS buffer here,
// through a resident program's filter when one has the keyboard (resident.h).
bool storekey(uint16_t key);
// From now on every keystroke that enters the buffer is also written to
// the file, with its tick, as a key script (a resident program's record).
void recordkeys(const std::string &file);
// The key script's keys that have come due by the tick last serviced enter
// the buffer while it has room; the tick of the next key still to come, or -1 when none is left.
void feedscriptkeys();
int32_t nextscriptkey();

void resetkeyboard();              // at switch-on

} // namespace pc
