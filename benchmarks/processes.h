// The built programs run as processes, and what they cost the machine as the
// kernel counts it: processor time from each thread's scheduler statistics
// (nanoseconds on a core), the time spent in the kernel (clock ticks), the
// wakeups (context switches, asked for and forced), the resident peak and
// the thread count.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/tempdir.h"

// The pair of programs of one build: a host named on the command line and
// the user beside it.
struct build {
    std::string name, host, user;
};

// The builds named after the options (HOSTPLAYER paths, each with its
// userplayer beside it), or this build's own programs; false on a bad
// command line.
inline bool namedbuilds(int argc, char **argv, std::vector<build> &builds)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            return false;
        const std::filesystem::path host = std::filesystem::absolute(argv[i]);
        builds.push_back({host.parent_path().string(), host.string(), (host.parent_path() / "userplayer").string()});
    }
    if (builds.empty())
        builds.push_back({"this build", VX_HOSTPLAYER, VX_USERPLAYER});
    return true;
}

// A benchmark's main: each case registered once for every build named, so
// that two builds run side by side in the one run.
inline int benchmain(int argc, char **argv, const std::function<void(const build &)> &each)
{
    benchmark::Initialize(&argc, argv);
    std::vector<build> builds;
    if (!namedbuilds(argc, argv, builds)) {
        benchmark::ReportUnrecognizedArguments(argc, argv);
        return 2;
    }
    for (const build &b : builds)
        each(b);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The ship designed at the questions, alone (no joystick, no call).
inline std::string designed() { return "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n\n"; }

// The ticks of the real clock in the seconds given, rounded up.
inline long realticks(double seconds) { return long(seconds * 1193182.0 / 65536.0) + 1; }

struct taken {
    double cpu = 0;          // seconds on a core, every thread
    double kernel = 0;       // seconds of that in the kernel
    long mainwakeups = 0;    // context switches of the main thread
    long allwakeups = 0;     // and of every thread
    long peakkb = 0;         // resident peak (VmHWM)
    int threads = 0;
    bool read = false;       // false once the process has gone
};

// What the running process has taken so far.
inline taken takenby(pid_t pid)
{
    namespace fs = std::filesystem;
    taken t;
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto &task : fs::directory_iterator(proc / "task", ec)) {
        std::ifstream sched(task.path() / "schedstat");
        long long ns = 0;
        if (!(sched >> ns))
            continue;
        t.cpu += double(ns) / 1e9;
        // stat: "tid (name) state ..." with utime and stime the 14th and
        // 15th fields; the name may hold anything but ends at the last ')'.
        std::ifstream statf(task.path() / "stat");
        const std::string stat{std::istreambuf_iterator<char>(statf), std::istreambuf_iterator<char>()};
        if (const auto close = stat.rfind(')'); close != std::string::npos) {
            std::istringstream fields(stat.substr(close + 2));
            std::string field;
            for (int n = 3; n <= 15 && fields >> field; ++n)
                if (n == 15)
                    t.kernel += double(std::stoll(field)) / double(sysconf(_SC_CLK_TCK));
        }
        std::ifstream status(task.path() / "status");
        long switches = 0;
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                switches += std::stol(line.substr(line.find(':') + 1));
        t.allwakeups += switches;
        if (task.path().filename() == std::to_string(pid))
            t.mainwakeups = switches;
    }
    std::ifstream status(proc / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            t.peakkb = std::stol(line.substr(6));
        else if (line.starts_with("Threads:"))
            t.threads = std::stoi(line.substr(8));
    }
    t.read = t.cpu > 0 && t.threads > 0;
    return t;
}

// Whether the picture the program writes at a tick (--screenshot) is there
// whole: a PNG ends with its IEND chunk.
inline bool pictured(const std::filesystem::path &png)
{
    std::ifstream in(png, std::ios::binary);
    if (!in.seekg(-8, std::ios::end))
        return false;
    char tail[8];
    return in.read(tail, 8) && std::string(tail, 8) == std::string("IEND\xae\x42\x60\x82", 8);
}

// Whether the program has left, leaving its status for program::wait.
inline bool gone(const program &p)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Waits until the program has written that picture; false if it has left
// or not within the limit.
inline bool awaitpicture(const program &p, const std::filesystem::path &png, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pictured(png)) {
        if (gone(p) || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until the program has written its whole state dump (at its exit,
// before a window holds the last screen up for the player to read); false if
// it has not within the limit.
inline bool awaitdump(const program &p, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(p.dir / "state.json");
        if (in && !nlohmann::json::parse(in, nullptr, false).is_discarded())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Why a run failed: the end of what each program wrote.
inline std::string lastwords(std::initializer_list<const program *> programs)
{
    std::string why;
    for (const program *p : programs) {
        std::string out = p->output();
        if (out.size() > 300)
            out = out.substr(out.size() - 300);
        why += "\n--- " + p->dir.string() + ":\n" + out;
    }
    return why;
}

// The tick at which the program's flight began, from the state dump it
// wrote at its exit at the tick given (the loop counts the ticks it flew);
// -1 without a dump.
inline long flightbegan(const program &p, long exittick)
{
    std::ifstream in(p.dir / "state.json");
    const auto dump = nlohmann::json::parse(in, nullptr, false);
    if (dump.is_discarded() || !dump.contains("loop"))
        return -1;
    return exittick - dump["loop"]["ticks"].get<long>();
}

// Whether each program, having left at the tick given, was in flight from
// the tick given before it.
inline bool flewfrom(std::initializer_list<const program *> programs, long from, long exittick)
{
    for (const program *p : programs)
        if (const long began = flightbegan(*p, exittick); began < 0 || began > from)
            return false;
    return true;
}

// Two idle robots, host and user, in folders of their own under dir, that
// call each other over the loopback and leave at the tick given; both are
// given args beside that.
struct robotpair {
    std::unique_ptr<program> host, user;

    robotpair(const build &b, const std::filesystem::path &dir, const std::vector<std::string> &args, long leave)
    {
        const std::string address = "127.0.0.1:" + std::to_string(freeport());
        std::vector<std::string> common = args;
        common.insert(common.end(), {"--robot=idle", "--keys", "end.txt", "--dump-state", "state.json", "--seed"});
        auto hostargs = common, userargs = common;
        hostargs.insert(hostargs.end(), {"1", "--listen", address});
        userargs.insert(userargs.end(), {"2", "--dial", address});
        for (const char *side : {"host", "user"}) {
            std::filesystem::create_directories(dir / side);
            writekeys(dir / side / "end.txt", "@" + std::to_string(leave) + " Esc Esc\n");
        }
        host = std::make_unique<program>(b.host, dir / "host", hostargs);
        user = std::make_unique<program>(b.user, dir / "user", userargs);
    }
};
