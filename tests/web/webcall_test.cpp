// A call that reaches the host through its web server: the user's program
// dials a relay in the test, which carries its line over a WebSocket to
// `hostplayer --web` as a page in a browser would.  The host answers it as
// a call to its modem: the galaxy goes out, both fly the same two ships,
// and a second page calling meanwhile hears that the host is busy.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <string>
#include <thread>

#include "support/programs.h"
#include "support/tempdir.h"
#include "support/webrelay.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Title, race 4, warp 5, 10 torpedoes, phaser 10, no joystick.
const std::string DESIGN = "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";

// What the host's server answers a page that calls it now.
http::response<http::string_body> secondcall(int webport)
{
    net::io_context ioc;
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(net::ip::address_v4::loopback(), uint16_t(webport)));
    http::request<http::empty_body> req{http::verb::get, "/line", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::connection, "Upgrade");
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::sec_websocket_version, "13");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    http::write(s, req);
    beast::flat_buffer b;
    http::response<http::string_body> res;
    http::read(s, b, res);
    return res;
}

std::vector<std::string> common(const std::filesystem::path &dir, const char *seed)
{
    return {"--headless", "--clock=10", "--seed", seed, "--keys", (dir / "keys.txt").string(),
            "--dump-state", (dir / "state.json").string()};
}

TEST(webcall, APagesCallIsTheHostsCallAndASecondPageHearsBusy)
{
    const tempdir root;
    const auto hostdir = root.path() / "host", userdir = root.path() / "user";
    std::filesystem::create_directories(hostdir);
    std::filesystem::create_directories(userdir);
    const int webport = freeport(), listenport = freeport();

    // As in a call over TCP: the host answers at once, the user dials at
    // tick 200 (about a second of real time at ten times), the galaxy is
    // over by tick 500; the user fires a torpedo at tick 700 and both leave
    // at tick 1000, the torpedo still in flight (it flies 540 ticks).
    writekeys(hostdir / "keys.txt", DESIGN + "C-d \"1\" Enter \"9600\" Enter\n@1000 Esc Esc\n");
    auto hostargs = common(hostdir, "7");
    hostargs.insert(hostargs.end(), {"--record", (hostdir / "run.vxr").string(), "--listen", "127.0.0.1:" + std::to_string(listenport), "--web",
                                     "127.0.0.1:" + std::to_string(webport), "--web-dir",
                                     (root.path() / "web").string()});
    program host(VX_HOSTPLAYER, hostdir, hostargs);
    ASSERT_TRUE(awaitlistening(webport, std::chrono::seconds(60))) << host.output();
    // The modem answers pages from the moment it listens on its own port.
    ASSERT_TRUE(awaitlistening(listenport, std::chrono::seconds(60))) << host.output();

    const relay line(webport);
    writekeys(userdir / "keys.txt", DESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                        std::to_string(line.port()) + "\" Enter\n@700 KP*\n@1000 Esc Esc\n");
    program user(VX_USERPLAYER, userdir, common(userdir, "8"));

    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !line.called() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(line.called()) << host.output() << user.output();
    const auto busy = secondcall(webport);
    EXPECT_EQ(busy.result(), http::status::service_unavailable);
    EXPECT_NE(busy.body().find("busy"), std::string::npos) << busy.body();

    const int userstatus = user.wait(std::chrono::seconds(120)), hoststatus = host.wait(std::chrono::seconds(120));
    const std::string hostout = host.output(), userout = user.output();
    ASSERT_EQ(userstatus, 0) << userout;
    ASSERT_EQ(hoststatus, 0) << hostout;
    EXPECT_NE(hostout.find("the page is not built"), std::string::npos) << hostout;
    EXPECT_NE(hostout.find("Connected, sending the universe."), std::string::npos) << hostout;
    EXPECT_NE(userout.find("Downloading the Universe!"), std::string::npos) << userout;

    const nlohmann::json h = host.dump(), u = user.dump();
    EXPECT_EQ(h["connected"], 1);
    EXPECT_EQ(u["connected"], 1);
    EXPECT_EQ(u["downloaded"], 1);
    EXPECT_EQ(h["playercnt"], 2);
    EXPECT_EQ(u["playercnt"], 2);
    EXPECT_EQ(u["systems"], h["systems"]);
    ASSERT_EQ(h["ships"].size(), 2u);
    ASSERT_EQ(u["ships"].size(), 2u);
    EXPECT_EQ(h["ships"][1]["id"], u["ships"][0]["id"]);
    // The torpedo fired on the user's side is in flight on the host's.
    EXPECT_EQ(u["ships"][0]["torpsout"], 1);
    EXPECT_EQ(h["ships"][1]["torpsout"], 1);
    EXPECT_EQ(h["ships"][0]["torpsout"], 0);

    // The host's recording holds the page's call as it would a TCP call's:
    // its replay plays the same game, with no server and no page.
    program again(VX_HOSTPLAYER, hostdir / "replay",
                  {"--headless", "--clock=fast", "--replay", (hostdir / "run.vxr").string(), "--dump-state",
                   "state.json"});
    ASSERT_EQ(again.wait(std::chrono::seconds(120)), 0) << again.output();
    EXPECT_EQ(readfile(hostdir / "replay" / "state.json"), readfile(hostdir / "state.json"));
    EXPECT_EQ(again.output().find("served"), std::string::npos) << again.output();
}

} // namespace
