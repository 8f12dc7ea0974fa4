// The machine's one wait.  Whatever the machine waits for (the next tick, a
// key, a timed delay, bytes on a line, the window) it waits for here, so that
// the program sleeps until the earliest thing that can change what it does:
// the deadline, a descriptor of a line or of the window becoming ready.
#pragma once

#include <chrono>
#include <vector>

namespace pc {

using hostclock = std::chrono::steady_clock;

// A descriptor that ends a wait when it becomes readable (or writable).
struct wakeup {
    int fd = -1;
    bool write = false;
    bool ready = false;   // the wait found it so
};

// A device or face that can end a wait: it adds its descriptors, and
// answers true when it has something already (the wait then does not block).
using wakesource = bool (*)(std::vector<wakeup> &);
void onwake(wakesource source);

// What besides the deadline ends the wait: the devices' and the face's
// descriptors, the face's alone (the program has ended), or nothing.
enum class wakeon { anything, face, deadline };

// Blocks until the deadline or, unless only the deadline counts, until a
// source's descriptor is ready; before blocking the face shows what changed.
// True when something other than the deadline ended it.
bool wait(hostclock::time_point deadline, wakeon on = wakeon::anything);
// The same on these descriptors alone (a face that is not yet the machine's).
bool wait(hostclock::time_point deadline, std::vector<wakeup> &only);

// In a page: the page has brought a key or a message on the line, which
// ends the wait under way (or the next) as a ready descriptor would.
void pageevent();
// In a page: keys and the line's messages come in only while the program is
// suspended, where on the PC they came at interrupts whatever the program
// did.  A program that has not waited for a while is suspended here for a
// moment, so that a loop that never waits (a packet asked for again and
// again until its last bytes come) cannot shut them out.
void pageturn();

// Whether the last wait found the descriptor ready to read, and that what it
// had is taken.
bool readable(int fd);
void drained(int fd);
// Whether the last wait found the descriptor ready to write.
bool writable(int fd);

} // namespace pc
