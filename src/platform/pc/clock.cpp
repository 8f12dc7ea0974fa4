// The PC's clock: the BIOS tick count and the waits, on one of three time
// bases (real time, N times real time, or virtual time that moves only when
// the program waits).
//
// Machine time is counted in thousandths of a cycle of the timer chip's
// 1,193,180 Hz input: a tick is exactly 65,536 cycles, a millisecond exactly
// 1,193,180 thousandths, so the fast clock adds waits without rounding.
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/wait.h"
#include "platform/recorder/recorder.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr int64_t PERSECOND = 1193180LL * 1000;   // machine time units a second
constexpr int64_t PERTICK = 65536LL * 1000;
constexpr int64_t PERMS = pc::UNITSPERMS;
constexpr int64_t PERDAY = int64_t(TICKSPERDAY) * PERTICK;

struct clockstate {
    int64_t dayoffset = 0;       // units from midnight to switch-on
    steady::time_point on = steady::now();
    int64_t virtualnow = 0;      // the fast clock's units since switch-on
    int64_t starttick = 0;       // the tick of the day at switch-on, counted on across midnights
};
clockstate clk;

bool fast() { return pc::settings().clock == pc::clockmode::fast; }
double factor() { return pc::settings().clock == pc::clockmode::scaled ? pc::settings().factor : 1.0; }

// Units of machine time since switch-on at the host's time t, on the real
// clocks.
int64_t realat(steady::time_point t)
{
    const double secs = std::chrono::duration<double>(t - clk.on).count();
    return int64_t(secs * factor() * double(PERSECOND));
}

// Units of machine time since switch-on.  A replay's time is the ticks it
// has replayed.
int64_t now()
{
    if (pc::replaying())
        return int64_t(pc::replayedticks()) * PERTICK;
    if (fast())
        return clk.virtualnow;
    return realat(steady::now());
}

int64_t tickindex(int64_t t) { return (clk.dayoffset + t) / PERTICK; }
int64_t nextboundary(int64_t t) { return (tickindex(t) + 1) * PERTICK - clk.dayoffset; }

// The host's time at which the real clocks reach machine time t: rounded
// up, so that a wait to it never ends just short of it.
pc::hostclock::time_point hostat(int64_t t)
{
    const double ns = std::ceil(double(t) * 1e9 / (double(PERSECOND) * factor()));
    return clk.on + std::chrono::nanoseconds(int64_t(ns) + 1);
}

// The tick the real clocks are in, with the stretch of the host's time in
// which it surely still is: from when it was worked out to a microsecond
// short of the next tick (machine time only grows with the host's).  The
// program asks at every platform call, many times a tick; within the
// stretch the answer is the one that working it out would give.
struct tickspan {
    int64_t index = 0;
    steady::time_point from, until;
};
tickspan span;

int64_t currenttick()
{
    if (pc::replaying() || fast())
        return tickindex(now());
    const steady::time_point t = steady::now();
    if (t >= span.from && t < span.until)
        return span.index;
    const int64_t n = realat(t);
    span = {tickindex(n), t, hostat(nextboundary(n)) - std::chrono::microseconds(1)};
    return span.index;
}

// A wait the devices and the window may cut short: it services the machine
// each time they do, inside the wait, and goes on to t.
void waituntil(int64_t t)
{
    for (int64_t n = now(); n < t; n = now()) {
        if (pc::servicing()) {
            pc::wait(hostat(t), pc::wakeon::deadline);
            continue;
        }
        if (pc::wait(hostat(t))) {
            const pc::waitscope waiting;
            pc::service();
        }
    }
}

bool (*partnerawaited)() = nullptr;   // the serial kit's: whether the program awaits its partner

// The fast clock moves to t one tick boundary at a time, so that the tick
// hook and the devices see every tick.
void advanceto(int64_t t)
{
    const pc::waitscope waiting;
    for (int64_t b = nextboundary(clk.virtualnow); b <= t; b = nextboundary(clk.virtualnow)) {
        if (partnerawaited && partnerawaited() && !pc::servicing())
            pc::wait(pc::nexttickdue());
        clk.virtualnow = b;
        pc::service();
    }
    clk.virtualnow = t;
}

// A real wait services the machine at every tick on the way (the tick hook
// runs there) and whenever a line or the window wakes it.
void sleepuntil(int64_t t)
{
    const pc::waitscope waiting;
    for (int64_t n = now(); n < t; n = now()) {
        waituntil(std::min(t, nextboundary(n)));
        pc::service();
    }
}

int64_t secondssincemidnight()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace

namespace pc {

void resetclock()
{
    span = {};
    if (replaying()) {
        clk = {};
        clk.dayoffset = int64_t(replaystarttick()) * PERTICK;
        clk.starttick = replaystarttick();
        return;
    }
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const double fraction = std::chrono::duration<double>(wall).count();
    const double subsecond = fraction - double(int64_t(fraction));
    clk.dayoffset = secondssincemidnight() * PERSECOND + int64_t(subsecond * double(PERSECOND));
    // Virtual time starts at a tick's beginning: a run on the fast clock then
    // goes the same way whatever the phase of the wall clock at switch-on.
    if (fast())
        clk.dayoffset -= clk.dayoffset % PERTICK;
    clk.on = steady::now();
    clk.virtualnow = 0;
    clk.starttick = tickindex(0);
}

void setbiostime(int32_t tick)
{
    // The count changes, machine time since switch-on does not.
    span = {};
    const int64_t t = now();
    const int64_t before = tickindex(t);
    const int64_t within = (clk.dayoffset + t) % PERTICK;
    clk.dayoffset = int64_t(tick % TICKSPERDAY) * PERTICK + within - t;
    while (clk.dayoffset < 0)
        clk.dayoffset += PERDAY;
    clk.starttick += tickindex(t) - before;
}

int32_t tickssincestart() { return int32_t(currenttick() - clk.starttick); }

uint32_t starttickofday() { return uint32_t(clk.starttick % TICKSPERDAY); }

double machinems() { return double(now()) / double(PERMS); }

int64_t machinetime() { return now(); }

void passtime(unsigned ms)
{
    service();
    if (replaying()) {
        replaywait();
        service();
        return;
    }
    const int64_t target = now() + int64_t(ms) * PERMS;
    if (fast())
        advanceto(target);
    else
        sleepuntil(target);
    service();
}

void holdup(int32_t ticks)
{
    const int64_t units = int64_t(ticks) * PERTICK;
    if (fast())
        clk.virtualnow += units;
    else if (units > 0)
        wait(hostat(now() + units), wakeon::deadline);
}

hostclock::time_point nexttickdue()
{
    if (fast() || replaying())
        return hostclock::now() + std::chrono::milliseconds(1);
    return hostat(nextboundary(now()));
}

void onpartnerwait(bool (*awaited)()) { partnerawaited = awaited; }

void waitnexttick()
{
    if (replaying()) {
        replaywait();
        return;
    }
    const int64_t b = nextboundary(now());
    if (fast()) {
        advanceto(b);
        return;
    }
    waituntil(b);
}

} // namespace pc

int32_t biostime()
{
    // A program that reads the count over and over is waiting for the next
    // tick.  Two reads in a row are still work (a reading kept, then a
    // check); the third in a row with nothing else between waits.
    static int inarow = 0;
    inarow = pc::previouscall() == pc::waitcall::tickread ? inarow + 1 : 1;
    if (inarow >= 3)
        pc::waitnexttick();
    pc::service();
    pc::setpreviouscall(pc::waitcall::tickread);
    // The count as the machine saw it when it serviced the tick just now.
    const int64_t t = (clk.starttick + pc::ticksserviced()) % TICKSPERDAY;
    return int32_t(t < 0 ? t + TICKSPERDAY : t);
}

void delay(unsigned ms) { pc::passtime(ms); }

void waitsecs(unsigned secs) { pc::passtime(secs * 1000u); }

long timeofday()
{
    pc::service();
    return long((clk.dayoffset + now()) / PERSECOND % 86400);
}
