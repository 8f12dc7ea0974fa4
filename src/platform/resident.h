// What a program resident beside the game may hook on this machine besides
// the interrupt vectors (gameport.h): the keyboard's intake of a person's
// keys while the resident program has the keyboard, and how long a headless
// machine with no key script waits at a prompt for its tick hook to type.
#pragma once

#include <cstdint>

// A person's keystroke (from the window or the key script) is first shown
// to the filter: KEYPASS lets it into the BIOS buffer, KEYDROP takes it
// and throws it away, KEYLEAVE ends the program as closing the window does.
// entered hears of each passed key that the buffer took (a full buffer
// refuses one, which is typed again once there is room).
constexpr int KEYPASS = 0, KEYDROP = 1, KEYLEAVE = 2;
void residentkeyfilter(int (*filter)(uint16_t key), void (*entered)(uint16_t key));

// Ticks to wait at a prompt for the tick hook to type a key before the run
// ends for want of keys (18 unless set).
void residentpromptwait(int ticks);
