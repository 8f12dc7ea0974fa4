// The I/O ports that the game touches (the game port at 0x201) and the
// interrupt vector table with the timer tick's 1Ch.
#include "platform/gameport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/pc/clock.h"
#include "platform/pc/gameport.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/recorder/recorder.h"

namespace {

constexpr uint16_t GAMEPORT = 0x201;
constexpr int TICKVECTOR = 0x1C;
constexpr int KEYBOARDVECTOR = 0x16;
// Reads for which an axis timer runs at full deflection: the stick's
// resistance, as counted by a polling loop.
constexpr double FULLREADS = 1000;

// The BIOS's own 1Ch handler does nothing; programs chain to it.
void biostickhandler() {}

std::array<interrupt_handler, 256> vectors{};

struct gameport {
    std::function<bool(pc::stickstate &)> source;
    bool triggered = false;      // the one-shots have been fired since switch-on
    bool stick = false;          // a stick answered at the last firing
    long xleft = 0, yleft = 0;   // reads for which each timer still runs
    bool button1 = false, button2 = false;
};
gameport port;

long reads(double axis) { return std::lround(std::clamp(axis, 0.0, 1.0) * FULLREADS); }

// Writing fires the four one-shots; each runs for a time set by its
// resistance.  Without a stick the resistance is infinite and they never
// time out.
void fire()
{
    pc::stickstate s;
    pc::stickreading r;
    port.triggered = true;
    if (!pc::replaying() && port.source && port.source(s))
        r = {true, s.button1, s.button2, reads(s.x), reads(s.y)};
    r = pc::tapstick(r);
    port.stick = r.present;
    if (!port.stick) {
        port.button1 = port.button2 = false;
        return;
    }
    port.xleft = r.x;
    port.yleft = r.y;
    port.button1 = r.button1;
    port.button2 = r.button2;
}

// Bits 0-3: timers A X, A Y, B X, B Y still running (joystick B is never
// connected); bits 4-7: buttons A1, A2, B1, B2, clear while pressed.
uint8_t readport()
{
    uint8_t v = 0xF0;
    if (port.button1)
        v &= ~0x10;
    if (port.button2)
        v &= ~0x20;
    if (!port.triggered)
        return v;
    v |= 0x0C;
    if (!port.stick)
        return v | 0x03;
    if (port.xleft > 0) {
        v |= 0x01;
        --port.xleft;
    }
    if (port.yleft > 0) {
        v |= 0x02;
        --port.yleft;
    }
    return v;
}

} // namespace

uint8_t inportb(uint16_t p)
{
    pc::service();
    return p == GAMEPORT ? readport() : 0xFF;   // nothing else answers: the bus floats high
}

void outportb(uint16_t p, uint8_t)
{
    pc::service();
    if (p == GAMEPORT)
        fire();
}

// Interrupt numbers are a byte, as the INT instruction's operand is.
interrupt_handler getvect(int vector)
{
    pc::service();
    return vectors[uint8_t(vector)];
}

void setvect(int vector, interrupt_handler handler)
{
    pc::service();
    vectors[uint8_t(vector)] = handler;
}

namespace pc {

void setsticksource(std::function<bool(stickstate &)> source) { port.source = std::move(source); }

void runtickvector()
{
    if (interrupt_handler h = vectors[TICKVECTOR])
        h();
}

bool tickhooked() { return vectors[TICKVECTOR] && vectors[TICKVECTOR] != biostickhandler; }

void runkeyboardvector()
{
    // The handler's own keyboard calls (storing a key) do not call it again.
    static bool running = false;
    if (running)
        return;
    if (interrupt_handler h = vectors[KEYBOARDVECTOR]) {
        running = true;
        h();
        running = false;
    }
}

void resetgameport()
{
    auto source = std::move(port.source);
    port = {};
    port.source = std::move(source);
    vectors.fill(nullptr);
    vectors[TICKVECTOR] = biostickhandler;
}

} // namespace pc
