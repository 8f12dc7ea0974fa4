// What a frame costs the machine it runs on: the built host flies alone,
// headless at the fast clock, for a number of ticks, and the processor time
// its process took (user and system, start-up included) is shared out over
// the frames its state dump counts.  The time shown is that, per frame.
// Other builds' hosts may be named after the options, to set them side by
// side: bench_alone [--benchmark_...] [HOSTPLAYER...]
#include "processes.h"

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// The ship designed at the questions, then flown until the tick given.
std::string flight(long ticks) { return designed() + "@" + std::to_string(ticks) + " Esc Esc\n"; }

void alone(benchmark::State &state, const std::string &host)
{
    const long ticks = long(state.range(0));
    char pattern[] = "/tmp/vx-alone-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no folder for the run");
        return;
    }
    const fs::path dir = pattern;
    std::ofstream(dir / "keys") << flight(ticks);
    double frames = 0;
    for (auto _ : state) {
        fs::remove(dir / "state.json");
        const pid_t pid = launch(host, dir,
                                 {"--headless", "--clock=fast", "--seed", "7", "--keys", "keys", "--dump-state",
                                  "state.json"});
        int status = 0;
        rusage used{};
        if (pid < 0 || wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the host did not run to its end");
            break;
        }
        std::ifstream in(dir / "state.json");
        frames = nlohmann::json::parse(in)["loop"]["frames"].get<double>();
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        state.SetIterationTime((seconds(used.ru_utime) + seconds(used.ru_stime)) / frames);
    }
    state.counters["frames"] = frames;
    fs::remove_all(dir);
}
} // namespace

int main(int argc, char **argv)
{
    return benchmain(argc, argv, [](const build &b) {
        benchmark::RegisterBenchmark(("alone:" + b.name).c_str(), alone, b.host)
            ->Arg(50000)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    });
}
