// What the line costs the frame: answering a NACK that asks for the whole
// ring (the preamble and 255 packets, 2,564 bytes into the transmit buffer),
// and reading a buffer of random bytes, each damaged packet among them
// answered with a NACK of our own.  The port's line takes whatever it is
// given, as a TCP call with room does.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "bench.h"
#include "link/packet.h"
#include "link/messages.h"
#include "platform/serial.h"
#include "platform/line/serialline.h"
#include "world/world.h"

namespace {

// A line that takes everything and delivers what the benchmark puts in.
struct sinkline : pc::serialline {
    std::string incoming;
    std::size_t send(const char *, std::size_t n) override { return n; }
    std::size_t recv(char *to, std::size_t room) override
    {
        const std::size_t n = std::min(room, incoming.size());
        incoming.copy(to, n);
        incoming.erase(0, n);
        return n;
    }
    int waitfd() const override { return -1; }
};

sinkline *line;

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bootbench();
    pc::setlinemaker([](int) {
        auto l = std::make_unique<sinkline>();
        line = l.get();
        return std::unique_ptr<pc::serialline>(std::move(l));
    });
    myport = 0;
    asiopen(0, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1);
    thisplayer = crntplayer = &player[0];
    thisplayer->ship.next = thisplayer;
    playercnt = 1;
    connected = 1;
    for (int i = 0; i < 255; ++i)
        sendvectormsg(thisplayer);
}

void answernack(benchmark::State &state)
{
    setup();
    for (auto _ : state) {
        msg.ioline[0] = 16;
        msg.ioline[2] = uint8_t(out_sequence + 1);   // the whole ring
        execnackmsg();
    }
}
BENCHMARK(answernack)->Unit(benchmark::kMicrosecond);

void readnoise(benchmark::State &state)
{
    setup();
    std::mt19937 random(1);
    std::string noise(4096, 0);
    for (auto _ : state) {
        state.PauseTiming();
        for (char &c : noise)
            c = char(random());
        line->incoming = noise;
        getrxcnt(0);
        state.ResumeTiming();
        receivepackets();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(readnoise)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
