// The robot captain: two robots fight a match over loopback, a robot alone
// only types (its keystrokes replayed give the same game), and bad robot
// options are refused.
#include <gtest/gtest.h>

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

// Fifteen game minutes at thirty times real time: both fire, both are hit,
// a death is counted alike on both machines, a planet changes hands, and
// robotmatch finds the copies in agreement (its status 0).
TEST(robot, TwoRobotsFightAMatchOverTheLine)
{
    tempdir root;
    program match(ROBOTMATCH, root.path(),
                  {"--minutes", "15", "--clock", "30", "--seed", "11", "--dir", (root.path() / "match").string(),
                   "--host-ship", "1,6,6,25", "--user-ship", "4,6,6,25"});
    ASSERT_EQ(match.wait(std::chrono::seconds(240)), 0) << match.output();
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

// Ten game minutes alone at the fast clock, calling a line that is busy
// now and then: the keystrokes it typed, replayed with the same seed and no
// robot, make the same game.
TEST(robot, ARobotOnlyTypes)
{
    tempdir root;
    const auto robotdir = root.path() / "robot", replaydir = root.path() / "replay";
    std::filesystem::create_directories(robotdir);
    writekeys(robotdir / "end.txt", "@10920 Esc Esc\n");
    const std::string dial = "127.0.0.1:" + std::to_string(freeport());
    program robot(VX_USERPLAYER, robotdir,
                  {"--headless", "--clock=fast", "--seed", "21", "--robot", "--dial", dial, "--keys", "end.txt",
                   "--robot-keys", (root.path() / "typed.txt").string(), "--dump-state", "state.json"});
    ASSERT_EQ(robot.wait(std::chrono::seconds(120)), 0) << robot.output();

    program replay(VX_USERPLAYER, replaydir,
                   {"--headless", "--clock=fast", "--seed", "21", "--keys", (root.path() / "typed.txt").string(),
                    "--dump-state", "state.json"});
    ASSERT_EQ(replay.wait(std::chrono::seconds(120)), 0) << replay.output();

    const std::string typed = slurp(root.path() / "typed.txt");
    EXPECT_NE(typed.find("0x2004"), std::string::npos) << "Ctrl-D";
    EXPECT_NE(robot.output().find("Busy."), std::string::npos);
    const auto a = robot.dump(), b = replay.dump();
    EXPECT_EQ(a, b);
    EXPECT_NE(a["ships"][0]["x"], 0);
}

TEST(robot, BadRobotOptionsAreRefused)
{
    tempdir root;
    const std::vector<std::vector<std::string>> cases = {
        {"--robot=4"}, {"--robot=x"}, {"--robot=12"},
        {"--robot", "--robot-ship", "9,5,5,5"}, {"--robot", "--robot-ship", "1,5,5"},
        {"--robot", "--robot-ship", "1,11,5,5"}, {"--robot", "--robot-ship", "1,5,5,5,5"},
        {"--robot", "--robot-ship", "1,5,0,5"}, {"--robot", "--robot-ship", "1,5,5,31"},
        {"--robot", "--dial", "nohost"}, {"--robot", "--dial", "host:0"}, {"--robot", "--dial", "host:70000"},
        {"--robot", "--dial", ":2323"},
    };
    for (const auto &c : cases) {
        const std::string option = c.size() == 1 ? c[0].substr(0, c[0].find('=')) : c[1];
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
