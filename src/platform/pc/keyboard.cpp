// The BIOS keyboard buffer and the services that read it: interrupt 16h,
// the console status and the run-time library's key read without echo.
#include "platform/keyboard.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"
#include "platform/faces/face.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"
#include "platform/line/serialline.h"
#include "platform/pc/wait.h"
#include "platform/recorder/recorder.h"
#include "platform/resident.h"
#include "platform/serial.h"
#include "platform/textscreen.h"

namespace {

// The BIOS ring of 16 words holds 15 keystrokes: one slot stays empty so
// that a full ring can be told from an empty one.
struct keyring {
    std::array<uint16_t, 16> slots{};
    unsigned head = 0, tail = 0;
    bool empty() const { return head == tail; }
    bool full() const { return (tail + 1) % slots.size() == head; }
};
keyring ring;

FILE *keyrecord = nullptr;   // a resident program's record of the keystrokes
int (*keyfilter)(uint16_t) = nullptr;   // a resident program's, on a person's keys
void (*keyentered)(uint16_t) = nullptr;   // and told of each that entered the buffer
constexpr int PROMPTWAIT = 18;
// A tick's real time, which a player at the window on the fast clock waits
// for a key before the clock moves on.
constexpr auto FASTTICK = std::chrono::milliseconds(55);
// How long a player at the window may be waited for with nothing of the
// machine moving: a stick plugged in meanwhile is looked for this often.
constexpr auto STILLWAIT = std::chrono::milliseconds(250);
int promptwait = PROMPTWAIT;

int consolebyte = -1;     // getch: the scan code still owed after a 0
int hookwaits = 0;        // ticks waited for the tick hook to type a key

// A program that only polls for keys and finds none is waiting for one.
bool emptypoll()
{
    const bool waiting = pc::previouscall() == pc::waitcall::emptypoll;
    pc::service();
    pc::runkeyboardvector();
    if (!ring.empty())
        return false;
    if (waiting) {
        pc::waitforkey();
        if (!ring.empty())
            return false;
    }
    pc::setpreviouscall(pc::waitcall::emptypoll);
    return true;
}

uint16_t take()
{
    const uint16_t key = ring.slots[ring.head];
    ring.head = (ring.head + 1) % ring.slots.size();
    hookwaits = 0;
    return key;
}

// At the tick the machine has serviced (the count the program reads), not
// the clock's: a key the tick handler types belongs to its tick, and the
// record does not then hang on how long the service took, so that a run
// and its replay write the same one.
void record(uint16_t key)
{
    if (keyrecord)
        std::fprintf(keyrecord, "@%d 0x%04X\n", pc::ticksserviced(), key);
}

bool put(uint16_t key)
{
    if (ring.full())
        return false;
    ring.slots[ring.tail] = key;
    ring.tail = (ring.tail + 1) % ring.slots.size();
    record(key);
    return true;
}

// A person's keystroke for the BIOS buffer, through a resident program's
// filter when one has the keyboard: it may drop the key, or end the program
// as closing the window does.  A replay hands the recorded ones in here
// too, so that it ends where its run did.
bool personkey(uint16_t key)
{
    const int verdict = keyfilter ? keyfilter(key) : KEYPASS;
    if (verdict == KEYDROP)
        return true;   // taken and dropped
    if (verdict == KEYLEAVE) {
        if (!pc::replaying())
            pc::tapkey(key);
        record(key);   // a replay of the record ends here too
        _asiexit(0);
    }
    // A key the full buffer refuses leaves no mark: typed again once there
    // is room, it enters as if typed then.
    if (!put(key))
        return false;
    if (keyentered)
        keyentered(key);
    if (!pc::replaying())
        pc::tapkey(key);
    return true;
}

} // namespace

namespace pc {

void resetkeyboard()
{
    ring = {};
    keyfilter = nullptr;
    keyentered = nullptr;
    promptwait = PROMPTWAIT;
    consolebyte = -1;
    hookwaits = 0;
}

// In a replay the keyboard's keys steer the replay; the program's keys come
// from the recording.
bool storekey(uint16_t key)
{
    if (replaying()) {
        tapkey(key);
        return false;
    }
    return personkey(key);
}

void recordkeys(const std::string &file)
{
    keyrecord = std::fopen(file.c_str(), "w");
    if (!keyrecord) {
        std::fprintf(stderr, "%s: cannot be written for the keystrokes\n", file.c_str());
        std::exit(2);
    }
    std::fputs("# keystrokes as they entered the BIOS buffer, at their ticks\n", keyrecord);
    onexit([] {
        std::fclose(keyrecord);
        keyrecord = nullptr;
    });
}

void putkey(uint16_t key) { personkey(key); }

namespace {

// Nothing of the machine moves with the ticks while the program waits for a
// key: no tick handler, no line open, no tone sounding, nothing recorded and
// no picture due at a tick.  Its ticks then go by unseen until the key.
bool still()
{
    if (tickhooked() || recording() || linesopen() || !settings().screenshots.empty())
        return false;
    const std::vector<tone> &played = tonesplayed();
    return played.empty() || played.back().hz == 0;
}

} // namespace

// Keys come from the script at their ticks, from the window, or from a tick
// handler (the joystick) given a second to type one.  With none of them a
// headless run would wait for ever, so it ends.
void waitforkey(bool held)
{
    if (replaying()) {
        // A key that came in by now is in the buffer; without one the
        // recorded run either ended here or this was one empty wait.
        replaywait();
        if (ring.empty() && replayexitshere() == 3) {
            endtextcopy();
            std::fputs("key script exhausted\n", stderr);
            pcexit(3);
        }
        return;
    }
    const waitscope waiting;
    const int32_t next = nextscriptkey();
    if (next >= 0) {
        // The fast clock jumps to the key's tick; the real ones let one pass.
        do {
            waitnexttick();
            service();
        } while (settings().clock == clockmode::fast && tickssincestart() < next && ring.empty());
        return;
    }
    if (currentface()) {
        // A player at the window: in the fast clock a tick passes for each
        // real one, the real clocks run by themselves.  The window's events
        // end the wait at once.
        if (settings().clock != clockmode::fast) {
            wait(held && still() ? hostclock::now() + STILLWAIT : nexttickdue());
            service();
            return;
        }
        static hostclock::time_point tickdue;
        if (tickdue <= hostclock::now() - FASTTICK)
            tickdue = hostclock::now() + FASTTICK;
        wait(tickdue);
        if (hostclock::now() >= tickdue) {
            tickdue += FASTTICK;
            waitnexttick();
        }
        service();
        return;
    }
    if (tickhooked() && hookwaits < promptwait) {
        ++hookwaits;
        waitnexttick();
        service();
        return;
    }
    endtextcopy();
    std::fputs("key script exhausted\n", stderr);
    pcexit(3);
}

} // namespace pc

uint16_t bioskeyread()
{
    pc::service();
    pc::runkeyboardvector();
    while (ring.empty()) {
        pc::waitforkey(true);
        if (ring.empty() && pc::replaying())
            pc::replaydiverged("waited for a key");
    }
    return take();
}

bool bioskeyready() { return !emptypoll(); }

bool bioskeystore(uint16_t key)
{
    pc::service();
    return put(key);
}

void residentkeyfilter(int (*filter)(uint16_t key), void (*entered)(uint16_t key))
{
    keyfilter = filter;
    keyentered = entered;
}

void residentpromptwait(int ticks) { promptwait = ticks; }

int bioskeycount() { return int((ring.tail + ring.slots.size() - ring.head) % ring.slots.size()); }

bool kbhit() { return consolebyte >= 0 || !emptypoll(); }

int getch()
{
    if (consolebyte >= 0) {
        const int b = consolebyte;
        consolebyte = -1;
        pc::service();
        return b;
    }
    const uint16_t key = bioskeyread();
    if ((key & 0xFF) == 0) {
        consolebyte = key >> 8;
        return 0;
    }
    return key & 0xFF;
}
