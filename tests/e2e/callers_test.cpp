// Who gets the host's call: a caller that never announces a ship is hung
// up, and the friend who calls next is sent the galaxy as the first caller
// was; with a call code, a caller without it never rings.
#include <gtest/gtest.h>

#include <poll.h>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using std::chrono::seconds;

const std::string DESIGN = "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";

std::vector<std::string> common(const std::filesystem::path &dir, const char *seed)
{
    return {"--headless", "--clock=10", "--seed", seed, "--keys", (dir / "keys.txt").string(),
            "--dump-state", (dir / "state.json").string()};
}

// A caller on the loopback that sends first and then only listens, until
// the host hangs up on it (or the limit): what it was sent.
struct rawcall {
    std::string got;
    bool hungup = false;
};
rawcall listenin(int port, const std::string &first, seconds limit)
{
    rawcall c;
    const std::atomic<bool> stop{false};
    const int s = callloopback(port, stop);
    if (s < 0)
        return c;
    if (!first.empty()) {
        EXPECT_EQ(::send(s, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            c.hungup = true;
            break;
        }
        c.got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(s);
    return c;
}

struct hostanduser {
    tempdir root;
    const std::filesystem::path hostdir = root.path() / "host", userdir = root.path() / "user";
    const int port = freeport();
    std::unique_ptr<program> host;

    // The host waits for a call; it ends long after the friend has joined.
    explicit hostanduser(std::vector<std::string> extra = {})
    {
        std::filesystem::create_directories(hostdir);
        std::filesystem::create_directories(userdir);
        // The host's galaxy has Vulcan's orbit its own size, so that the
        // user's copy can only have come from the host.
        std::string galaxy = readfile(std::filesystem::path(VX_SOURCE_DIR) / "data/universe.dat");
        const auto at = galaxy.find("001979", galaxy.find("Vulcan"));
        EXPECT_NE(at, std::string::npos);
        galaxy.replace(at, 6, "001977");
        writefile(hostdir / "universe.dat", galaxy);
        writekeys(hostdir / "keys.txt", DESIGN + "C-d \"1\" Enter \"9600\" Enter\n@5000 Esc Esc\n");
        auto args = common(hostdir, "7");
        args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
        args.insert(args.end(), extra.begin(), extra.end());
        host = std::make_unique<program>(VX_HOSTPLAYER, hostdir, args);
    }

    // The friend dials number and plays until its Esc Esc; then both have
    // ended, with their dumps.
    void friendcalls(const std::string &number, nlohmann::json &h, nlohmann::json &u)
    {
        writekeys(userdir / "keys.txt",
                  DESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"" + number + "\" Enter\n@2500 Esc Esc\n");
        program user(VX_USERPLAYER, userdir, common(userdir, "8"));
        ASSERT_EQ(user.wait(seconds(120)), 0) << user.output();
        ASSERT_EQ(host->wait(seconds(120)), 0) << host->output();
        h = host->dump();
        u = user.dump();
    }
};

void expectjoined(const nlohmann::json &h, const nlohmann::json &u)
{
    EXPECT_EQ(u["downloaded"], 1);
    EXPECT_EQ(h["playercnt"], 2);
    EXPECT_EQ(u["playercnt"], 2);
    EXPECT_EQ(h["systems"][0]["planets"][0]["radius"], 1977);
    EXPECT_EQ(u["systems"][0]["planets"][0]["radius"], 1977);
}

std::size_t count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(callers, ASilentCallerIsHungUpAndTheFriendWhoCallsNextGetsTheGalaxy)
{
    hostanduser run;
    ASSERT_TRUE(awaitlistening(run.port, seconds(60))) << run.host->output();
    // The scanner is answered and sent the galaxy, and hung up when it has
    // not joined half a minute (of the host's time) after the galaxy's end.
    const rawcall scanner = listenin(run.port, "", seconds(120));
    ASSERT_TRUE(scanner.hungup) << scanner.got.size() << " bytes and no hang-up";
    ASSERT_GE(scanner.got.size(), 4880u);
    EXPECT_EQ(static_cast<unsigned char>(scanner.got[0]), 15);

    nlohmann::json h, u;
    run.friendcalls("127.0.0.1:" + std::to_string(run.port), h, u);
    expectjoined(h, u);
    // The game sent its galaxy once; the modem sent it to each caller.
    EXPECT_EQ(count(run.host->output(), "Sent packet 488 bytes remaining 0"), 1u);
}

TEST(callers, AWrongCodeNeverRingsAndTheRightCodeJoins)
{
    hostanduser run({"--call-code", "s3cret"});
    ASSERT_TRUE(awaitlistening(run.port, seconds(60))) << run.host->output();
    const rawcall stranger = listenin(run.port, "VXCALL wrong\n", seconds(120));
    EXPECT_TRUE(stranger.hungup);
    EXPECT_EQ(stranger.got, "");
    // The modem listens again for the friend.
    ASSERT_TRUE(awaitlistening(run.port, seconds(60))) << run.host->output();

    nlohmann::json h, u;
    run.friendcalls("127.0.0.1:" + std::to_string(run.port) + "#s3cret", h, u);
    expectjoined(h, u);
    EXPECT_EQ(count(run.host->output(), "Ring"), 1u) << run.host->output();
}

} // namespace
