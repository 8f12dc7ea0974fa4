// Both programs against a hostile peer on the line, at the real clock: the
// peer's worst for a while (VX_HOSTILE_SECONDS, a few seconds unless told;
// `make hostile` runs ten minutes), a flood of random bytes as fast as the
// line takes them, and a storm of NACKs.  Each time the program must keep
// drawing frames, stay small, leave on ESC ESC and end without a report
// from the sanitizers.  The figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "hostile/peer.h"
#include "support/programs.h"
#include "support/tempdir.h"
#include "world/universe.h"

#if defined(__SANITIZE_ADDRESS__)
#define VX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_SANITIZED 1
#endif
#endif

namespace {

using hostile::clk;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr double TICKSPERSECOND = 1193180.0 / 65536;
#ifndef VX_SANITIZED
constexpr long MEMORYLIMIT = 64 << 20;   // bytes resident; the sanitizers' own memory is not the game's
#endif

// Race 4 on the host, race 5 on the user's side; warp 5, 10 torpedoes,
// phaser 10, no joystick.
const std::string HOSTDESIGN = "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";
const std::string USERDESIGN = "Enter \"5\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";

int seconds_from_environment(const char *name, int otherwise)
{
    const char *v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : otherwise;
}

// The peak resident size of a running process, watched until it ends.
class memorywatch {
public:
    explicit memorywatch(pid_t pid)
        : thread_([this, pid] {
              while (!stop_) {
                  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
                  for (std::string line; std::getline(in, line);)
                      if (line.rfind("VmHWM:", 0) == 0)
                          peak_ = std::max(peak_.load(), std::atol(line.c_str() + 6) * 1024);
                  std::this_thread::sleep_for(milliseconds(100));
              }
          })
    {
    }
    ~memorywatch() { stop(); }
    long stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// What a run ends with.
struct outcome {
    int status = -1;
    double escdelay = 0;   // seconds from the ESC's tick to the exit (real clock)
    bool fastclock = false;
    long peak = 0;         // resident bytes at most
    long frames = 0, ticks = 0;
    int ptorps = 0;        // planet torpedoes in flight at the end
    std::string lastmail;  // the mail line that came last
    std::string output;
};

// One program, headless at the real clock, leaving with ESC ESC at esctick.
class game {
public:
    game(bool host, int esctick, const std::string &connect, const std::vector<std::string> &extra = {})
        : esctick_(esctick)
    {
        const auto dir = root_.path() / (host ? "host" : "user");
        std::filesystem::create_directories(dir);
        writekeys(dir / "keys.txt", (host ? HOSTDESIGN : USERDESIGN) + connect + "@" + std::to_string(esctick) +
                                        " Esc Esc\n");
        std::vector<std::string> args{"--headless", "--seed", "5", "--keys", (dir / "keys.txt").string(),
                                      "--dump-state", (dir / "state.json").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        fastclock_ = std::find(extra.begin(), extra.end(), "--clock=fast") != extra.end();
        start_ = clk::now();
        program_ = std::make_unique<program>(host ? VX_HOSTPLAYER : VX_USERPLAYER, dir, args);
        memory_ = std::make_unique<memorywatch>(program_->pid);
    }

    bool waitingforcall() const
    {
        const std::string out = program_->output();
        const auto rate = out.find("What Baud Rate?");
        return rate != std::string::npos && out.find('*', rate) != std::string::npos;
    }

    // When the ESC comes, by the wall clock.
    clk::time_point esc() const
    {
        return start_ + std::chrono::duration_cast<clk::duration>(std::chrono::duration<double>(esctick_ / TICKSPERSECOND));
    }

    outcome finish(seconds limit)
    {
        outcome o;
        o.status = program_->wait(limit);
        o.escdelay = std::chrono::duration<double>(clk::now() - esc()).count();
        o.fastclock = fastclock_;
        o.peak = memory_->stop();
        o.output = program_->output();
        if (o.status == 0) {
            const auto dump = program_->dump();
            o.frames = dump["loop"]["frames"];
            o.ticks = dump["loop"]["ticks"];
            o.ptorps = dump["ptorps"];
            const int front = dump["mail"]["front"];
            o.lastmail = dump["mail"]["msgs"][front];
        }
        return o;
    }

private:
    tempdir root_;
    int esctick_;
    bool fastclock_ = false;
    clk::time_point start_;
    std::unique_ptr<program> program_;
    std::unique_ptr<memorywatch> memory_;
};

// The galaxy a host would send: the shipped one.
std::vector<uint8_t> shippedgalaxy()
{
    tempdir dir;
    universereadin();
    std::vector<uint8_t> image(SYSTMBYTES);
    packsystm(image.data());
    return image;
}

// A host that listens, and the peer that has called it and joined.
struct hostandpeer {
    int port = freeport();
    game host;
    std::unique_ptr<hostile::peer> peer;
    hostandpeer(int esctick)
        : host(true, esctick, "C-d \"1\" Enter \"9600\" Enter\n", {"--listen", "127.0.0.1:" + std::to_string(port)})
    {
        // The call is made once the host waits for it (its first "*"): a call
        // during the modem's set-up can be lost in the set-up's clearing.
        const auto until = clk::now() + seconds(60);
        while (clk::now() < until && !host.waitingforcall())
            std::this_thread::sleep_for(milliseconds(50));
        const int fd = hostile::dial(port, until);
        if (fd < 0)
            return;
        peer = std::make_unique<hostile::peer>(fd, 11);
        if (!peer->joinhost(6, clk::now() + seconds(60)))
            peer.reset();
    }
};

// A user that dials the peer, which answers as a host.
struct userandpeer {
    int listener, port = 0;
    std::unique_ptr<game> user;
    std::unique_ptr<hostile::peer> peer;
    userandpeer(int esctick, const std::vector<std::string> &extra = {})
    {
        listener = hostile::listenon(port);
        user = std::make_unique<game>(false, esctick,
                                      "@5 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" + std::to_string(port) +
                                          "\" Enter\n",
                                      extra);
        const int fd = hostile::answer(listener, clk::now() + seconds(60));
        if (fd < 0)
            return;
        peer = std::make_unique<hostile::peer>(fd, 12);
        if (!peer->answeruser(shippedgalaxy().data(), 0x10, clk::now() + seconds(60)))
            peer.reset();
    }
    ~userandpeer() { ::close(listener); }
};

void report(const char *what, const outcome &o, const hostile::tally &t)
{
    long sent = 0;
    std::ostringstream kinds;
    for (int k = 0; k < hostile::KINDS; ++k) {
        sent += t.sent[k];
        if (t.phases[k])
            kinds << " " << hostile::kindnames[k] << " " << t.phases[k] << "x/" << t.sent[k] << "B";
    }
    std::printf("%s: sent %ld bytes (%s ), heard %ld, answered %d NACKs, %ld planet-torpedo launches; "
                "%ld frames in %ld ticks (%.2f a tick, %.1f a second); peak resident %.1f MB%s\n",
                what, sent, kinds.str().c_str(), t.received, t.nacksanswered, t.launches, o.frames, o.ticks,
                o.ticks ? double(o.frames) / double(o.ticks) : 0.0,
                o.ticks ? double(o.frames) / double(o.ticks) * TICKSPERSECOND : 0.0, double(o.peak) / (1 << 20),
                o.fastclock ? "" : ("; left " + std::to_string(o.escdelay) + " s after the ESC's tick").c_str());
}

// Whatever the peer did, the program left on ESC ESC with status 0 and no
// sanitizer spoke.
void expectcleanexit(const outcome &o)
{
    EXPECT_EQ(o.status, 0) << o.output;
    for (const char *report : {"runtime error", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(o.output.find(report), std::string::npos) << o.output;
#ifndef VX_SANITIZED
    EXPECT_LT(o.peak, MEMORYLIMIT);
#endif
}

// The frame went on: a frame took two ticks at most on the whole (at
// least 9 frames a second of the program's own clock).
void expectframesgoon(const outcome &o)
{
    ASSERT_GT(o.ticks, 0);
    EXPECT_GE(double(o.frames) / double(o.ticks), 0.5) << o.frames << " frames in " << o.ticks << " ticks";
}

const int HOSTILESECONDS = seconds_from_environment("VX_HOSTILE_SECONDS", 6);

// The host's call takes about twenty seconds at the real clock (rings, the
// galaxy going out, the wait for the user's download).
constexpr int HOSTSETUP = 30, USERSETUP = 5;

TEST(hostile, TheHostOutlivesTheHostilePeer)
{
    hostandpeer run(int((HOSTSETUP + HOSTILESECONDS) * TICKSPERSECOND));
    ASSERT_TRUE(run.peer) << "the peer could not join the host";
    // The attack goes on through the ESC until the host hangs up.
    run.peer->attack(run.host.esc() + seconds(60));
    const outcome o = run.host.finish(seconds(60));
    report("host against the hostile peer", o, run.peer->counts());
    expectcleanexit(o);
}

TEST(hostile, TheUserOutlivesTheHostilePeer)
{
    userandpeer run(int((USERSETUP + HOSTILESECONDS) * TICKSPERSECOND));
    ASSERT_TRUE(run.peer) << "the user did not join the peer";
    run.peer->attack(run.user->esc() + seconds(60));
    const outcome o = run.user->finish(seconds(60));
    report("user against the hostile peer", o, run.peer->counts());
    expectcleanexit(o);
}

TEST(hostile, AFloodNeitherStallsNorBloatsAndEscStillLeaves)
{
    const int floodseconds = seconds_from_environment("VX_FLOOD_SECONDS", 6);
    userandpeer run(int((USERSETUP + floodseconds) * TICKSPERSECOND));
    ASSERT_TRUE(run.peer) << "the user did not join the peer";
    run.peer->flood(run.user->esc() + seconds(60));
    const outcome o = run.user->finish(seconds(60));
    report("user under a flood", o, run.peer->counts());
    expectcleanexit(o);
    expectframesgoon(o);
    // A generous bound: the frame that reads the ESC comes within a second
    // on an idle machine; a loop held by the line would take minutes.
    EXPECT_LT(o.escdelay, 10.0);
}

// A mail header every 10.3 s whose one byte of text comes just before the
// next header: the frame never waits for the text, and ESC leaves at once.
TEST(hostile, AChainOfMailHeadersHoldsNoFrameAndEscStillLeaves)
{
    userandpeer run(int((USERSETUP + 22) * TICKSPERSECOND));   // three headers and two waits
    ASSERT_TRUE(run.peer) << "the user did not join the peer";
    run.peer->chainedmail(run.user->esc() + seconds(60), milliseconds(10300));
    const outcome o = run.user->finish(seconds(60));
    report("user under a chain of mail headers", o, run.peer->counts());
    expectcleanexit(o);
    expectframesgoon(o);
    EXPECT_LT(o.escdelay, 5.0);
}

TEST(hostile, ANackStormOf5000BytesASecondLeavesTheFrameGoing)
{
    hostandpeer run(int((HOSTSETUP + 6) * TICKSPERSECOND));
    ASSERT_TRUE(run.peer) << "the peer could not join the host";
    run.peer->nackstorm(run.host.esc() + seconds(60), 5000);
    const outcome o = run.host.finish(seconds(60));
    report("host under a NACK storm", o, run.peer->counts());
    expectcleanexit(o);
    expectframesgoon(o);
}

// In the fast clock a frame is one tick whatever it costs, so a flood that
// the real clock would take many minutes to read passes in seconds: each
// frame takes what waits for its two calls of the receive loop, 8 KB.
constexpr long FRAMEBYTES = 2 * 4096;

// The user under a flood of `megabytes` read in the fast clock: its peak
// resident size.
long floodpeak(long megabytes)
{
    const int frames = int(megabytes * (1 << 20) / FRAMEBYTES);
    userandpeer run(200 + frames + frames / 2, {"--clock=fast"});
    EXPECT_TRUE(run.peer) << "the user did not join the peer";
    if (!run.peer)
        return 0;
    run.peer->flood(clk::now() + seconds(60 + 6 * megabytes));
    const outcome o = run.user->finish(seconds(60));
    report(("user under a flood of " + std::to_string(megabytes) + " MB in the fast clock").c_str(), o,
           run.peer->counts());
    expectcleanexit(o);
    EXPECT_GE(run.peer->counts().sent[hostile::FLOOD], megabytes << 20);
    return o.peak;
}

// Memory is measured at two sizes of flood: a program that kept some of what
// it read would need more at the larger, however far under a ceiling.
TEST(hostile, ABigFloodLeavesMemoryFlat)
{
    const long megabytes = std::max(4L, long(seconds_from_environment("VX_FLOOD_MB", 4)));
    const long small = floodpeak(megabytes / 4), big = floodpeak(megabytes);
    ASSERT_GT(small, 0);
    ASSERT_GT(big, 0);
#ifndef VX_SANITIZED
    // The sanitizers hold freed blocks back, so their peaks grow with what
    // passes through; the game's own do not.
    EXPECT_LT(big - small, long(megabytes << 20) / 8)
        << "peak resident " << small / 1024 << " KB at a flood of " << megabytes / 4 << " MB, " << big / 1024
        << " KB at " << megabytes << " MB";
#endif
}

TEST(hostile, AMillionPlanetTorpedoLaunchesLeaveMemoryFlat)
{
    // Ten bytes each: ten megabytes, some 1,300 frames of reading.  On the
    // fast clock the user's frames go on whether or not the peer has sent,
    // so they are many more: a peer slowed by a loaded machine still has all
    // its launches read before the ESC.
    userandpeer run(200 + 8000, {"--clock=fast"});
    ASSERT_TRUE(run.peer) << "the user did not join the peer";
    run.peer->launches(clk::now() + seconds(600), 1000000);
    run.peer->mail(" after the launches");
    while (run.peer->open())
        run.peer->service(50);
    const outcome o = run.user->finish(seconds(60));
    report("user under a million planet-torpedo launches", o, run.peer->counts());
    expectcleanexit(o);
    EXPECT_EQ(run.peer->counts().launches, 1000000);
    EXPECT_EQ(o.lastmail, " after the launches") << "every launch was read before the ESC";
    EXPECT_LE(o.ptorps, 30 * 14) << "no more than the galaxy's planets could have in flight";
}

} // namespace
