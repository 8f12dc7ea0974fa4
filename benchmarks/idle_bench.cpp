// What the machine costs while nothing happens, at the real clock, over
// thirty seconds: a host flying alone headless, a connected pair of idle
// robots headless (each side), and in a window under Xvfb the host at its
// title screen, flying alone, and a pair of idle robots in two windows.
// Each is measured from a picture it takes at a tick past its set-up (or,
// at the title, once its window is up) to thirty seconds later: processor
// time as a part of one core, wakeups a second of the main thread and of
// all threads, and for a window its resident peak and thread count.  The
// time shown is the processor time over the thirty seconds (the first
// side's, for a pair).  Other builds' hosts may be named after the options
// (each with its userplayer beside it) to set them side by side:
// bench_idle [--benchmark_...] [HOSTPLAYER...]
#include "processes.h"

#include <algorithm>

#include "platform/recorder/recording.h"
#include "tests/window/xserver.h"

namespace {

constexpr double window = 30;   // seconds measured
const long alonefrom = realticks(5);   // a lone host is in flight by then
const long pairfrom = realticks(45);   // and a pair has called, sent the galaxy and flies
const long margin = realticks(5);   // from the end of the measure to the programs' exit

// The display the window cases share, started when the first needs it.
xserver *display()
{
    static std::unique_ptr<xserver> x;
    if (!x) {
        if (!installed("Xvfb"))
            return nullptr;
        x = std::make_unique<xserver>("1600x1200x24");
        if (!x->name.empty())
            setenv("DISPLAY", x->name.c_str(), 1);
    }
    return x->name.empty() ? nullptr : x.get();
}

// Whether there is a display for a window case; the case fails without.
bool shown(benchmark::State &state)
{
    if (display())
        return true;
    state.SkipWithError("no Xvfb to show a window on");
    return false;
}

// Until the picture of the tick given is there; the measure from then, for
// each side at once, over the seconds measured.
struct measure {
    explicit measure(std::vector<const program *> watched) : sides(std::move(watched)) {}
    std::vector<const program *> sides;
    std::vector<taken> first, last;
    std::vector<std::chrono::steady_clock::time_point> began;
};

bool run(measure &m, const std::string &png, bool atstart)
{
    const size_t n = m.sides.size();
    m.first.resize(n), m.last.resize(n), m.began.resize(n);
    std::vector<bool> started(n, atstart), ended(n, false);
    const auto now = std::chrono::steady_clock::now();
    for (size_t s = 0; s < n; ++s)
        if (atstart)
            m.first[s] = takenby(m.sides[s]->pid), m.began[s] = now;
    const auto limit = now + std::chrono::seconds(180);
    for (size_t done = 0; done < n;) {
        const auto t = std::chrono::steady_clock::now();
        if (t >= limit)
            return false;
        for (size_t s = 0; s < n; ++s) {
            const program &p = *m.sides[s];
            if (gone(p))
                return false;
            if (!started[s] && pictured(p.dir / png)) {
                m.first[s] = takenby(p.pid), m.began[s] = t, started[s] = true;
                if (!m.first[s].read)
                    return false;
            } else if (started[s] && !ended[s] && t - m.began[s] >= std::chrono::duration<double>(window)) {
                m.last[s] = takenby(p.pid), ended[s] = true, ++done;
                if (!m.last[s].read)
                    return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The figures of each side, named after it.
void report(benchmark::State &state, const measure &m, const std::vector<std::string> &names, bool windowed)
{
    for (size_t s = 0; s < m.sides.size(); ++s) {
        const taken &a = m.first[s], &b = m.last[s];
        const std::string &n = names[s];
        state.counters[n + "_cpu_pct"] = (b.cpu - a.cpu) / window * 100;
        state.counters[n + "_wakeups_main"] = double(b.mainwakeups - a.mainwakeups) / window;
        state.counters[n + "_wakeups_all"] = double(b.allwakeups - a.allwakeups) / window;
        if (windowed) {
            state.counters[n + "_peak_MB"] = double(b.peakkb) / 1024;
            state.counters[n + "_threads"] = b.threads;
        }
    }
    state.SetIterationTime(m.last[0].cpu - m.first[0].cpu);
}

std::vector<std::string> face(bool windowed)
{
    return windowed ? std::vector<std::string>{} : std::vector<std::string>{"--headless"};
}

// The host designing its ship and flying alone until it leaves.
void alone(benchmark::State &state, const build &b, bool windowed)
{
    if (windowed && !shown(state))
        return;
    for (auto _ : state) {
        tempdir dir;
        const long leave = alonefrom + realticks(window) + margin;
        writekeys(dir.path() / "keys.txt", designed() + "@" + std::to_string(leave) + " Esc Esc\n");
        auto args = face(windowed);
        args.insert(args.end(), {"--seed", "7", "--keys", "keys.txt", "--dump-state", "state.json", "--screenshot",
                                 std::to_string(alonefrom) + ":from.png"});
        program host(b.host, dir.path(), args);
        measure m({&host});
        if (!run(m, "from.png", false) || host.wait(std::chrono::seconds(60)) != 0) {
            state.SkipWithError(("the host did not fly to its end" + lastwords({&host})).c_str());
            return;
        }
        if (!flewfrom({&host}, alonefrom, leave)) {
            state.SkipWithError("the host was not in flight when measured");
            return;
        }
        report(state, m, {"host"}, windowed);
    }
}

// Two idle robots call each other over the loopback and fly until they
// leave.
void pair(benchmark::State &state, const build &b, bool windowed)
{
    if (windowed && !shown(state))
        return;
    for (auto _ : state) {
        tempdir dir;
        const long leave = pairfrom + realticks(window) + margin;
        auto args = face(windowed);
        args.insert(args.end(), {"--screenshot", std::to_string(pairfrom) + ":from.png"});
        robotpair two(b, dir.path(), args, leave);
        program &host = *two.host, &user = *two.user;
        measure m({&host, &user});
        if (!run(m, "from.png", false)) {
            state.SkipWithError(("the pair did not fly through the measure" + lastwords({&host, &user})).c_str());
            return;
        }
        // A window whose other side left first keeps its last screen up
        // for its player to read, its dump written: ended here.
        const bool ended = windowed ? awaitdump(host, std::chrono::seconds(60)) && awaitdump(user, std::chrono::seconds(60))
                                    : host.wait(std::chrono::seconds(60)) == 0 && user.wait(std::chrono::seconds(60)) == 0;
        if (!ended) {
            state.SkipWithError(("the pair did not fly to its end" + lastwords({&host, &user})).c_str());
            return;
        }
        if (!flewfrom({&host, &user}, pairfrom, leave)) {
            state.SkipWithError("a side was not in flight when measured");
            return;
        }
        report(state, m, {"host", "user"}, windowed);
    }
}

// The bytes one program gave its line (port 1) in flight, between two ticks
// since its start (well before it leaves, so that all of them have come in
// on the other side before its modem says the line dropped), each write with
// the BIOS tick it came at, and the bytes that came in from the line, each
// byte with the tick it came in at: ticks of the day, which at the real clock
// both programs count from the same wall clock.
struct lineflow {
    std::vector<std::pair<long, std::string>> sent;
    std::string arrived;
    std::vector<long> arrivedat;
};

bool readflow(const std::filesystem::path &file, long from, long until, lineflow &f, std::string &error)
{
    pc::recordfile r;
    if (!pc::readrecording(readfile(file), r, error))
        return false;
    long tick = long(r.header.starttick);
    from += tick, until += tick;
    for (const pc::recordevent &e : r.events) {
        if (e.kind == pc::recordkind::tick)
            ++tick;
        else if (e.kind == pc::recordkind::ticks)
            tick += long(e.value);
        else if (e.kind == pc::recordkind::sent && e.port == 0 && tick >= from && tick < until && !e.bytes.empty())
            f.sent.emplace_back(tick, e.bytes);
        else if (e.kind == pc::recordkind::arrived && e.port == 0) {
            f.arrived += e.bytes;
            f.arrivedat.insert(f.arrivedat.end(), e.bytes.size(), tick);
        }
    }
    return true;
}

// For each write of one side, the ticks until the other side had taken its
// last byte.  The first writes are found in what came in by their bytes
// together (an idle ship's messages repeat, but not with the sequence
// numbers beside them: they must be there once), every later write right
// behind them.  false when the bytes did not come in as they went out.
bool linedelays(const lineflow &from, const lineflow &to, std::vector<long> &delays)
{
    std::string first;
    for (size_t i = 0; i < from.sent.size() && first.size() < 24; ++i)
        first += from.sent[i].second;
    size_t at = to.arrived.find(first);
    if (first.size() < 24 || at == std::string::npos || to.arrived.find(first, at + 1) != std::string::npos)
        return false;
    for (const auto &[tick, bytes] : from.sent) {
        if (at + bytes.size() > to.arrived.size() || to.arrived.compare(at, bytes.size(), bytes) != 0)
            return false;
        at += bytes.size();
        delays.push_back(to.arrivedat[at - 1] - tick);
    }
    return delays.size() >= 20;
}

// Two idle robots in flight at the real clock, each recording its run: how
// many ticks what one gives its line takes to be in the other's hands.  The
// game takes what came in at its frame and draws that frame before the next
// tick, so this is the line's part of the way to the other player's screen.
void line(benchmark::State &state, const build &b)
{
    for (auto _ : state) {
        tempdir dir;
        const long leave = pairfrom + realticks(20);
        robotpair two(b, dir.path(), {"--headless", "--record", "line.vxr"}, leave);
        program &host = *two.host, &user = *two.user;
        const auto limit = std::chrono::seconds(long(double(leave) * 65536.0 / 1193182.0) + 60);
        if (host.wait(limit) != 0 || user.wait(std::chrono::seconds(60)) != 0) {
            state.SkipWithError(("the pair did not fly to its end" + lastwords({&host, &user})).c_str());
            return;
        }
        if (!flewfrom({&host, &user}, pairfrom, leave)) {
            state.SkipWithError("a side was not in flight when measured");
            return;
        }
        lineflow h, u;
        std::string error;
        const long until = leave - realticks(3);
        if (!readflow(host.dir / "line.vxr", pairfrom, until, h, error) ||
            !readflow(user.dir / "line.vxr", pairfrom, until, u, error)) {
            state.SkipWithError(("a recording could not be read: " + error).c_str());
            return;
        }
        std::vector<long> there, back;
        if (!linedelays(h, u, there) || !linedelays(u, h, back)) {
            state.SkipWithError("the line's bytes did not come in as they were sent");
            return;
        }
        const auto mean = [](const std::vector<long> &v) {
            double sum = 0;
            for (long d : v)
                sum += double(d);
            return sum / double(v.size());
        };
        state.counters["host_to_user_ticks"] = mean(there);
        state.counters["host_to_user_max"] = double(*std::max_element(there.begin(), there.end()));
        state.counters["user_to_host_ticks"] = mean(back);
        state.counters["user_to_host_max"] = double(*std::max_element(back.begin(), back.end()));
        state.counters["writes"] = double(there.size() + back.size());
        state.SetIterationTime(mean(there) * 65536.0 / 1193182.0);
    }
}

// The host's window at the title screen, waiting for RETURN: measured from
// the moment its window is up, and ended when measured (it would wait on).
void title(benchmark::State &state, const build &b)
{
    if (!shown(state))
        return;
    xserver *x = display();
    for (auto _ : state) {
        tempdir dir;
        program host(b.host, dir.path(), {"--seed", "7"});
        if (x->findwindow("hostplayer", std::chrono::seconds(60)).empty()) {
            state.SkipWithError("the host's window did not come up (see its out.txt)");
            return;
        }
        measure m({&host});
        if (!run(m, "", true)) {
            state.SkipWithError("the host left its title screen");
            return;
        }
        report(state, m, {"host"}, true);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The windows' sound goes nowhere: Xvfb has no sound card beside it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return benchmain(argc, argv, [](const build &b) {
        const auto add = [&](const std::string &name, auto fn) {
            benchmark::RegisterBenchmark((name + ":" + b.name).c_str(), fn)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        add("headless_flight", [b](benchmark::State &s) { alone(s, b, false); });
        add("headless_pair", [b](benchmark::State &s) { pair(s, b, false); });
        add("line", [b](benchmark::State &s) { line(s, b); });
        add("window_title", [b](benchmark::State &s) { title(s, b); });
        add("window_flight", [b](benchmark::State &s) { alone(s, b, true); });
        add("window_pair", [b](benchmark::State &s) { pair(s, b, true); });
    });
}
