// What the robot captain's look and decision cost at one tick: a fight
// beside a star, the other ship in phaser range, at each level.  Every
// iteration is a whole decision (the keyboard emptied, the next look due).
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/screen.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "robot/crew.h"
#include "robot/robot.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

void setup(int level)
{
    static bool booted = false;
    if (!booted) {
        booted = true;
        char name[] = "bench", headless[] = "--headless", fast[] = "--clock=fast";
        char *argv[] = {name, headless, fast, nullptr};
        bootpc(3, argv, "hostplayer");
        maketrigtables();
        universereadin();
        grafinit();
    }
    std::memset(player, 0, sizeof player);
    thisplayer = crntplayer = &player[0];
    thisplayer->ship.next = &player[1];
    player[1].ship.next = thisplayer;
    playercnt = 2;
    connected = 1;
    VESSEL &me = thisplayer->ship, &other = player[1].ship;
    me.x = systm[3].star.mass.x + 600, me.y = systm[3].star.mass.y, me.head = 45;
    me.maxwarp = 12, me.maxtorps = 6, me.secsshot = 20, me.vel = 8;
    other.id = 0x40, other.x = me.x + 900, other.y = me.y - 500, other.head = 200, other.vel = 6;
    me.sstat = me.hstat = 4096, me.fuel = 32000;
    const robotorders orders = {level, {3, 6, 6, 20}, "127.0.0.1:2323", 1};
    loadrobot(orders);
}

void decide(benchmark::State &state)
{
    setup(int(state.range(0)));
    for (auto _ : state) {
        robot.nextthought = 0;
        robot.queued = 0;
        pc::resetkeyboard();
        robottick();
        benchmark::DoNotOptimize(robot.queued);
    }
}
BENCHMARK(decide)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
