// What drawing one frame costs: the page cleared, every star and planet, the
// ships, the status line and the page flip, at each of the three scales.
// A frame has one BIOS tick, about 55 ms.
#include <benchmark/benchmark.h>

#include "bench.h"
#include "display/screen.h"
#include "display/status.h"
#include "display/tactical.h"
#include "platform/graphics.h"
#include "world/world.h"

namespace {

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bootgalaxy();
    twoships();
    VESSEL &me = thisplayer->ship, &other = player[1].ship;
    other.x = me.x + 1500, other.y = me.y - 800, other.head = 200;
}

void drawframe(benchmark::State &state)
{
    setup();
    setperspect(state.range(0));
    for (auto _ : state) {
        cleardevice();
        displaysystems();
        displayship(player[1].ship);
        displayship(thisplayer->ship);
        putstats();
        outtextxy(40, grafline1, grafstats);
        graftogl();
    }
}
BENCHMARK(drawframe)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
