// robotmatch: two robot captains fight over a loopback line, headless and at
// a fast clock; then the score from both state dumps, and whether the two
// machines' copies of the galaxy and the ring agree.
//
//   robotmatch [--minutes N] [--clock N] [--levels H,U] [--seed N]
//              (a level is 1, 2 or 3, beginner, idle: a ship that sits there,
//              or auto: a skill that follows the score)
//              [--host-ship R,W,T,P] [--user-ship R,W,T,P] [--dir DIR]
//
// hostplayer and userplayer are taken from robotmatch's own folder.  Each
// plays in DIR/host or DIR/user, writing out.txt, keys.txt (its keystrokes)
// and state.json.  Exit status: 0 when both played to the end and the copies
// agree, 1 when they do not, 2 for a usage error, 3 when a program failed.
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "tools/launch.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const char *const races[9] = {"Nonaligned", "Terran", "Orion", "Alphan", "Deltan",
                              "Omegan", "Thetan", "Centaurian", "Saurian"};

[[noreturn]] void usage(const std::string &what)
{
    std::fprintf(stderr, "robotmatch: %s\n", what.c_str());
    std::exit(2);
}

struct side {
    std::string name;
    fs::path dir;
    pid_t pid = -1;
    int status = -1;
    long rsstenth = 0, rsshalf = 0, rsslast = 0, rsspeak = 0;   // kB resident, sampled while it plays
};

void start(side &s, const fs::path &exe, const std::vector<std::string> &args) { s.pid = launch(exe, s.dir, args); }

long residentkb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// A loopback port that nothing listens on now.
int freeport()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        usage("no loopback port to listen on");
    close(s);
    return ntohs(a.sin_port);
}

json readdump(const side &s)
{
    std::ifstream in(s.dir / "state.json");
    if (!in)
        return json();
    return json::parse(in, nullptr, false);
}

int count(const side &s, const std::string &text, const char *file = "out.txt")
{
    std::ifstream in(s.dir / file);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.find(text) != std::string::npos;
    return n;
}

// The automatic level's last setting, as it told it.
std::string lastskill(const side &s)
{
    std::ifstream in(s.dir / "out.txt");
    std::string line, last = "?";
    while (std::getline(in, line))
        if (const size_t at = line.find("robot: skill "); at != std::string::npos)
            last = line.substr(at + 13);
    return last;
}

std::string racename(int id)
{
    const int race = ((id >> 4) & 15) + 1;
    return races[race <= 8 ? race : 0];
}

} // namespace

int main(int argc, char **argv)
{
    int minutes = 15;
    std::string levels[2] = {"2", "2"};
    double clock = 20;
    unsigned seed = unsigned(std::time(nullptr));
    std::string ships[2];
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(a + " wants a value");
            return argv[++i];
        };
        if (a == "--minutes") {
            minutes = std::atoi(value().c_str());
            if (minutes < 1)
                usage("--minutes wants a whole number of game minutes");
        } else if (a == "--clock") {
            clock = std::atof(value().c_str());
            if (!(clock > 0))
                usage("--clock wants a positive number");
        } else if (a == "--levels") {
            const std::string v = value();
            const size_t comma = v.find(',');
            auto level = [](const std::string &l) {
                return l == "1" || l == "2" || l == "3" || l == "beginner" || l == "idle" || l == "auto";
            };
            if (comma == std::string::npos || !level(v.substr(0, comma)) || !level(v.substr(comma + 1)))
                usage("--levels wants H,U, each 1, 2, 3, beginner, idle or auto");
            levels[0] = v.substr(0, comma);
            levels[1] = v.substr(comma + 1);
        } else if (a == "--seed") {
            seed = unsigned(std::strtoul(value().c_str(), nullptr, 10));
        } else if (a == "--host-ship") {
            ships[0] = value();
        } else if (a == "--user-ship") {
            ships[1] = value();
        } else if (a == "--dir") {
            dir = value();
        } else {
            usage("unknown option '" + a + "'");
        }
    }
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    if (dir.empty()) {
        char templ[] = "/tmp/robotmatch-XXXXXX";
        if (!mkdtemp(templ))
            usage("no folder for the match");
        dir = templ;
    }
    dir = fs::absolute(dir);

    side host{"host", dir / "host"}, user{"user", dir / "user"};
    const int port = freeport();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // Both leave half a minute past the last whole minute, between two of
    // the planets' minute steps.
    const long end = long(minutes) * 1092 + 546;
    for (side *s : {&host, &user}) {
        fs::create_directories(s->dir);
        std::ofstream(s->dir / "end.txt") << "@" << end << " Esc Esc\n";
    }
    auto common = [&](int which) {
        const std::string clockarg = "--clock=" + std::to_string(clock);
        std::vector<std::string> args = {"--headless", clockarg, "--robot=" + levels[which],
                                         "--seed", std::to_string(seed + unsigned(which)), "--keys", "end.txt",
                                         "--robot-keys", "keys.txt", "--dump-state", "state.json"};
        if (!ships[which].empty())
            args.insert(args.end(), {"--robot-ship", ships[which]});
        return args;
    };
    std::vector<std::string> hostargs = common(0), userargs = common(1);
    hostargs.insert(hostargs.end(), {"--listen", address});
    userargs.insert(userargs.end(), {"--dial", address});
    std::printf("match: %d game minutes at x%g, host level %s, user level %s, in %s\n", minutes, clock,
                levels[0].c_str(), levels[1].c_str(), dir.c_str());
    std::fflush(stdout);
    start(host, here / "hostplayer", hostargs);
    start(user, here / "userplayer", userargs);

    // Until both have left: the game time plus a generous margin for the
    // call and a loaded machine.
    const auto began = std::chrono::steady_clock::now();
    const double expected = double(end) / 18.2 / clock;   // seconds of wall time the match should take
    const auto limit = began + std::chrono::seconds(long(expected * 4) + 120);
    while ((host.pid > 0 || user.pid > 0) && std::chrono::steady_clock::now() < limit) {
        for (side *s : {&host, &user}) {
            if (s->pid <= 0)
                continue;
            if (const int status = exited(s->pid); status >= 0) {
                s->status = status;
                s->pid = -1;
                continue;
            }
            if (const long kb = residentkb(s->pid)) {
                const double part = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / expected;
                if (part < 0.1 || !s->rsstenth)
                    s->rsstenth = kb;
                if (part < 0.5 || !s->rsshalf)
                    s->rsshalf = kb;
                s->rsslast = kb;
                s->rsspeak = std::max(s->rsspeak, kb);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool failed = false;
    for (side *s : {&host, &user}) {
        if (s->pid > 0) {
            kill(s->pid, SIGKILL);
            waitpid(s->pid, nullptr, 0);
            std::printf("%s: still playing at the time limit\n", s->name.c_str());
            failed = true;
        } else if (s->status != 0) {
            std::printf("%s: ended with status %d (see %s)\n", s->name.c_str(), s->status,
                        (s->dir / "out.txt").c_str());
            failed = true;
        }
    }
    const json h = readdump(host), u = readdump(user);
    if (failed || h.is_discarded() || u.is_discarded() || h.is_null() || u.is_null()) {
        std::printf("no score: the match did not end as it should\n");
        return 3;
    }
    if (h["connected"] != 1 || u["connected"] != 1 || h["ships"].size() != 2 || u["ships"].size() != 2) {
        std::printf("no score: the two never connected\n");
        return 3;
    }

    for (const auto &[s, d] : {std::pair{&host, &h}, std::pair{&user, &u}}) {
        const json &me = (*d)["ships"][0];
        std::printf("%s: %-10s wins %d, losses %d, hits taken %d, planets taken %d\n", s->name.c_str(),
                    racename(me["id"]).c_str(), int(me["wins"]), int(me["losses"]), count(*s, "robot: hit"),
                    count(*s, "robot: took"));
        // What the robot did, as it told it on its standard error.
        std::printf("%s: jumps %d, cloak episodes %d, orbits %d, beams %d, retreats %d, mail %d, deaths:",
                    s->name.c_str(), count(*s, "robot: jump"), count(*s, "robot: cloak"), count(*s, "robot: orbit"),
                    count(*s, "robot: beam"), count(*s, "robot: retreat"), count(*s, " 0x324D", "keys.txt"));
        int told = 0;
        for (const char *cause : {"torpedo", "phaser", "star", "planet", "heat", "unseen"}) {
            const int n = count(*s, std::string("robot: destroyed (") + cause + ")");
            if (n)
                std::printf(" %s %d", cause, n);
            told += n;
        }
        std::printf(told ? "\n" : " none\n");
        if (const int n = count(*s, "robot: skill"))
            std::printf("%s: skill stepped %d times, last %s\n", s->name.c_str(), n, lastskill(*s).c_str());
    }
    std::map<int, int> held;
    for (const auto &sys : h["systems"])
        for (const auto &pl : sys["planets"])
            if (pl["class"] != 0)
                ++held[pl["armytype"]];
    // Ahead: more wins than losses, and on a tie more planets held.
    const int hostrace = ((int(h["ships"][0]["id"]) >> 4) & 15) + 1, userrace = ((int(u["ships"][0]["id"]) >> 4) & 15) + 1;
    const int margin = int(h["ships"][0]["wins"]) - int(h["ships"][0]["losses"]);
    const int planets = held[hostrace] - held[userrace];
    std::printf("ahead: %s\n", margin > 0 || (margin == 0 && planets > 0) ? "host"
                               : margin < 0 || (margin == 0 && planets < 0) ? "user" : "neither");
    std::printf("planets held:");
    for (const auto &[race, n] : held)
        std::printf(" %s %d", race >= 0 && race <= 8 ? races[race] : "?", n);
    std::printf("\n");

    // What both machines must hold alike: every body's place and owner, the
    // ring, and the score as each side counts it.
    int places = 0, owners = 0, armies = 0;
    for (size_t s = 0; s < h["systems"].size(); ++s) {
        const json &hs = h["systems"][s], &us = u["systems"][s];
        for (const char *f : {"x", "y", "angle"})
            places += hs["star"][f] != us["star"][f];
        for (size_t p = 0; p < 3; ++p) {
            const json &hp = hs["planets"][p], &up = us["planets"][p];
            for (const char *f : {"x", "y", "angle"})
                places += hp[f] != up[f];
            owners += hp["armytype"] != up["armytype"];
            armies += hp["armies"] != up["armies"];
        }
    }
    const bool ring = h["ships"][0]["id"] == u["ships"][1]["id"] && h["ships"][1]["id"] == u["ships"][0]["id"];
    // Each machine counts its own ship's losses, and a win when the other
    // ship's status says it was destroyed.  Both leave at the same tick, and
    // a machine busy with its own death then has not run the other's last
    // packets: its wins may fall short of the other's losses by no more than
    // the packets it left unrun (each destruction is told in one).
    auto unrun = [](const json &from, const json &to) {
        return (int(from["link"]["out_sequence"]) - int(to["link"]["in_sequence"]) + 256) % 256;
    };
    auto counted = [&](const json &loser, const json &winner) {
        const int untold = int(loser["ships"][0]["losses"]) - int(winner["ships"][0]["wins"]);
        return untold >= 0 && untold <= unrun(loser, winner);
    };
    const bool score = counted(h, u) && counted(u, h);
    const bool exact = h["ships"][0]["losses"] == u["ships"][0]["wins"] && u["ships"][0]["losses"] == h["ships"][0]["wins"];
    const bool agree = places == 0 && owners == 0 && ring && score;
    std::printf("copies agree: %s (places %s, owners %s, ring %s, score %s)\n", agree ? "yes" : "NO",
                places ? "differ" : "same", owners ? "differ" : "same", ring ? "same" : "differs",
                !score ? "differs" : exact ? "same" : "same as far as told");
    for (const auto &[name, other, from, to] : {std::tuple{"host", "user", &u, &h}, std::tuple{"user", "host", &h, &u}})
        if (const int n = unrun(*from, *to))
            std::printf("the %s left with %d of the %s's packets unrun%s\n", name, n, other,
                        exact ? "" : " (a destruction told there is not in its wins)");
    if (armies)
        std::printf("armies differ on %d planets: each machine draws the planets' growth by its own chance\n", armies);
    for (const side *s : {&host, &user})
        std::printf("memory (kB resident) %s: %ld at a tenth of the match, %ld at half, %ld at the end, %ld at most\n",
                    s->name.c_str(), s->rsstenth, s->rsshalf, s->rsslast, s->rsspeak);
    return agree ? 0 : 1;
}
