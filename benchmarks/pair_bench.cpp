// What a frame costs each side of a connected game: two idle robots, host
// and user, call each other over the loopback at thirty times the real
// clock and fly, and each one's processor time between the pictures it
// takes at two ticks of its flight is shared out over the ticks between
// them.  The time shown is the host's a tick; the counters give both sides
// and what of it went in the kernel.  Other builds' hosts may be named after
// the options (each with its userplayer beside it) to set them side by side:
// bench_pair [--benchmark_...] [HOSTPLAYER...]
#include "processes.h"

namespace {

constexpr long clockrate = 30;
constexpr long from = 1500;                             // in flight well before this tick
constexpr long ticks = 10 * 1193182L * clockrate / 65536;   // ten real seconds of ticks
constexpr long to = from + ticks, leave = to + 200;

void pair(benchmark::State &state, const build &b)
{
    for (auto _ : state) {
        tempdir dir;
        robotpair two(b, dir.path(),
                      {"--headless", "--clock=" + std::to_string(clockrate), "--screenshot",
                       std::to_string(from) + ":from.png", "--screenshot", std::to_string(to) + ":to.png"},
                      leave);
        program &host = *two.host, &user = *two.user;

        // Each side reaches the two ticks at its own moment: both watched
        // at once.
        program *sides[] = {&host, &user};
        taken at[2][2];
        bool failed = false;
        for (int mark = 0; mark < 2 && !failed; ++mark) {
            const char *png = mark == 0 ? "from.png" : "to.png";
            bool seen[2] = {false, false};
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!(seen[0] && seen[1]) && !failed) {
                for (int s = 0; s < 2; ++s)
                    if (!seen[s] && pictured(sides[s]->dir / png)) {
                        at[s][mark] = takenby(sides[s]->pid);
                        seen[s] = true;
                        failed |= !at[s][mark].read;
                    }
                failed |= std::chrono::steady_clock::now() >= until || gone(host) || gone(user);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (failed || host.wait(std::chrono::seconds(60)) != 0 || user.wait(std::chrono::seconds(60)) != 0) {
            state.SkipWithError(("the pair did not fly to its end" + lastwords({&host, &user})).c_str());
            break;
        }
        if (!flewfrom({&host, &user}, from, leave)) {
            state.SkipWithError("a side was not in flight by the first tick measured");
            return;
        }
        const double hostcpu = (at[0][1].cpu - at[0][0].cpu) / double(ticks) * 1e6;
        state.SetIterationTime(hostcpu / 1e6);
        state.counters["host_us"] = hostcpu;
        state.counters["host_kernel_us"] = (at[0][1].kernel - at[0][0].kernel) / double(ticks) * 1e6;
        state.counters["user_us"] = (at[1][1].cpu - at[1][0].cpu) / double(ticks) * 1e6;
        state.counters["user_kernel_us"] = (at[1][1].kernel - at[1][0].kernel) / double(ticks) * 1e6;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchmain(argc, argv, [](const build &b) {
        benchmark::RegisterBenchmark(("pair:" + b.name).c_str(), pair, b)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    });
}
