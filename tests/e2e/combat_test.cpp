// A fight over the link: the user's ship flies to the host's and destroys it
// with torpedoes; the host counts the loss and rebuilds its ship near its
// home star, the user counts the win, and both copies of the ships agree.
#include <gtest/gtest.h>

#include <string>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

// Terran host and Omegan user, both warp 5 with one big torpedo (6144
// points, 100 % within 77 du).
const std::string HOSTDESIGN = "Enter \"1\" Enter \"5\" Enter \"1\" Enter \"10\" Enter n\n";
const std::string USERDESIGN = "Enter \"5\" Enter \"5\" Enter \"1\" Enter \"10\" Enter n\n";
constexpr int CONNECTED = 700;   // ticks: the connection is made by then

struct game {
    tempdir root;
    nlohmann::json host, user;
    std::string hostout, userout;

    // Both programs connect and then play the user's moves; they leave at
    // the ticks given.
    game(const std::string &usermoves, int userleaves, int hostleaves)
    {
        const int port = freeport();
        const auto hostdir = root.path() / "host", userdir = root.path() / "user";
        writekeys(root.path() / "host.keys", HOSTDESIGN + "C-d \"1\" Enter \"9600\" Enter\n@" +
                                                 std::to_string(hostleaves) + " Esc Esc\n");
        writekeys(root.path() / "user.keys", USERDESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                                 std::to_string(port) + "\" Enter\n" + usermoves + "\n@" +
                                                 std::to_string(userleaves) + " Esc Esc\n");
        auto args = [&](const char *who, const char *seed) {
            return std::vector<std::string>{"--headless", "--clock=10", "--seed", seed, "--keys",
                                            (root.path() / (std::string(who) + ".keys")).string(),
                                            "--dump-state", "state.json"};
        };
        auto hostargs = args("host", "3");
        hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
        program h(VX_HOSTPLAYER, hostdir, hostargs);
        // The user's ticks count from when the host's modem answers.
        EXPECT_TRUE(awaitlistening(port, std::chrono::seconds(60))) << "the host never listened: " << h.output();
        program u(VX_USERPLAYER, userdir, args("user", "4"));
        EXPECT_EQ(u.wait(std::chrono::seconds(120)), 0) << u.output();
        EXPECT_EQ(h.wait(std::chrono::seconds(120)), 0) << h.output();
        hostout = h.output();
        userout = u.output();
        host = h.dump();
        user = u.dump();
    }
};

std::string at(int tick, const std::string &keys) { return "@" + std::to_string(tick) + " " + keys + "\n"; }

TEST(combat, ATorpedoDestroysTheOtherShip)
{
    // Where the two ships stand once connected: the seeds fix it.
    game scout("", CONNECTED + 100, CONNECTED + 200);
    ASSERT_EQ(scout.host["ships"].size(), 2u);
    const int hx = scout.host["ships"][0]["x"], hy = scout.host["ships"][0]["y"];
    const int ux = scout.user["ships"][0]["x"], uy = scout.user["ships"][0]["y"];

    // Flying left (heading 180) and up (90) at speed 10 covers exactly 10 du
    // a tick however the frames fall.  The user goes left to the host's x,
    // then up to 350 du below it, where a torpedo fired along the heading
    // starts right on the host.
    const int left = uint16_t(ux - hx), up = uint16_t(uy - hy - 350);
    ASSERT_LT(left + up, 30000) << "these seeds put the ships too far apart for the fuel";
    const int turn = CONNECTED + left / 10, stop = turn + up / 10;
    const std::string moves = at(CONNECTED, "\"!h 180\" Enter \"!w 5\" Enter") + at(turn, "\"!h 90\" Enter") +
                              at(stop, "\"!w 0\" Enter") + at(stop + 40, "Enter D") + at(stop + 80, "Enter D") +
                              at(stop + 120, "Enter D");
    game fight(moves, stop + 400, stop + 500);

    const auto &victim = fight.host["ships"][0], &shooter = fight.user["ships"][0];
    EXPECT_EQ(victim["losses"], 1);
    EXPECT_GE(shooter["wins"], 1);
    EXPECT_EQ(shooter["losses"], 0);
    EXPECT_NE(fight.hostout.find("RRRRR   IIIIII  PPPPP"), std::string::npos) << "the memorial screen";

    // Rebuilt whole near the home star (the star of system 1) ...
    EXPECT_EQ(victim["hstat"], 4096);
    EXPECT_EQ(victim["torpsout"], 0);
    const auto &sol = fight.host["systems"][1]["star"];
    EXPECT_LE(std::abs(int16_t(int(victim["x"]) - int(sol["x"]))), 8192);
    EXPECT_LE(std::abs(int16_t(int(victim["y"]) - int(sol["y"]))), 8192);
    EXPECT_NE(victim["x"], hx);

    // ... and both machines hold the same two ships.
    for (const char *field : {"id", "x", "y", "head", "vel", "sstat", "hstat", "cloaked"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(fight.user["ships"][1][field], victim[field]);
        EXPECT_EQ(fight.host["ships"][1][field], shooter[field]);
    }
    EXPECT_EQ(fight.host["ships"][1]["torpsout"], 0);
}

} // namespace
