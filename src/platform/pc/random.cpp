// The run-time library's random numbers: one generator (a 64-bit linear
// congruential state with a permuted 32-bit output), seeded from the time of
// day or from --seed so that a run can be repeated.
#include "platform/random.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/random.h"
#include "platform/recorder/recorder.h"

namespace {

uint64_t state = 0;
bool reseeding = false;   // randomize has seeded once since switch-on

constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t INCREMENT = 1442695040888963407ULL;

uint32_t next32()
{
    const uint64_t old = state;
    state = old * MULTIPLIER + INCREMENT;
    const auto xorshifted = uint32_t(((old >> 18) ^ old) >> 27);
    const auto rot = unsigned(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

void seed(uint64_t s)
{
    state = 0;
    next32();
    state += s;
    next32();
}

} // namespace

// With --seed N the first seeding takes N; every later one (a death) takes
// N with the ticks since switch-on, so that a run repeats as a whole while
// each death rebuilds the ship somewhere else, as the time of day would.
void randomize()
{
    pc::service();
    const pc::options &o = pc::settings();
    // The time of day is read either way, so that a replay (which takes the
    // seed from its recording) makes the same calls.
    const auto clockseed = uint64_t(timeofday());
    uint64_t s = clockseed;
    if (o.seeded)
        s = reseeding ? uint64_t(o.seed) << 32 ^ uint32_t(pc::tickssincestart()) ^ 0x9E3779B9u : o.seed;
    reseeding = true;
    seed(pc::tapseed(s));
}

int rnd()
{
    pc::service();
    return int(next32() >> 17);
}

namespace pc {

void resetrandom()
{
    seed(1);
    reseeding = false;
}

} // namespace pc
