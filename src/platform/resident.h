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

// Command-line options of a resident program, registered before the machine
// is switched on (bootpc); the first is its own switch, which the others go
// with.  The machine reads them with its own, lists them under --help, and
// in a replay takes them from the recording, but for those kept: a record
// of its own that the replay may write as well.
struct residentoption {
    const char *name;     // "--dial"
    const char *shown;    // after the name under --help: "HOST:PORT", "[=LEVEL]", ""
    const char *help;     // what it does, for --help
    int takes;            // 0: no value, 1: a value, 2: an optional =VALUE
    int kept;
    // What the value must be ("HOST:PORT with a port from 1 to 65535"), or
    // nullptr when it will do.
    const char *(*check)(const char *value);
};
void residentoptions(const residentoption *options, int count);
// The value given ("" for one that takes none, or an optional one not
// given), nullptr when the option was not given.
const char *residentvalue(const char *name);
// A seed of its own: --seed's, or the time of day; an input of the run,
// recorded and replayed.
unsigned residentseed();
// From now on every keystroke that enters the BIOS buffer is also written
// to the file, with its tick, as a key script.
void residentkeyrecord(const char *file);
