// What the robot captain's look and decision cost at one tick: a fight
// beside a star, the other ship in phaser range, at each level.  Every
// iteration is a whole decision (the keyboard emptied, a tick, the look the
// game's next key request brings).
#include <benchmark/benchmark.h>

#include "bench.h"
#include "platform/pc/keyboard.h"
#include "robot/crew.h"
#include "robot/robot.h"
#include "world/world.h"

namespace {

void setup(int level)
{
    bootgalaxy();
    twoships();
    connected = 1;
    VESSEL &me = thisplayer->ship, &other = player[1].ship;
    me.maxwarp = 12, me.maxtorps = 6, me.secsshot = 20, me.vel = 8;
    other.x = me.x + 900, other.y = me.y - 500, other.head = 200, other.vel = 6;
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
        robotlook();
        benchmark::DoNotOptimize(robot.queued);
    }
}
BENCHMARK(decide)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
