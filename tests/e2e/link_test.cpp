// Both programs together over loopback TCP: the host answers, sends its
// galaxy and registers the user; both then fly the same two ships, and a
// mail line typed on one side reaches the other.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

// Title, race 4 (team index 3: ship id 0x30), warp 5, 10 torpedoes,
// phaser 10, no joystick.
const std::string DESIGN = "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";

// The shipped galaxy with one planet changed, so that the user's copy can
// only have come from the host.
std::string hostgalaxy()
{
    std::string g = readfile(std::filesystem::path(VX_SOURCE_DIR) / "data/universe.dat");
    const auto vulcan = g.find("Vulcan");
    const auto armies = g.find("000012  000000", vulcan);
    EXPECT_NE(armies, std::string::npos);
    g.replace(armies, 6, "000077");
    return g;
}

std::vector<std::string> common(const std::filesystem::path &dir, const char *seed)
{
    return {"--headless", "--clock=10", "--seed", seed, "--keys", (dir / "keys.txt").string(),
            "--dump-state", (dir / "state.json").string()};
}

// The two sides' folders, the host's with its changed galaxy.
struct twosides {
    tempdir root;
    const std::filesystem::path host = root.path() / "host", user = root.path() / "user";
    twosides()
    {
        std::filesystem::create_directories(host);
        std::filesystem::create_directories(user);
        writefile(host / "universe.dat", hostgalaxy());
    }
};

// How a call between the two ended: each side's dump and what it printed.
struct ended {
    bool ok = false;   // both left with status 0
    nlohmann::json host, user;
    std::string hostout, userout;
};

// The host listening on port and, once its modem answers, the user, each
// with the key script in its folder, until both have left.  Different
// seeds put the two ships in different places.
ended call(const twosides &sides, int port)
{
    ended e;
    auto hostargs = common(sides.host, "7");
    hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    program host(VX_HOSTPLAYER, sides.host, hostargs);
    if (!awaitlistening(port, std::chrono::seconds(60))) {
        ADD_FAILURE() << "the host never listened: " << host.output();
        return e;
    }
    program user(VX_USERPLAYER, sides.user, common(sides.user, "8"));
    const int userstatus = user.wait(std::chrono::seconds(60)), hoststatus = host.wait(std::chrono::seconds(60));
    e.hostout = host.output();
    e.userout = user.output();
    EXPECT_EQ(userstatus, 0) << e.userout;
    EXPECT_EQ(hoststatus, 0) << e.hostout;
    e.ok = userstatus == 0 && hoststatus == 0;
    if (e.ok) {
        e.host = host.dump();
        e.user = user.dump();
    }
    return e;
}

TEST(link, HostAndUserShareTheGalaxyTheShipsAndMail)
{
    const twosides sides;
    const int port = freeport();

    // At ten times real time a second is 182 ticks.  The host connects at
    // once; the user starts once the host's modem is listening; the transfer
    // and the host's ten-second wait are over by about tick 500; both leave
    // before the first minute's planetary step.
    writekeys(sides.host / "keys.txt", DESIGN + "C-d \"1\" Enter \"9600\" Enter\n@1000 Esc Esc\n");
    writekeys(sides.user / "keys.txt", DESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                           std::to_string(port) + "\" Enter\n@620 M Space h e l l o Enter\n"
                                           "@1000 Esc Esc\n");
    const ended e = call(sides, port);
    ASSERT_TRUE(e.ok);

    EXPECT_NE(e.hostout.find("Connected, sending the universe."), std::string::npos);
    EXPECT_NE(e.hostout.find("Sent packet 488 bytes remaining 0"), std::string::npos);
    EXPECT_NE(e.userout.find("Dialing 127.0.0.1:" + std::to_string(port)), std::string::npos);
    EXPECT_NE(e.userout.find("Downloading the Universe!"), std::string::npos);

    const nlohmann::json &h = e.host, &u = e.user;
    EXPECT_EQ(h["connected"], 1);
    EXPECT_EQ(u["connected"], 1);
    EXPECT_EQ(u["downloaded"], 1);
    EXPECT_EQ(h["playercnt"], 2);
    EXPECT_EQ(u["playercnt"], 2);

    // The user's galaxy is the host's, changed planet and all.
    EXPECT_EQ(h["systems"][0]["planets"][0]["armies"], 77);
    EXPECT_EQ(u["systems"], h["systems"]);

    // The same two ships under the same ids: the user, of the host's team,
    // took the next serial after the host's id.
    ASSERT_EQ(h["ships"].size(), 2u);
    ASSERT_EQ(u["ships"].size(), 2u);
    EXPECT_EQ(h["ships"][0]["id"], 0x30);
    EXPECT_EQ(h["ships"][1]["id"], 0x31);
    EXPECT_EQ(u["ships"][0]["id"], 0x31);
    EXPECT_EQ(u["ships"][1]["id"], 0x30);

    // Each side sees the other's ship where the other put it (both at rest).
    EXPECT_NE(h["ships"][0]["x"], u["ships"][0]["x"]);
    for (const char *field : {"x", "y", "head", "vel", "sstat", "hstat"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(h["ships"][1][field], u["ships"][0][field]);
        EXPECT_EQ(u["ships"][1][field], h["ships"][0][field]);
    }

    // The user's mail line waits in the host's ring and has been shown.
    const auto &mail = h["mail"];
    ASSERT_EQ(mail["front"], 1);
    EXPECT_EQ(mail["rear"], 1);
    EXPECT_EQ(mail["msgs"][1], " hello");
    EXPECT_EQ(u["mail"]["front"], 0);
}

// A torpedo fired before Ctrl-D takes number 0 while no port is open, so the
// galaxy starts at 1: the user drops it and asks for 0, and the host, which
// reads the line while it sends, replays from there while the ring still
// holds the chunks.  The torpedo itself arrives with the replay.
TEST(link, TheGalaxyArrivesWhenTheHostFiredBeforeTheCall)
{
    const twosides sides;
    const int port = freeport();
    writekeys(sides.host / "keys.txt", DESIGN + "@10 KP* @20 C-d \"1\" Enter \"9600\" Enter\n@1000 Esc Esc\n");
    writekeys(sides.user / "keys.txt", DESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                           std::to_string(port) + "\" Enter\n@1000 Esc Esc\n");
    const ended e = call(sides, port);
    ASSERT_TRUE(e.ok);
    EXPECT_NE(e.hostout.find("Sent packet 488 bytes remaining 0"), std::string::npos);

    const nlohmann::json &h = e.host, &u = e.user;
    ASSERT_EQ(u["downloaded"], 1) << e.userout;
    EXPECT_EQ(h["playercnt"], 2);
    EXPECT_EQ(u["playercnt"], 2);
    EXPECT_EQ(h["systems"][0]["planets"][0]["armies"], 77);
    EXPECT_EQ(u["systems"], h["systems"]);
    ASSERT_EQ(u["ships"].size(), 2u);
    EXPECT_EQ(u["ships"][0]["id"], 0x31);
    EXPECT_EQ(u["ships"][1]["id"], 0x30);
}

// The friend's call made the very moment the host's modem starts to listen,
// in the middle of its set-up: the line reaches the host as soon as a
// connection can be made, then waits for the user's call and joins the two.
class earlyline {
public:
    explicit earlyline(int hostport)
    {
        listener_ = listenonloopback(port_);
        thread_ = std::thread([this, hostport] { run(hostport); });
    }
    ~earlyline()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    bool reachedhost() const { return reached_; }

private:
    void run(int hostport)
    {
        const int host = callloopback(hostport, stop_);
        if (host < 0)
            return;
        reached_ = true;
        pollfd lp{listener_, POLLIN, 0};
        while (!stop_ && poll(&lp, 1, 50) == 0) {
        }
        const int user = stop_ ? -1 : accept(listener_, nullptr, nullptr);
        const int from[2] = {host, user}, to[2] = {user, host};
        bool open[2] = {user >= 0, user >= 0};
        while (!stop_ && (open[0] || open[1])) {
            pollfd p[2] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            for (int d = 0; d < 2; ++d) {
                if (!open[d] || !(p[d].revents & (POLLIN | POLLHUP)))
                    continue;
                char buf[4096];
                const ssize_t n = read(from[d], buf, sizeof buf);
                if (n <= 0) {
                    open[d] = false;
                    shutdown(to[d], SHUT_WR);
                } else if (send(to[d], buf, size_t(n), MSG_NOSIGNAL) != n) {
                    // The side that left first (the user, at its ESC) must
                    // not end the test with SIGPIPE.
                    open[d] = false;
                }
            }
        }
        close(host);
        if (user >= 0)
            close(user);
    }

    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false}, reached_{false};
    std::thread thread_;
};

class earlycall : public testing::TestWithParam<const char *> {};

// A call that comes while the host still sets up its modem is answered once
// the set-up is over, and the whole galaxy goes across, at the real clock
// and at ten times it.
TEST_P(earlycall, ACallTheMomentTheHostListensGetsTheWholeGalaxy)
{
    const twosides sides;
    const int hostport = freeport();
    const auto &hostdir = sides.host, &userdir = sides.user;
    earlyline line(hostport);

    // From Ctrl-D: about 3.5 s of set-up to S0=1, the answer 4 s after the
    // call, 2.5 s of galaxy at 19200 bits per second, then the host's
    // 10-second wait; both leave after it (tick 420 is 23 s).  An ESC while
    // the galaxy still comes gives it up, and a key script cannot wait for
    // the galaxy itself: at ten times the clock every sleep the host's 489
    // packets take on a loaded machine lasts ten times as long in machine
    // time, and the galaxy can take past tick 420 (2.3 s of real time), so
    // there the user leaves at tick 1100 (6 s).
    const bool scaled = std::string(GetParam()) != "real";
    writekeys(hostdir / "keys.txt", DESIGN + "C-d \"1\" Enter \"19200\" Enter\n@430 Esc Esc\n");
    writekeys(userdir / "keys.txt", DESIGN + "C-d \"1\" Enter \"19200\" Enter \"127.0.0.1:" +
                                        std::to_string(line.port()) + "\" Enter\n@" + (scaled ? "1100" : "420") +
                                        " Esc Esc\n");
    const std::string clock = std::string("--clock=") + GetParam();
    auto hostargs = common(hostdir, "7"), userargs = common(userdir, "8");
    hostargs[1] = userargs[1] = clock;
    hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(hostport)});
    program host(VX_HOSTPLAYER, hostdir, hostargs);
    program user(VX_USERPLAYER, userdir, userargs);

    ASSERT_EQ(user.wait(std::chrono::seconds(90)), 0) << user.output();
    ASSERT_EQ(host.wait(std::chrono::seconds(90)), 0) << host.output();
    EXPECT_TRUE(line.reachedhost());
    EXPECT_NE(host.output().find("Connected!"), std::string::npos) << host.output();
    EXPECT_NE(host.output().find("Sent packet 488 bytes remaining 0"), std::string::npos) << host.output();
    const nlohmann::json h = host.dump(), u = user.dump();
    ASSERT_EQ(u["downloaded"], 1) << user.output();
    EXPECT_EQ(u["systems"][0]["planets"][0]["armies"], 77);
    EXPECT_EQ(u["systems"], h["systems"]);
}

INSTANTIATE_TEST_SUITE_P(clocks, earlycall, testing::Values("real", "10"),
                         [](const testing::TestParamInfo<const char *> &p) {
                             return std::string(p.param) == "real" ? std::string("realclock") : std::string("tentimes");
                         });

// A friend who dials before the host listens: the user hears "Busy." once,
// its modem dials again by itself, and once the host, started after that
// and listening some twenty seconds of its own time later, answers, the
// galaxy goes across with no key pressed on the user's side.  Both run on
// the fast clock; the dials again come in real time.
TEST(link, ABusyNumberIsDialledAgainUntilTheHostAnswers)
{
    const twosides sides;
    const int port = freeport();
    writekeys(sides.user / "keys.txt",
              DESIGN + "C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" + std::to_string(port) + "\" Enter\n");
    writekeys(sides.host / "keys.txt", DESIGN + "@364 C-d \"1\" Enter \"9600\" Enter\n");
    auto hostargs = common(sides.host, "7"), userargs = common(sides.user, "8");
    hostargs[1] = userargs[1] = "--clock=fast";
    hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});

    // The host waiting for a call on the fast clock prints a great many "*":
    // what it printed last is enough to tell.
    auto last = [](const std::string &out) { return out.substr(out.size() < 2000 ? 0 : out.size() - 2000); };
    program user(VX_USERPLAYER, sides.user, userargs);
    ASSERT_TRUE(user.awaitoutput("Busy.", std::chrono::seconds(60))) << user.output();
    program host(VX_HOSTPLAYER, sides.host, hostargs);
    EXPECT_TRUE(host.awaitoutput("Sent packet 488 bytes remaining 0", std::chrono::seconds(90)))
        << last(host.output());
    ASSERT_TRUE(user.awaitoutput("Downloading the Universe!", std::chrono::seconds(60))) << last(user.output());
    const std::string out = user.output();
    const auto busy = out.find("Busy.");
    EXPECT_EQ(out.find("Busy.", busy + 1), std::string::npos) << "one failure told: " << out;
    EXPECT_NE(out.find("Connected!", busy), std::string::npos) << out;
    EXPECT_EQ(out.find("Error?!"), std::string::npos) << out;
}

TEST(link, PortZeroCannotBeOpened)
{
    tempdir root;
    writekeys(root.path() / "keys.txt", DESIGN + "C-d \"0\" Enter \"2400\" Enter\n");
    program host(VX_HOSTPLAYER, root.path(), common(root.path(), "1"));
    ASSERT_EQ(host.wait(std::chrono::seconds(60)), 1) << host.output();
    EXPECT_NE(host.output().find("Open Failure"), std::string::npos);
}

// ESC gives up a call that cannot be made, and the game goes on alone: the
// ship flies, and Ctrl-D may try again.
TEST(link, EscGivesUpADialThatFindsTheLineBusy)
{
    tempdir root;
    const int port = freeport();   // nothing answers there
    const std::string dial = "C-d \"1\" Enter \"2400\" Enter \"127.0.0.1:" + std::to_string(port) + "\" Enter\n";
    writekeys(root.path() / "keys.txt", DESIGN + dial + "@400 Esc\n@500 " + dial + "@800 Esc\n@900 Up Up\n@1000 Esc Esc\n");
    program user(VX_USERPLAYER, root.path(), common(root.path(), "1"));
    ASSERT_EQ(user.wait(std::chrono::seconds(60)), 0) << user.output();
    const std::string out = user.output();
    const auto busy = out.find("Busy.");
    EXPECT_NE(busy, std::string::npos) << out;
    EXPECT_NE(out.find("Dialing", busy), std::string::npos) << "a second Ctrl-D dials again";
    EXPECT_EQ(out.find("Quitting."), std::string::npos) << out;
    const auto state = user.dump();
    EXPECT_EQ(state["connected"], 0);
    EXPECT_EQ(state["downloaded"], 0);
    EXPECT_EQ(state["playercnt"], 1);
    EXPECT_EQ(state["ships"][0]["vel"], 2) << "the game goes on after the calls";
}

// The host in dir, listening where nothing calls, with keys typed after it
// has set out to wait for a call.
std::unique_ptr<program> waitingforacall(const std::filesystem::path &dir, const std::string &keys)
{
    auto args = common(dir, "1");
    args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(freeport())});
    writekeys(dir / "keys.txt", DESIGN + "C-d \"1\" Enter \"2400\" Enter\n" + keys);
    return std::make_unique<program>(VX_HOSTPLAYER, dir, args);
}

TEST(link, EscGivesUpTheHostsWaitForACall)
{
    tempdir root;
    const auto host = waitingforacall(root.path(), "@300 Esc\n@400 Up\n@500 Esc Esc\n");
    ASSERT_EQ(host->wait(std::chrono::seconds(60)), 0) << host->output();
    EXPECT_NE(host->output().find("*"), std::string::npos) << host->output();
    EXPECT_EQ(host->output().find("Quitting."), std::string::npos) << host->output();
    const auto state = host->dump();
    EXPECT_EQ(state["connected"], 0);
    EXPECT_EQ(state["ships"][0]["vel"], 1);
}

// A player in a hurry types ESC ESC to leave right after the ESC that gave up
// the wait, before the dialogue looked at the keys: the game ends.
TEST(link, EscEscTypedWithTheEscThatGivesUpTheWaitEndsTheGame)
{
    tempdir root;
    const auto host = waitingforacall(root.path(), "@300 Esc Esc Esc\n");
    ASSERT_EQ(host->wait(std::chrono::seconds(60)), 0) << host->output();
    EXPECT_NE(host->output().find("Press ESCAPE again to exit"), std::string::npos) << host->output();
}

} // namespace
