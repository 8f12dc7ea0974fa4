// The robot captain: two robots fight a match over loopback, a robot alone
// only types (its keystrokes replayed give the same game), and bad robot
// options are refused.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

std::string slurp(const std::filesystem::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string ROBOTMATCH = (std::filesystem::path(VX_HOSTPLAYER).parent_path() / "robotmatch").string();

// Eighty game minutes at thirty times real time: both fire, both are hit, a
// ship is destroyed, a planet changes hands, and robotmatch finds the
// copies in agreement (its status 0): places, owners, the ring, and each
// side's losses counted as the other side's wins.  The match is played on
// the real clock, so its course differs from run to run.  Two robots of
// level 2 often keep to their planets and retreat at every hit: two of ten
// such matches ended with no ship destroyed.  Level 3 presses its fights:
// against level 2, in these ships, three matches destroyed 7, 6 and 10.
TEST(robot, TwoRobotsFightAMatchOverTheLine)
{
    tempdir root;
    program match(ROBOTMATCH, root.path(),
                  {"--levels", "3,2", "--minutes", "80", "--clock", "30", "--seed", "11", "--dir",
                   (root.path() / "match").string(),
                   "--host-ship", "1,6,4,16", "--user-ship", "4,6,4,16"});
    ASSERT_EQ(match.wait(std::chrono::seconds(480)), 0) << match.output();
    const auto host = root.path() / "match/host", user = root.path() / "match/user";
    int deaths = 0, taken = 0;
    for (const auto &dir : {host, user}) {
        SCOPED_TRACE(dir.string());
        const std::string keys = slurp(dir / "keys.txt"), out = slurp(dir / "out.txt");
        EXPECT_TRUE(keys.find("0x372A") != std::string::npos || keys.find("0x1970") != std::string::npos)
            << "a torpedo or the phaser fired";
        EXPECT_NE(out.find("robot: hit"), std::string::npos);
        deaths += nlohmann::json::parse(std::ifstream(dir / "state.json"))["ships"][0]["losses"].get<int>();
        for (size_t at = out.find("robot: took"); at != std::string::npos; at = out.find("robot: took", at + 1))
            ++taken;
    }
    EXPECT_GE(deaths, 1) << match.output();
    EXPECT_GE(taken, 1) << match.output();
    EXPECT_NE(match.output().find("copies agree: yes"), std::string::npos) << match.output();
}

// A robot alone at the fast clock, calling a line where nothing answers:
// its calls come at the same ticks on every run, and in a call's dialogue
// the game takes every key it finds, so the tests find the robot's stretches
// of play in a first run's record and type their own keys inside one.
struct lonerobot {
    const std::filesystem::path root;
    const std::string dial = "127.0.0.1:" + std::to_string(freeport());

    // A run in its own folder with the given key script; its record is
    // typed.txt there.
    std::filesystem::path fly(const std::string &name, const std::string &keys)
    {
        const auto dir = root / name;
        std::filesystem::create_directories(dir);
        writekeys(dir / "keys.txt", keys);
        program robot(VX_USERPLAYER, dir,
                      {"--headless", "--clock=fast", "--seed", "21", "--robot", "--dial", dial, "--keys", "keys.txt",
                       "--robot-keys", "typed.txt", "--dump-state", "state.json"});
        EXPECT_EQ(robot.wait(std::chrono::seconds(120)), 0) << robot.output();
        return dir;
    }

    // The last tick before `before` at which the robot flies: a second after
    // it gave up a call and before its next Ctrl-D, and one at which it types
    // nothing (a key typed then would still be in the buffer when a second
    // ESC ends the run at once); -1 if there is none.
    static int32_t flying(const std::filesystem::path &record, int32_t before)
    {
        std::ifstream keys(record);
        std::string tick, code;
        std::getline(keys, tick);
        std::set<int32_t> typing;
        int32_t found = -1, back = -1;
        while (keys >> tick >> code) {
            const int32_t t = std::stoi(tick.substr(1));
            typing.insert(t);
            if (code == "0x011B") {
                back = t + 40;
            } else if (code == "0x2004" && back >= 0 && back < before) {
                for (int32_t f = std::min(t - 5, before); f > back; --f)
                    if (!typing.count(f)) {
                        found = f;
                        break;
                    }
            }
        }
        return found;
    }
};

// About ten game minutes alone: the keystrokes it typed, replayed with the
// same seed and no robot, make the same game.
TEST(robot, ARobotOnlyTypes)
{
    tempdir root;
    lonerobot robot{root.path()};
    const int32_t end = lonerobot::flying(robot.fly("first", "@12000 Esc Esc\n") / "typed.txt", 10920);
    ASSERT_GT(end, 9000) << "no stretch of play near ten minutes";

    const auto played = robot.fly("robot", "@" + std::to_string(end) + " Esc Esc\n");
    program replay(VX_USERPLAYER, root.path() / "replay",
                   {"--headless", "--clock=fast", "--seed", "21", "--keys", (played / "typed.txt").string(),
                    "--dump-state", "state.json"});
    ASSERT_EQ(replay.wait(std::chrono::seconds(120)), 0) << replay.output();

    const std::string typed = slurp(played / "typed.txt"), out = slurp(played / "out.txt");
    EXPECT_NE(typed.find("0x2004"), std::string::npos) << "Ctrl-D";
    EXPECT_NE(out.find("Busy."), std::string::npos);
    auto a = nlohmann::json::parse(std::ifstream(played / "state.json")), b = replay.dump();
    // The same game; how many frames each run drew before its exit is the
    // loop's count, not the game's state.
    a.erase("loop");
    b.erase("loop");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a["connected"], 0);
}

// A person's keys reach a robot's program only as ESC: one ESC asks the exit
// question, which the robot answers after a while to play on; two in a row
// end the program.
TEST(robot, APersonsKeysAreIgnoredButEscTwice)
{
    tempdir root;
    lonerobot robot{root.path()};
    const int32_t at = lonerobot::flying(robot.fly("first", "@3000 Esc Esc\n") / "typed.txt", 2500);
    ASSERT_GT(at, 0) << "no stretch of play";
    const std::string when = "@" + std::to_string(at);
    const auto dir = robot.fly("robot", when + " h Esc i C-n\n@" + std::to_string(at + 600) + " Esc Esc\n");

    const std::string typed = slurp(dir / "typed.txt");
    for (const char *key : {" 0x2368", " 0x1769", " 0x310E"})   // h, i, Ctrl-N
        EXPECT_EQ(typed.find(when + key), std::string::npos) << key;
    const auto esc = typed.find(when + " 0x011B");
    ASSERT_NE(esc, std::string::npos) << typed;
    EXPECT_NE(typed.find("0x1372", esc), std::string::npos) << "r: the robot plays on after the question";
    EXPECT_NE(slurp(dir / "out.txt").find("Press ESCAPE again to exit"), std::string::npos);
    const std::string last = "@" + std::to_string(at + 600) + " 0x011B\n";
    EXPECT_NE(typed.find(last + last), std::string::npos) << typed;
}

TEST(robot, BadRobotOptionsAreRefused)
{
    tempdir root;
    // The arguments, and the option that the one line names.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--robot=4"}, "--robot"}, {{"--robot=x"}, "--robot"}, {{"--robot=12"}, "--robot"},
        {{"--robot", "--robot-ship", "9,5,5,5"}, "--robot-ship"}, {{"--robot", "--robot-ship", "1,5,5"}, "--robot-ship"},
        {{"--robot", "--robot-ship", "1,11,5,5"}, "--robot-ship"},
        {{"--robot", "--robot-ship", "1,5,5,5,5"}, "--robot-ship"},
        {{"--robot", "--robot-ship", "1,5,0,5"}, "--robot-ship"}, {{"--robot", "--robot-ship", "1,5,5,31"}, "--robot-ship"},
        {{"--robot", "--dial", "nohost"}, "--dial"}, {{"--robot", "--dial", "host:0"}, "--dial"},
        {{"--robot", "--dial", "host:70000"}, "--dial"}, {{"--robot", "--dial", ":2323"}, "--dial"},
        {{"--robot-ship", "1,5,5,5"}, "--robot-ship"}, {{"--dial", "127.0.0.1:2323"}, "--dial"},
        {{"--robot-keys", "typed.txt"}, "--robot-keys"},
    };
    for (const auto &[c, option] : cases) {
        SCOPED_TRACE(option + " " + c.back());
        auto args = c;
        args.insert(args.begin(), "--headless");
        program p(VX_HOSTPLAYER, root.path(), args);
        EXPECT_EQ(p.wait(std::chrono::seconds(30)), 2);
        const std::string out = p.output();
        EXPECT_NE(out.find(option), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

} // namespace
