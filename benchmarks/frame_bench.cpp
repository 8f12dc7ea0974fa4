// What drawing one frame costs: the page cleared, every star and planet, the
// ships, the status line and the page flip, at each of the three scales.
// A frame has one BIOS tick, about 55 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/screen.h"
#include "display/status.h"
#include "display/tactical.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char name[] = "bench", headless[] = "--headless", fast[] = "--clock=fast";
    char *argv[] = {name, headless, fast, nullptr};
    bootpc(3, argv, "hostplayer");
    maketrigtables();
    universereadin();
    grafinit();
    std::memset(player, 0, sizeof player);
    thisplayer = crntplayer = &player[0];
    thisplayer->ship.next = &player[1];
    player[1].ship.next = thisplayer;
    playercnt = 2;
    VESSEL &me = thisplayer->ship, &other = player[1].ship;
    me.x = systm[3].star.mass.x + 600, me.y = systm[3].star.mass.y, me.head = 45;
    other.id = 0x40, other.x = me.x + 1500, other.y = me.y - 800, other.head = 200;
    me.sstat = me.hstat = 4096, me.fuel = 32000;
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
