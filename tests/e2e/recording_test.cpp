// Recording and replaying runs: a replay with the recording as its only
// input does what the run did (the same screens, the same bytes to the line,
// the same state at the end) at whatever clock it replays; a recording that
// cannot be replayed says why and runs nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "platform/recorder/recording.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Terran host and Omegan user, both warp 5 with one big torpedo.
const std::string HOSTDESIGN = "Enter \"1\" Enter \"5\" Enter \"1\" Enter \"10\" Enter n\n";
const std::string USERDESIGN = "Enter \"5\" Enter \"5\" Enter \"1\" Enter \"10\" Enter n\n";
constexpr int CONNECTED = 700;   // ticks: the connection is made by then

std::string readfile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writefile(const fs::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string at(int tick, const std::string &keys) { return "@" + std::to_string(tick) + " " + keys + "\n"; }

// The screenshot ticks of a run: one on the text screen, two in the game.
std::vector<std::string> shots(const std::vector<int> &ticks, const std::string &prefix)
{
    std::vector<std::string> args;
    for (const int t : ticks)
        args.insert(args.end(), {"--screenshot", std::to_string(t) + ":" + prefix + std::to_string(t) + ".png"});
    return args;
}

// Both programs connect and play the user's moves, each recording its run.
struct match {
    fs::path hostdir, userdir;
    nlohmann::json host, user;

    match(const fs::path &root, const std::string &usermoves, int userleaves, int hostleaves,
          const std::vector<int> &shotticks = {})
        : hostdir(root / "host"), userdir(root / "user")
    {
        const int port = freeport();
        fs::create_directories(root);
        writekeys(root / "host.keys", HOSTDESIGN + "C-d \"1\" Enter \"9600\" Enter\n@" + std::to_string(hostleaves) +
                                          " Esc Esc\n");
        writekeys(root / "user.keys", USERDESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                          std::to_string(port) + "\" Enter\n" + usermoves + "\n@" +
                                          std::to_string(userleaves) + " Esc Esc\n");
        auto args = [&](const char *who, const char *seed) {
            auto a = std::vector<std::string>{"--headless", "--clock=10", "--seed", seed, "--keys",
                                              (root / (std::string(who) + ".keys")).string(), "--dump-state",
                                              "state.json", "--record", "run.vxr"};
            const auto s = shots(shotticks, "run");
            a.insert(a.end(), s.begin(), s.end());
            return a;
        };
        auto hostargs = args("host", "3");
        hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
        program h(VX_HOSTPLAYER, hostdir, hostargs);
        program u(VX_USERPLAYER, userdir, args("user", "4"));
        EXPECT_EQ(u.wait(std::chrono::seconds(120)), 0) << u.output();
        EXPECT_EQ(h.wait(std::chrono::seconds(120)), 0) << h.output();
        host = h.dump();
        user = u.dump();
    }
};

// A replay of dir/run.vxr in dir/NAME, with the same screenshots; its
// status, and what it printed.
struct replay {
    int status = -1;
    fs::path dir;
    std::string out;
};

std::vector<std::string> replayargs(const fs::path &run, const std::string &clock, const std::vector<int> &shotticks)
{
    auto a = std::vector<std::string>{"--headless", "--clock=" + clock, "--replay", (run / "run.vxr").string(),
                                      "--dump-state", "state.json"};
    const auto s = shots(shotticks, "replay");
    a.insert(a.end(), s.begin(), s.end());
    return a;
}

// The replay in folder name beside the run must have ended as the run did
// and shown the same things.
void expectsame(const fs::path &run, const program &p, int status, const std::vector<int> &shotticks)
{
    SCOPED_TRACE(p.dir.string());
    ASSERT_EQ(status, 0) << p.output();
    EXPECT_EQ(readfile(p.dir / "state.json"), readfile(run / "state.json"));
    for (const int t : shotticks) {
        SCOPED_TRACE(t);
        const std::string shown = readfile(run / ("run" + std::to_string(t) + ".png"));
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(readfile(p.dir / ("replay" + std::to_string(t) + ".png")), shown);
    }
}

// What the line carried one way: every byte given to port 0 (sent) or
// arrived from it, as the recording holds them.
std::string linebytes(const fs::path &file, pc::recordkind kind)
{
    pc::recordfile r;
    std::string error;
    EXPECT_TRUE(pc::readrecording(readfile(file), r, error)) << error;
    std::string bytes;
    for (const auto &e : r.events)
        if (e.kind == kind)
            bytes += e.bytes;
    return bytes;
}

TEST(recording, AMatchWithADeathAndMailReplaysTheSameOnBothSides)
{
    tempdir root;
    // Where the two ships stand once connected: the seeds fix it.
    const match scout(root.path() / "scout", "", CONNECTED + 60, CONNECTED + 100);
    ASSERT_EQ(scout.host["ships"].size(), 2u);
    const int hx = scout.host["ships"][0]["x"], hy = scout.host["ships"][0]["y"];
    const int ux = scout.user["ships"][0]["x"], uy = scout.user["ships"][0]["y"];

    // The user mails the host, flies to 350 du below it and fires along its
    // heading until the host's ship gives way (as in the combat test).
    const int left = uint16_t(ux - hx), up = uint16_t(uy - hy - 350);
    ASSERT_LT(left + up, 30000);
    const int turn = CONNECTED + left / 10, stop = turn + up / 10;
    const std::string moves = at(CONNECTED, "\"M hello\" Enter \"!h 180\" Enter \"!w 5\" Enter") +
                              at(turn, "\"!h 90\" Enter") + at(stop, "\"!w 0\" Enter") + at(stop + 40, "Enter D") +
                              at(stop + 80, "Enter D") + at(stop + 120, "Enter D");
    const std::vector<int> ticks = {300, CONNECTED + 250, stop + 200};
    const match fight(root.path() / "fight", moves, stop + 400, stop + 500, ticks);
    ASSERT_EQ(fight.host["ships"][0]["losses"], 1) << "the fight has its death";
    ASSERT_EQ(fight.host["mail"]["msgs"][1], " hello");

    // What the host gave the line after the call reached the user whole.
    const std::string sent = linebytes(fight.hostdir / "run.vxr", pc::recordkind::sent);
    const std::string arrived = linebytes(fight.userdir / "run.vxr", pc::recordkind::arrived);
    const auto galaxy = sent.find('\x0f');
    ASSERT_NE(galaxy, std::string::npos);
    EXPECT_NE(arrived.find(sent.substr(galaxy, 4000)), std::string::npos);

    std::vector<std::string> clocks = {"fast", "10"};
    if (std::getenv("VX_REPLAY_REAL"))
        clocks.push_back("real");   // as long as the match itself: make test-replay-real
    for (const auto &clock : clocks) {
        SCOPED_TRACE(clock);
        program h(VX_HOSTPLAYER, root.path() / ("host-" + clock), replayargs(fight.hostdir, clock, ticks));
        program u(VX_USERPLAYER, root.path() / ("user-" + clock), replayargs(fight.userdir, clock, ticks));
        const auto limit = std::chrono::seconds(clock == "real" ? 600 : 120);
        const int hs = h.wait(limit), us = u.wait(limit);
        expectsame(fight.hostdir, h, hs, ticks);
        expectsame(fight.userdir, u, us, ticks);
    }
}

// A short run alone at the real clock, replayed at each clock.  Its captain
// answers yes to the joystick: with none on the machine the game fires the
// game port once, finds no stick and goes on without one, and the recording
// holds that reading.
TEST(recording, ARunReplaysTheSameAtEveryClock)
{
    tempdir root;
    const std::vector<int> ticks = {5, 30, 55};
    const std::string design = "Enter \"1\" Enter \"5\" Enter \"1\" Enter \"10\" Enter y\n";
    writekeys(root.path() / "keys", design + "@10 \"!w 5\" Enter @20 KP* @28 \"!h 45\" Enter @40 C @60 Esc Esc\n");
    auto args = std::vector<std::string>{"--headless", "--seed", "9", "--keys", (root.path() / "keys").string(),
                                         "--dump-state", "state.json", "--record", "run.vxr"};
    const auto s = shots(ticks, "run");
    args.insert(args.end(), s.begin(), s.end());
    const fs::path run = root.path() / "run";
    {
        program p(VX_HOSTPLAYER, run, args);
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output();
    }
    pc::recordfile r;
    std::string error;
    ASSERT_TRUE(pc::readrecording(readfile(run / "run.vxr"), r, error)) << error;
    EXPECT_EQ(std::count_if(r.events.begin(), r.events.end(),
                            [](const pc::recordevent &e) { return e.kind == pc::recordkind::stick; }),
              1);
    for (const std::string clock : {"real", "10", "fast"}) {
        SCOPED_TRACE(clock);
        program p(VX_HOSTPLAYER, root.path() / clock, replayargs(run, clock, ticks));
        expectsame(run, p, p.wait(std::chrono::seconds(60)), ticks);
        EXPECT_EQ(p.output(), readfile(run / "out.txt")) << "the same text screens";
    }
}

// Two robot captains play over the line, each run recorded.  A robot is a
// program resident in its machine, not an input to it: each replay runs its
// robot again on the recorded seed and what came in, so the robot types the
// same keys at the same ticks, the line is given the same bytes (each checked
// against the recording as it goes) and the run ends in the same state, with
// the same text screens and the same robot's log.
TEST(recording, TwoRobotsReplayTheirMatchOnBothSides)
{
    tempdir root;
    const fs::path host = root.path() / "host", user = root.path() / "user";
    const std::string line = "127.0.0.1:" + std::to_string(freeport());
    // Each robot plays until a person's ESC twice, a minute of game time
    // after the galaxy has gone over the line.
    auto args = [&](const fs::path &dir, const char *seed, int leaves, const char *lineoption) {
        fs::create_directories(dir);
        writekeys(dir / "end.keys", "@" + std::to_string(leaves) + " Esc Esc\n");
        return std::vector<std::string>{"--headless", "--clock=30", "--robot", "--seed", seed, "--keys", "end.keys",
                                        "--robot-keys", "keys.txt", "--dump-state", "state.json", "--record",
                                        "run.vxr", lineoption, line};
    };
    {
        program h(VX_HOSTPLAYER, host, args(host, "4", 1600, "--listen"));
        program u(VX_USERPLAYER, user, args(user, "54", 1500, "--dial"));
        ASSERT_EQ(u.wait(std::chrono::seconds(120)), 0) << u.output();
        ASSERT_EQ(h.wait(std::chrono::seconds(120)), 0) << h.output();
        for (const auto &side : {h.dump(), u.dump()}) {
            ASSERT_EQ(side["connected"], 1) << "the robots made their call";
            ASSERT_EQ(side["ships"].size(), 2u);
        }
        ASSERT_EQ(u.dump()["downloaded"], 1);
    }
    const std::string sent = linebytes(host / "run.vxr", pc::recordkind::sent);
    const auto galaxy = sent.find('\x0f');
    ASSERT_NE(galaxy, std::string::npos);
    EXPECT_NE(linebytes(user / "run.vxr", pc::recordkind::arrived).find(sent.substr(galaxy, 4000)), std::string::npos);

    auto again = [&](const fs::path &run) {
        auto a = replayargs(run, "fast", {});
        a.insert(a.end(), {"--robot-keys", "keys.txt"});
        return a;
    };
    program h(VX_HOSTPLAYER, root.path() / "host-replay", again(host));
    program u(VX_USERPLAYER, root.path() / "user-replay", again(user));
    const int hs = h.wait(std::chrono::seconds(60)), us = u.wait(std::chrono::seconds(60));
    for (const auto &[run, p, status] : {std::tuple{host, &h, hs}, std::tuple{user, &u, us}}) {
        expectsame(run, *p, status, {});
        EXPECT_EQ(readfile(p->dir / "keys.txt"), readfile(run / "keys.txt")) << "the robot typed the same";
        EXPECT_EQ(p->output(), readfile(run / "out.txt")) << "the same text screens";
    }

    // The robot as well comes from the recording: a replay takes no orders for it.
    for (const char *order : {"--robot=3", "--robot-ship=1,5,1,10", "--dial=127.0.0.1:9"}) {
        SCOPED_TRACE(order);
        auto a = again(user);
        a.push_back(order);
        program p(VX_USERPLAYER, root.path() / "ordered", a);
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 2) << p.output();
        EXPECT_NE(p.output().find("it goes with no"), std::string::npos) << p.output();
        EXPECT_FALSE(fs::exists(p.dir / "keys.txt"));
    }
}

// A run killed while it plays leaves a recording that replays up to its
// last flush and then leaves as at ESC twice.
TEST(recording, AKilledRunReplaysToItsLastFlush)
{
    tempdir root;
    writekeys(root.path() / "keys", HOSTDESIGN + "@10 \"!w 5\" Enter @20 KP*\n");
    const fs::path run = root.path() / "run";
    {
        program p(VX_HOSTPLAYER, run,
                  {"--headless", "--clock=4", "--keys", (root.path() / "keys").string(), "--record", "run.vxr",
                   "--screenshot", "40:run40.png"});
        // The screenshot's tick is past; a second later its tick has been
        // flushed with it.
        while (!fs::exists(run / "run40.png"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto size = fs::file_size(run / "run.vxr");
        while (fs::file_size(run / "run.vxr") == size)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(p.pid, SIGKILL);
        ASSERT_EQ(p.wait(std::chrono::seconds(10)), 128 + SIGKILL);
    }
    // Cut inside its last block, as a kill in the middle of a write leaves it.
    std::string bytes = readfile(run / "run.vxr");
    bytes += bytes.substr(10, 12);
    writefile(root.path() / "cut.vxr", bytes);

    for (const char *file : {"run/run.vxr", "cut.vxr"}) {
        SCOPED_TRACE(file);
        const fs::path dir = root.path() / (std::string("replay-") + (file[0] == 'c' ? "cut" : "run"));
        program p(VX_HOSTPLAYER, dir,
                  {"--headless", "--clock=fast", "--replay", (root.path() / file).string(), "--dump-state",
                   "state.json", "--screenshot", "40:replay40.png"});
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output();
        EXPECT_NE(p.output().find("the run was cut short): leaving as at ESC twice"), std::string::npos) << p.output();
        EXPECT_EQ(readfile(dir / "replay40.png"), readfile(run / "run40.png"));
        EXPECT_GE(int(p.dump()["ships"][0]["vel"]), 10) << "the replay saw the keys before the kill";
    }
}

// A recording that cannot be replayed: one line saying why, status 2, and
// nothing written.
TEST(recording, ARecordingThatCannotBeReplayedRunsNothing)
{
    tempdir root;
    // A host that waits for a call: it talks to its modem, so its recording
    // holds bytes sent to the line.
    writekeys(root.path() / "keys", HOSTDESIGN + "C-d \"1\" Enter \"9600\" Enter @100 Esc @120 Esc Esc\n");
    const fs::path run = root.path() / "run";
    {
        program p(VX_HOSTPLAYER, run,
                  {"--headless", "--clock=fast", "--keys", (root.path() / "keys").string(), "--record", "run.vxr",
                   "--listen", "127.0.0.1:" + std::to_string(freeport())});
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output();
    }
    const std::string good = readfile(run / "run.vxr");
    pc::recordfile r;
    std::string error;
    ASSERT_TRUE(pc::readrecording(good, r, error)) << error;
    ASSERT_GE(r.blocks, 2u);

    // The same events in one block again, with one byte sent changed: a
    // recording with a sound checksum that the program no longer matches.
    std::string tampered = pc::recordingstart(r.header), payload;
    uint64_t place = 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        pc::recordevent e = r.events[i];
        if (!changed && e.kind == pc::recordkind::sent) {
            e.bytes[0] ^= 0x20;
            changed = i + 1;
        }
        pc::appendevent(payload, e, place);
        place = e.place;
    }
    ASSERT_NE(changed, 0u);
    tampered += pc::recordblock(payload);

    std::string damaged = good;
    damaged[damaged.size() - 3] ^= 0x01;   // inside the last block
    std::string version = good;
    version[8] = 9;

    struct badcase {
        const char *name;
        std::string bytes;
        const char *exe;
        std::string says;
    };
    const std::vector<badcase> cases = {
        {"damaged", damaged, VX_HOSTPLAYER, "block " + std::to_string(r.blocks - 1) + " is damaged"},
        {"version", version, VX_HOSTPLAYER, "a recording of format version 9, not 1 or 2"},
        {"program", good, VX_USERPLAYER, "is a recording of hostplayer, not of userplayer"},
        {"notone", "hello\n", VX_HOSTPLAYER, "not a recording"},
        {"tampered", tampered, VX_HOSTPLAYER, "replay diverged at input " + std::to_string(changed)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root.path() / c.name;
        fs::create_directories(dir);
        writefile(dir / "bad.vxr", c.bytes);
        program p(c.exe, dir,
                  {"--headless", "--clock=fast", "--replay", "bad.vxr", "--dump-state", "state.json", "--screenshot",
                   "1000:late.png"});
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 2) << p.output();
        const std::string out = p.output();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / "state.json"));
        if (std::string(c.name) != "tampered") {
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
    }

    // A record of a robot's keys from a replay of a run that had none.
    program p(VX_HOSTPLAYER, root.path() / "norobot",
              {"--headless", "--clock=fast", "--replay", (run / "run.vxr").string(), "--robot-keys", "keys.txt"});
    ASSERT_EQ(p.wait(std::chrono::seconds(60)), 2) << p.output();
    EXPECT_NE(p.output().find("--robot-keys goes with --robot: the recorded run had none"), std::string::npos)
        << p.output();
    EXPECT_FALSE(fs::exists(p.dir / "keys.txt"));
}

// Only a regular file is replayed, and it is opened without waiting: a FIFO
// with no writer and a device that never ends are refused at once.  Nor do
// --help and --version go beside --replay.
TEST(recording, AReplayReadsOnlyARegularFileAndTakesNoOtherOption)
{
    tempdir root;
    const fs::path dir = root.path() / "odd";
    fs::create_directories(dir);
    ASSERT_EQ(mkfifo((dir / "fifo.vxr").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.vxr");
    writefile(dir / "empty.vxr", "");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--replay", "fifo.vxr"}, "recording fifo.vxr: is not a regular file"},
        {{"--replay", "zero.vxr"}, "recording zero.vxr: is not a regular file"},
        {{"--replay", "."}, "recording .: is a directory, not a file"},
        {{"--replay", "empty.vxr", "--help"}, "--help does not go with --replay"},
        {{"--version", "--replay=empty.vxr"}, "--version does not go with --replay"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = {"--headless", "--clock=fast"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        program p(VX_HOSTPLAYER, dir, args);
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 2) << p.output();
        const std::string out = p.output();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

} // namespace

namespace {

// The data files come from the recording: a replay in a folder without
// them, or with others, runs on the galaxy and the keys its run read, and
// the host's ten-minute save is not made again over the replay's folder.
TEST(recording, AReplayTakesTheDataFilesFromItsRecordingAndWritesNone)
{
    tempdir root;
    const fs::path run = root.path() / "run", empty = root.path() / "empty", other = root.path() / "other";
    for (const auto &d : {run, empty, other})
        fs::create_directories(d);
    // A galaxy of the run's own: the shipped one with the first planet's
    // armies changed; and F1 that sets warp 3 instead of 1.
    std::string galaxy = readfile(fs::path(VX_SOURCE_DIR) / "data/universe.dat");
    const auto armies = galaxy.find("  000012  000000");   // Vulcan's 12 armies
    ASSERT_NE(armies, std::string::npos);
    galaxy.replace(armies, 16, "  000055  000000");
    writefile(run / "universe.dat", galaxy);
    std::string keydefs = readfile(fs::path(VX_SOURCE_DIR) / "data/keydefs.dat");
    ASSERT_EQ(keydefs.rfind("545 4471 14624 561 ", 0), 0u) << "F1 is !w 1";
    keydefs.replace(0, 19, "545 4471 14624 1075 ");   // !w 3
    writefile(run / "keydefs.dat", keydefs);
    writefile(other / "universe.dat", "not a galaxy\n");

    writekeys(root.path() / "keys", HOSTDESIGN + "@10 F1\n@11500 Esc Esc\n");
    {
        program p(VX_HOSTPLAYER, run,
                  {"--headless", "--clock=fast", "--seed", "2", "--keys", (root.path() / "keys").string(),
                   "--record", "run.vxr", "--dump-state", "state.json"});
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output();
    }
    ASSERT_TRUE(fs::exists(run / "universe.bak")) << "the run saved its galaxy";
    const nlohmann::json state = nlohmann::json::parse(readfile(run / "state.json"));
    EXPECT_EQ(state["ships"][0]["vel"], 6);
    EXPECT_EQ(state["systems"][0]["planets"][0]["armies"].get<int>() >= 55, true);
    for (const auto &dir : {empty, other}) {
        SCOPED_TRACE(dir.string());
        program p(VX_HOSTPLAYER, dir,
                  {"--headless", "--clock=fast", "--replay", (run / "run.vxr").string(), "--dump-state", "state.json"});
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output();
        EXPECT_EQ(readfile(dir / "state.json"), readfile(run / "state.json"));
        EXPECT_FALSE(fs::exists(dir / "universe.bak"));
    }
    EXPECT_FALSE(fs::exists(empty / "universe.dat"));
    EXPECT_EQ(readfile(other / "universe.dat"), "not a galaxy\n");
}

} // namespace
