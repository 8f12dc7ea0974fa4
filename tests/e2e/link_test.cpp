// Both programs together over loopback TCP: the host answers, sends its
// galaxy and registers the user; both then fly the same two ships, and a
// mail line typed on one side reaches the other.
#include <gtest/gtest.h>

#include <string>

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

TEST(link, HostAndUserShareTheGalaxyTheShipsAndMail)
{
    tempdir root;
    const int port = freeport();
    const auto hostdir = root.path() / "host", userdir = root.path() / "user";
    std::filesystem::create_directories(hostdir);
    std::filesystem::create_directories(userdir);
    writefile(hostdir / "universe.dat", hostgalaxy());

    // At ten times real time a second is 182 ticks.  The host connects at
    // once; the user dials once the host's modem is listening; the transfer
    // and the host's ten-second wait are over by about tick 500; both leave
    // before the first minute's planetary step.
    writekeys(hostdir / "keys.txt", DESIGN + "C-d \"1\" Enter \"9600\" Enter\n@1000 Esc Esc\n");
    writekeys(userdir / "keys.txt", DESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                        std::to_string(port) + "\" Enter\n@620 M Space h e l l o Enter\n"
                                        "@1000 Esc Esc\n");

    // Different seeds put the two ships in different places.
    auto hostargs = common(hostdir, "7");
    hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    program host(VX_HOSTPLAYER, hostdir, hostargs);
    program user(VX_USERPLAYER, userdir, common(userdir, "8"));

    ASSERT_EQ(user.wait(std::chrono::seconds(60)), 0) << user.output();
    ASSERT_EQ(host.wait(std::chrono::seconds(60)), 0) << host.output();

    EXPECT_NE(host.output().find("Connected, sending the universe."), std::string::npos);
    EXPECT_NE(host.output().find("Sent packet 488 bytes remaining 0"), std::string::npos);
    EXPECT_NE(user.output().find("Dialing 127.0.0.1:" + std::to_string(port)), std::string::npos);
    EXPECT_NE(user.output().find("Downloading the Universe!"), std::string::npos);

    const nlohmann::json h = host.dump(), u = user.dump();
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
    tempdir root;
    const int port = freeport();
    const auto hostdir = root.path() / "host", userdir = root.path() / "user";
    std::filesystem::create_directories(hostdir);
    std::filesystem::create_directories(userdir);
    writefile(hostdir / "universe.dat", hostgalaxy());

    writekeys(hostdir / "keys.txt", DESIGN + "@10 KP* @20 C-d \"1\" Enter \"9600\" Enter\n@1000 Esc Esc\n");
    writekeys(userdir / "keys.txt", DESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                        std::to_string(port) + "\" Enter\n@1000 Esc Esc\n");
    auto hostargs = common(hostdir, "7");
    hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    program host(VX_HOSTPLAYER, hostdir, hostargs);
    program user(VX_USERPLAYER, userdir, common(userdir, "8"));

    ASSERT_EQ(user.wait(std::chrono::seconds(60)), 0) << user.output();
    ASSERT_EQ(host.wait(std::chrono::seconds(60)), 0) << host.output();
    EXPECT_NE(host.output().find("Sent packet 488 bytes remaining 0"), std::string::npos);

    const nlohmann::json h = host.dump(), u = user.dump();
    ASSERT_EQ(u["downloaded"], 1) << user.output();
    EXPECT_EQ(h["playercnt"], 2);
    EXPECT_EQ(u["playercnt"], 2);
    EXPECT_EQ(h["systems"][0]["planets"][0]["armies"], 77);
    EXPECT_EQ(u["systems"], h["systems"]);
    ASSERT_EQ(u["ships"].size(), 2u);
    EXPECT_EQ(u["ships"][0]["id"], 0x31);
    EXPECT_EQ(u["ships"][1]["id"], 0x30);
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

TEST(link, EscGivesUpTheHostsWaitForACall)
{
    tempdir root;
    auto args = common(root.path(), "1");
    args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(freeport())});
    writekeys(root.path() / "keys.txt", DESIGN + "C-d \"1\" Enter \"2400\" Enter\n@300 Esc\n@400 Up\n@500 Esc Esc\n");
    program host(VX_HOSTPLAYER, root.path(), args);
    ASSERT_EQ(host.wait(std::chrono::seconds(60)), 0) << host.output();
    EXPECT_NE(host.output().find("*"), std::string::npos) << host.output();
    EXPECT_EQ(host.output().find("Quitting."), std::string::npos) << host.output();
    const auto state = host.dump();
    EXPECT_EQ(state["connected"], 0);
    EXPECT_EQ(state["ships"][0]["vel"], 1);
}

} // namespace
