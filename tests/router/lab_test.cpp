// The host behind a home router, in a lab of network namespaces: a LAN with
// the host, a router running the real UPnP/NAT-PMP daemon over nftables
// masquerading, and an "internet" with a caller.  The host's modem has the
// router open its port, tells the outside address, the caller gets the
// galaxy through it, and once the host has gone (ESC or SIGTERM) the
// daemon holds no mapping and the port refuses.
//
// The namespaces belong to holder processes, not names: each holder dies
// with the test (however it ends, killed too), and its namespace, veths and
// rules go with it, so labs of tests run at the same time never meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>

#include "platform/line/router/router.h"
#include "support/programs.h"
#include "support/tempdir.h"
#ifdef VX_LAB_WINDOW
#include "window/xserver.h"
#endif

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const char *const DAEMON = "/usr/sbin/miniupnpd";
const std::string OUTSIDE = "11.0.0.1";   // taken as public by the daemon; the lab reaches nothing
const int PORT = 2323;

// In a child: die with the test, and enter the namespace held by *with.
bool enter(const void *with)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string &path = *static_cast<const std::string *>(with);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
}

// A network namespace of its own, alive while this lives.
struct netns {
    pid_t pid = -1;
    std::string path;
    netns()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent || ::unshare(CLONE_NEWNET) != 0)
                _exit(1);
            (void)!::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c;
        if (pid > 0 && ::read(ready[0], &c, 1) == 1)
            path = "/proc/" + std::to_string(pid) + "/ns/net";
        ::close(ready[0]);
    }
    ~netns()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    netns(const netns &) = delete;
    netns &operator=(const netns &) = delete;
};

// A command run to its end, in a namespace or (ns null) here.
bool run(const fs::path &dir, const netns *ns, const std::vector<std::string> &cmd, std::string &why)
{
    program p(cmd[0], dir, {cmd.begin() + 1, cmd.end()}, ns ? enter : nullptr, ns ? &ns->path : nullptr);
    const int status = p.wait(seconds(60));
    if (status == 0)
        return true;
    std::string line;
    for (const auto &c : cmd)
        line += c + " ";
    why = line + "failed (" + std::to_string(status) + "): " + p.output();
    return false;
}

bool have(const char *tool)
{
    for (const char *dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
        if (::access((std::string(dir) + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The lab's three namespaces and their wiring: LAN 192.168.77.0/24 from the
// host to the router, the router's outside 11.0.0.0/24 to the caller.
struct lab {
    tempdir root;
    netns host, router, internet;
    std::string why;   // empty once the lab is up
    std::unique_ptr<program> daemon;

    lab()
    {
        if (host.path.empty() || router.path.empty() || internet.path.empty()) {
            why = "cannot make a network namespace";
            return;
        }
        const fs::path d = root.path() / "setup";
        const std::string h = std::to_string(host.pid), r = std::to_string(router.pid),
                          i = std::to_string(internet.pid);
        const std::vector<std::pair<const netns *, std::vector<std::string>>> steps = {
            {nullptr, {"ip", "link", "add", "lan0", "netns", h, "type", "veth", "peer", "name", "lan1", "netns", r}},
            {nullptr, {"ip", "link", "add", "wan0", "netns", r, "type", "veth", "peer", "name", "wan1", "netns", i}},
            {&host, {"ip", "addr", "add", "192.168.77.2/24", "dev", "lan0"}},
            {&router, {"ip", "addr", "add", "192.168.77.1/24", "dev", "lan1"}},
            {&router, {"ip", "addr", "add", OUTSIDE + "/24", "dev", "wan0"}},
            {&internet, {"ip", "addr", "add", "11.0.0.2/24", "dev", "wan1"}},
            {&host, {"ip", "link", "set", "lo", "up"}},
            {&router, {"ip", "link", "set", "lo", "up"}},
            {&internet, {"ip", "link", "set", "lo", "up"}},
            {&host, {"ip", "link", "set", "lan0", "up"}},
            {&router, {"ip", "link", "set", "lan1", "up"}},
            {&router, {"ip", "link", "set", "wan0", "up"}},
            {&internet, {"ip", "link", "set", "wan1", "up"}},
            {&host, {"ip", "route", "add", "default", "via", "192.168.77.1"}},
            {&router, {"sysctl", "-qw", "net.ipv4.ip_forward=1"}},
        };
        for (const auto &[ns, cmd] : steps)
            if (!run(d, ns, cmd, why))
                return;
        // The router's NAT: the LAN goes out masqueraded, and comes in only
        // where the daemon's chains let it.
        writefile(d / "nat.nft", "table inet filter {\n"
                                 "  chain forward {\n"
                                 "    type filter hook forward priority 0; policy drop;\n"
                                 "    ct state established,related accept\n"
                                 "    iifname \"lan1\" accept\n"
                                 "    jump miniupnpd\n"
                                 "  }\n"
                                 "  chain miniupnpd {\n  }\n"
                                 "  chain prerouting {\n"
                                 "    type nat hook prerouting priority -100; policy accept;\n"
                                 "    jump prerouting_miniupnpd\n"
                                 "  }\n"
                                 "  chain postrouting {\n"
                                 "    type nat hook postrouting priority 100; policy accept;\n"
                                 "    jump postrouting_miniupnpd\n"
                                 "    oifname \"wan0\" masquerade\n"
                                 "  }\n"
                                 "  chain prerouting_miniupnpd {\n  }\n"
                                 "  chain postrouting_miniupnpd {\n  }\n"
                                 "}\n");
        run(d, &router, {"nft", "-f", (d / "nat.nft").string()}, why);
    }

    // The daemon on the router, secure (a host maps only to itself), UPnP
    // and (unless told not to) NAT-PMP, its files in the lab's folder; up
    // once it listens.
    // leases: mappings the daemon holds from the start (its lease file's lines).
    bool startdaemon(bool natpmp = true, const std::string &leases = "")
    {
        const fs::path d = root.path() / "daemon";
        fs::create_directories(d);
        if (!leases.empty())
            writefile(d / "leases", leases);
        writefile(d / "miniupnpd.conf", "ext_ifname=wan0\n"
                                        "listening_ip=lan1\n"
                                        "http_port=0\n"
                                        "enable_natpmp=" + std::string(natpmp ? "yes" : "no") + "\n"
                                        "enable_upnp=yes\n"
                                        "secure_mode=yes\n"
                                        "uuid=6c0e4d2a-1f7b-4c55-9a0e-5e7a1b2c3d4e\n"
                                        "lease_file=" + (d / "leases").string() + "\n"
                                        "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                        "deny 0-65535 0.0.0.0/0 0-65535\n");
        daemon = std::make_unique<program>(
            DAEMON, d,
            std::vector<std::string>{"-d", "-f", (d / "miniupnpd.conf").string(), "-P", (d / "pid").string()},
            enter, &router.path);
        return daemon->awaitoutput(natpmp ? "Listening for NAT-PMP" : "HTTP listening on port", seconds(60));
    }

    // The daemon's rules for the port: what lets a caller outside in.
    std::string mapping()
    {
        const fs::path d = root.path() / "nft";
        program p("nft", d, {"list", "chain", "inet", "filter", "prerouting_miniupnpd"}, enter, &router.path);
        EXPECT_EQ(p.wait(seconds(60)), 0) << p.output();
        const std::string out = p.output();
        const auto at = out.find("dport " + std::to_string(PORT));
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }

    // A caller on the internet: connects to the router's outside address
    // and reads what comes, up to want bytes, until the host hangs up.
    // The errno of a failed connect, or 0.
    int call(std::string &got, std::size_t want, int port = PORT)
    {
        int err = 0;
        std::thread caller([&] {
            const int fd = ::open(internet.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
                err = errno;
                return;
            }
            ::close(fd);
            descriptorguard s{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET, OUTSIDE.c_str(), &a.sin_addr);
            if (::connect(s.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                err = errno;
                return;
            }
            char buf[4096];
            while (got.size() < want) {
                pollfd p{s.fd, POLLIN, 0};
                if (::poll(&p, 1, 60000) <= 0)
                    break;
                const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                got.append(buf, static_cast<std::size_t>(n));
            }
        });
        caller.join();
        return err;
    }

    struct descriptorguard {
        int fd;
        ~descriptorguard()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
};

std::string skipwhy()
{
    if (::geteuid() != 0)
        return "the router lab needs root (network namespaces)";
    if (!have("ip") || !have("nft"))
        return "the router lab needs ip and nft (iproute2, nftables: tools/install-deps.sh --test)";
    if (::access(DAEMON, X_OK) != 0)
        return "the router lab needs miniupnpd (miniupnpd-nftables: tools/install-deps.sh --test)";
    return {};
}

#define LAB_OR_SKIP(l)                                                   \
    if (const std::string why = skipwhy(); !why.empty())                 \
        GTEST_SKIP() << why;                                             \
    lab l;                                                               \
    if (!l.why.empty() && l.why == "cannot make a network namespace")    \
        GTEST_SKIP() << "the router lab cannot make network namespaces here"; \
    ASSERT_EQ(l.why, "")

// Title, race 4, warp 5, 10 torpedoes, phaser 10, no joystick; then the
// call at 9600 bits per second.
const std::string SETUP = "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\nC-d \"1\" Enter \"9600\" Enter\n";

std::vector<std::string> hostargs(const fs::path &dir)
{
    return {"--headless", "--clock=10", "--seed", "7", "--keys", (dir / "keys.txt").string()};
}

const std::string DIAL = "friends dial " + OUTSIDE + ":" + std::to_string(PORT);

TEST(routerlab, TheHostMapsItsPortTheCallerGetsTheGalaxyAndEscGivesItBack)
{
    LAB_OR_SKIP(l);
    ASSERT_TRUE(l.startdaemon()) << l.daemon->output();
    const fs::path dir = l.root.path() / "host";
    fs::create_directories(dir);
    // Esc Esc long after the galaxy ends the run (at ten times real time,
    // about fourteen seconds in).
    writekeys(dir / "keys.txt", SETUP + "@2500 Esc Esc\n");
    program host(VX_HOSTPLAYER, dir, hostargs(dir), enter, &l.host.path);
    ASSERT_TRUE(host.awaitoutput("modem: " + DIAL, seconds(60))) << host.output();
    EXPECT_NE(l.mapping().find("dnat ip to 192.168.77.2:" + std::to_string(PORT)), std::string::npos);

    std::string got;
    ASSERT_EQ(l.call(got, 4880), 0);
    ASSERT_GE(got.size(), 4880u) << "only " << got.size() << " bytes came";
    EXPECT_EQ(static_cast<unsigned char>(got[0]), 15);   // the galaxy's first packet
    EXPECT_EQ(host.wait(seconds(120)), 0) << host.output();
    EXPECT_NE(host.output().find("Sent packet 488 bytes remaining 0"), std::string::npos);

    EXPECT_EQ(l.mapping(), "") << "the daemon still maps the port";
    std::string none;
    EXPECT_EQ(l.call(none, 1), ECONNREFUSED);
}

// By NAT-PMP, and by UPnP from a router that has no NAT-PMP.
TEST(routerlab, SigtermWhileWaitingGivesTheMappingBack)
{
    for (const bool natpmp : {true, false}) {
        SCOPED_TRACE(natpmp ? "NAT-PMP" : "UPnP");
        LAB_OR_SKIP(l);
        ASSERT_TRUE(l.startdaemon(natpmp)) << l.daemon->output();
        const fs::path dir = l.root.path() / "host";
        fs::create_directories(dir);
        writekeys(dir / "keys.txt", SETUP);
        program host(VX_HOSTPLAYER, dir, hostargs(dir), enter, &l.host.path);
        ASSERT_TRUE(host.awaitoutput("modem: " + DIAL, seconds(60))) << host.output();
        ASSERT_NE(l.mapping(), "");
        EXPECT_NE(l.daemon->output().find(natpmp ? "NAT-PMP port mapping request" : "AddPortMapping"),
                  std::string::npos)
            << l.daemon->output();
        ::kill(host.pid, SIGTERM);
        EXPECT_EQ(host.wait(seconds(60)), 128 + SIGTERM) << host.output();
        EXPECT_EQ(l.mapping(), "") << "the daemon still maps the port";
        std::string none;
        EXPECT_EQ(l.call(none, 1), ECONNREFUSED);
    }
}

#ifdef VX_LAB_WINDOW
// The window's title while the host waits says what a friend dials.  The
// window reaches the display from the host's namespace through the
// server's socket file.
TEST(routerlab, TheWindowsTitleSaysWhatAFriendDials)
{
    LAB_OR_SKIP(l);
    for (const char *tool : {"Xvfb", "xdotool"})
        if (!installed(tool))
            GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh --test installs it)";
    xserver x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start: " << x.why;
    ASSERT_TRUE(l.startdaemon()) << l.daemon->output();
    const fs::path dir = l.root.path() / "host";
    fs::create_directories(dir);
    writekeys(dir / "keys.txt", SETUP);
    ::setenv("DISPLAY", x.name.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    program host(VX_HOSTPLAYER, dir, {"--clock=10", "--seed", "7", "--scale", "1", "--keys", (dir / "keys.txt").string()},
                 enter, &l.host.path);
    ::unsetenv("DISPLAY");
    ::unsetenv("SDL_AUDIODRIVER");
    const std::string id = x.findwindow("hostplayer", seconds(60));
    ASSERT_FALSE(id.empty()) << "no window: " << host.output();
    const std::string want = "hostplayer - Vextara - " + DIAL + " \u2014 ESC gives up";
    EXPECT_EQ(x.awaittitle(id, [&](const std::string &t) { return t == want; }, seconds(60)), want);
    // The window takes SIGTERM as its closing: the program ends as when
    // the window is closed, and gives the mapping back on the way.
    ::kill(host.pid, SIGTERM);
    EXPECT_EQ(host.wait(seconds(60)), 0) << host.output();
    EXPECT_EQ(l.mapping(), "");
}
#endif

// The port already mapped to another host of the LAN: UPnP refuses it, and
// the host says so and plays on; NAT-PMP gives another outside port, which
// the host tells and a caller reaches.
TEST(routerlab, APortMappedToAnotherHostIsRefusedOrMovedAndSaid)
{
    const std::string other = "TCP:" + std::to_string(PORT) + ":192.168.77.3:" + std::to_string(PORT) + ":0:another host\n";
    for (const bool natpmp : {false, true}) {
        SCOPED_TRACE(natpmp ? "NAT-PMP" : "UPnP");
        LAB_OR_SKIP(l);
        ASSERT_TRUE(l.startdaemon(natpmp, other)) << l.daemon->output();
        ASSERT_NE(l.mapping(), "") << "the other host's mapping";
        const fs::path dir = l.root.path() / "host";
        fs::create_directories(dir);
        writekeys(dir / "keys.txt", SETUP);
        program host(VX_HOSTPLAYER, dir, hostargs(dir), enter, &l.host.path);
        if (!natpmp) {
            const std::string line = "modem: no router mapping (the router refused it: port " + std::to_string(PORT) +
                                     " is mapped to another host): forward port " + std::to_string(PORT) +
                                     " for friends outside your network";
            EXPECT_TRUE(host.awaitoutput(line, seconds(60))) << host.output();
        } else {
            ASSERT_TRUE(host.awaitoutput("modem: friends dial " + OUTSIDE + ":", seconds(60))) << host.output();
            const std::string out = host.output();
            const auto at = out.find("modem: friends dial " + OUTSIDE + ":") + std::string("modem: friends dial ").size() + OUTSIDE.size() + 1;
            const int moved = std::stoi(out.substr(at));
            EXPECT_NE(moved, PORT);
            std::string got;
            EXPECT_EQ(l.call(got, 4880, moved), 0);
            EXPECT_GE(got.size(), 4880u);
        }
        // The game goes on: it still waits for the call and ends as ever.
        ::kill(host.pid, SIGTERM);
        EXPECT_EQ(host.wait(seconds(60)), 128 + SIGTERM) << host.output();
        EXPECT_NE(l.mapping(), "") << "the other host's mapping stays";
    }
}

// No daemon on the router: the host says how to forward the port by hand
// and plays on; Esc gives up the wait and Esc Esc ends the game as ever.
TEST(routerlab, WithNoRouterAnsweringTheHostSaysToForwardThePort)
{
    LAB_OR_SKIP(l);
    const fs::path dir = l.root.path() / "host";
    fs::create_directories(dir);
    writekeys(dir / "keys.txt", SETUP + "@1500 Esc\n@1600 Esc Esc\n");
    program host(VX_HOSTPLAYER, dir, hostargs(dir), enter, &l.host.path);
    const std::string line = "modem: no router mapping (no router answered): forward port " +
                             std::to_string(PORT) + " for friends outside your network";
    ASSERT_TRUE(host.awaitoutput(line, seconds(60))) << host.output();
    // The game goes on waiting for the call: its marks keep coming after it.
    const auto marksafter = [&] {
        const std::string out = host.output();
        return std::count(out.begin() + static_cast<long>(out.find(line)), out.end(), '*');
    };
    const auto seen = marksafter();
    const auto until = std::chrono::steady_clock::now() + seconds(60);
    while (marksafter() == seen && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(marksafter(), seen) << host.output();
    EXPECT_EQ(host.wait(seconds(120)), 0) << host.output();
}

} // namespace

// The router's outside address behind another NAT is told apart.
TEST(router, PrivateAndSharedOutsideAddresses)
{
    struct addresscase {
        const char *address;
        bool shared;
    };
    for (const addresscase c : {addresscase{"10.1.2.3", true}, {"172.16.0.1", true}, {"172.31.255.255", true},
                                {"172.32.0.1", false}, {"192.168.1.1", true}, {"192.169.0.1", false},
                                {"100.64.0.1", true}, {"100.127.255.254", true}, {"100.128.0.1", false},
                                {"11.0.0.1", false}, {"8.8.8.8", false}, {"not an address", false}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(pc::sharedaddress(c.address), c.shared);
    }
}
