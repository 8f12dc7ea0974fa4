// The virtual modem, two of them in one machine: port 0 answers on a free
// loopback port, port 1 dials it.  Machine time runs on the fast clock, so
// the rings keep their cadence without the test waiting for it, and the
// modems' real time (dial time-outs, dialling again) is the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/recorder/keyscript.h"
#include "platform/machine.h"
#include "platform/line/modem.h"
#include "platform/faces/face.h"
#include "platform/line/serialline.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "platform/line/webhost.h"
#include "support/programs.h"

namespace {

using std::chrono::steady_clock;

struct arrival {
    std::string bytes;
    double ms;   // machine time when they were found waiting
};

std::string joined(const std::vector<arrival> &as)
{
    std::string s;
    for (const arrival &a : as)
        s += a.bytes;
    return s;
}

std::string takeall(int p)
{
    std::string s;
    char buf[4096];
    for (int n; (n = asigetb(p, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

class modemtest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::string &dev : pc::settings().com)
            dev.clear();
        pc::settings().clock = pc::clockmode::fast;
        port = freeport();
        pc::settings().listen = "127.0.0.1:" + std::to_string(port);
        pc::setlinemaker([this](int) {
            return std::make_unique<pc::modem>(pc::settings().listen, [this] { return now; }, how);
        });
    }
    void TearDown() override
    {
        for (int p = 0; p < 4; ++p)
            asiquit(p);
        pc::setlinemaker(nullptr);
        pc::settings().clock = pc::clockmode::real;
        pc::settings().listen = "2323";
    }

    void open(int p) { ASSERT_EQ(asiopen(p, 3, 4096, 4096, 2400, 0, 1, 8, 1, 1), 0); }

    // A command line and the modem's whole answer, which it gives at once.
    std::string command(int p, const std::string &line)
    {
        asiclear(p, 1);
        const std::string bytes = line + "\r";
        EXPECT_EQ(asiputb(p, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
        return takeall(p);
    }

    // What arrives on the ports while machine time moves on in steps of
    // 50 ms, until done says so or 10 s of real time have passed.
    using heard = std::vector<std::vector<arrival>>;
    heard hear(const std::vector<int> &ps, const std::function<bool(const heard &)> &done)
    {
        heard h(ps.size());
        for (auto until = steady_clock::now() + std::chrono::seconds(10);
             !done(h) && steady_clock::now() < until;) {
            delay(50);
            for (std::size_t i = 0; i < ps.size(); ++i)
                if (std::string got = takeall(ps[i]); !got.empty())
                    h[i].push_back({got, pc::machinems()});
        }
        return h;
    }

    // Port 0 answers at the given ring, port 1 dials; the arrivals on each.
    heard call(int rings, const std::string &number)
    {
        open(0);
        open(1);
        EXPECT_EQ(command(0, "ATE0V0S0=" + std::to_string(rings)), "ATE0V0S0=" + std::to_string(rings) + "\r0\r");
        EXPECT_EQ(command(1, "ATE0V0"), "ATE0V0\r0\r");
        EXPECT_EQ(hmdial(1, number.c_str()), 0);
        return hear({0, 1}, [](const heard &h) {
            return joined(h[0]).find('1') != std::string::npos && joined(h[1]).find('1') != std::string::npos;
        });
    }

    void connect(int rings = 1)
    {
        const heard h = call(rings, "127.0.0.1:" + std::to_string(port));
        ASSERT_EQ(joined(h[1]), "1\r");
        ASSERT_EQ(joined(h[0]), std::string() + [&] {
            std::string r;
            for (int i = 0; i < rings; ++i)
                r += "2\r";
            return r;
        }() + "1\r");
    }

    // Sends from one port and collects at the other until all has come.
    std::string carry(int from, int to, const std::string &bytes)
    {
        EXPECT_EQ(asiputb(from, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
        const heard h = hear({to}, [&](const heard &sofar) { return joined(sofar[0]).size() >= bytes.size(); });
        return joined(h[0]);
    }

    // The title once it is what is wanted, or as it stands after 10 s of real time.
    std::string awaittitle(const std::string &want)
    {
        for (auto until = steady_clock::now() + std::chrono::seconds(10);
             pc::titlestate() != want && steady_clock::now() < until;)
            delay(10);
        return pc::titlestate();
    }

    // Real time as the modems see it: it moves only when the test says so.
    steady_clock::time_point now = steady_clock::now();
    void later(steady_clock::duration d)
    {
        now += d;
        delay(50);   // the modems see it
    }

    int port = 0;
    pc::modem::answering how;   // how the modems take incoming calls
};

TEST_F(modemtest, SpeaksInWordsUntilToldToUseDigits)
{
    open(0);
    EXPECT_EQ(command(0, "AT"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(command(0, "ATE0V0"), "ATE0V0\r0\r");
    EXPECT_EQ(command(0, "AT"), "0\r");
    EXPECT_EQ(command(0, "ATZ"), "\r\nOK\r\n");
    EXPECT_EQ(command(0, "AT"), "AT\r\r\nOK\r\n");
}

TEST_F(modemtest, AnswersEachCommandLine)
{
    const std::pair<std::string, std::string> lines[] = {
        {"AT", "0\r"},
        {"at e0 x1 f1 s10=100 v0", "0\r"},
        {"ATZE0V0", "0\r"},
        {"ATS0=0", "0\r"},
        {"line noise AT", "0\r"},
        {"hello", ""},
        {"", ""},
        {"ATY", "4\r"},
        {"AT&F", "4\r"},
        {"ATE2", "4\r"},
        {"ATV2", "4\r"},
        {"ATF0", "4\r"},
        {"ATX5", "4\r"},
        {"ATS0", "4\r"},
        {"ATS=1", "4\r"},
        {"ATS0=256", "4\r"},
        {"ATS256=1", "4\r"},
        {"ATE0Y", "4\r"},
        {"ATD", "4\r"},
        {"ATDT", "4\r"},
        {"ATDT127.0.0.1:", "4\r"},
        {"ATDT127.0.0.1:0", "4\r"},
        {"ATDT127.0.0.1:99999", "4\r"},
        {"ATDT127.0.0.1:23x", "4\r"},
        {"ATDT[::1", "4\r"},
        {"AT" + std::string(200, ' '), "4\r"},
        // Too long to hold and no command: a program's packets after the
        // call ended are line noise, not an error.
        {std::string(200, 'x'), ""},
        {std::string(130, '\x01') + "AT", ""},
    };
    open(0);
    for (const auto &[line, answer] : lines) {
        command(0, "ATZE0V0");
        EXPECT_EQ(command(0, line), answer) << '"' << line << '"';
    }
}

// Whether the modem listens after the command lines, each sent whole: S0
// as it stands at the end of what was sent decides.
TEST_F(modemtest, ListensWhileAutoAnswerIsOn)
{
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"ATS0=1"}, true},
        {{"ATS0=1", "ATS0=0"}, false},
        {{"ATS0=1S0=0"}, false},
        {{"ATS0=1Z"}, false},
        {{"ATS0=1S0=0S0=2"}, true},
        {{"ATS0=1", "ATS0=0S0=3"}, true},
        {{"ATS0=1", "ATS0=3"}, true},
        {{"ATS0=1", "ATS0=0Y"}, false},
    };
    open(0);
    for (const auto &[lines, listens] : cases) {
        command(0, "ATZE0V0");
        ASSERT_FALSE(islistening(port)) << "after ATZ";
        std::string where;
        for (const std::string &line : lines) {
            command(0, line);
            where += " \"" + line + '"';
        }
        EXPECT_EQ(islistening(port), listens) << where;
    }
}

TEST_F(modemtest, CommandsBeforeABadOneTakeEffect)
{
    open(0);
    EXPECT_EQ(command(0, "ATV0E0Y"), "ATV0E0Y\r4\r");
    EXPECT_EQ(command(0, "AT"), "0\r");
}

TEST_F(modemtest, RingsEveryTwoSecondsAndConnectsTwoSecondsAfterTheAnsweringRing)
{
    for (int rings : {1, 3}) {
        SCOPED_TRACE(rings);
        const heard h = call(rings, "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(joined(h[1]), "1\r");
        std::vector<arrival> results;   // one result code to an arrival
        for (const arrival &a : h[0])
            for (std::size_t i = 0; i + 1 < a.bytes.size(); i += 2)
                results.push_back({a.bytes.substr(i, 2), a.ms});
        ASSERT_EQ(results.size(), static_cast<std::size_t>(rings + 1));
        for (int i = 0; i < rings; ++i)
            EXPECT_EQ(results[i].bytes, "2\r");
        EXPECT_EQ(results[rings].bytes, "1\r");
        for (int i = 1; i <= rings; ++i) {
            const double gap = results[i].ms - results[i - 1].ms;
            EXPECT_GE(gap, 1950);
            EXPECT_LT(gap, 2150);
        }
        asiquit(0);
        asiquit(1);
    }
}

int caller(int port);

// A caller who comes the moment the modem starts to listen, in the middle of
// the program's set-up (the host's steps from S0=1 on, with its waits): the
// first ring comes a ring period after the call and the answer a period
// later, so that the CONNECT is not lost in the set-up's final clearing of
// what the modem said.
TEST_F(modemtest, ACallDuringTheSetUpIsAnsweredAfterTheSetUpIsOver)
{
    open(0);
    command(0, "ATZ");
    command(0, "ATE0");
    const std::string answer = "ATS0=1\r";
    ASSERT_EQ(asiputb(0, answer.data(), int(answer.size())), int(answer.size()));
    const int early = caller(port);
    const double called = pc::machinems();
    delay(500);
    hmverbose(0, 0);
    delay(1000);
    asiclear(0, 1);
    delay(1000);
    asiclear(0, 1);   // the set-up's last clearing
    EXPECT_LT(pc::machinems() - called, 3000);
    const heard h = hear({0}, [](const heard &sofar) { return joined(sofar[0]).find('1') != std::string::npos; });
    ASSERT_EQ(joined(h[0]), "1\r");
    EXPECT_NEAR(h[0][0].ms - called, 4000, 60) << "the answer two ring periods after the call";
    close(early);
}

// The descriptors of this process's TCP sockets that are connected, with
// their local and remote ports.
struct tcpcall {
    int fd, local, remote;
};
std::vector<tcpcall> tcpcalls()
{
    std::vector<tcpcall> calls;
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_storage me{}, them{};
        socklen_t melen = sizeof me, themlen = sizeof them;
        int type = 0;
        socklen_t typelen = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typelen) != 0 || type != SOCK_STREAM ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&me), &melen) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr *>(&them), &themlen) != 0)
            continue;
        auto portof = [](const sockaddr_storage &a) {
            return a.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port)
                                          : ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
        };
        calls.push_back({fd, portof(me), portof(them)});
    }
    return calls;
}

// Both ends of a call send at once what they are given: a packet written
// right behind another does not wait for the first one's acknowledgement.
TEST_F(modemtest, BothEndsOfACallSendWithoutDelay)
{
    connect();
    int answered = 0, dialled = 0;
    for (const tcpcall &c : tcpcalls()) {
        if (c.local != port && c.remote != port)
            continue;
        int nodelay = 0;
        socklen_t len = sizeof nodelay;
        ASSERT_EQ(getsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
        EXPECT_NE(nodelay, 0) << (c.local == port ? "the answered call" : "the dialled call");
        ++(c.local == port ? answered : dialled);
    }
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(dialled, 1);
}

// A plain TCP listener on the loopback: the other end of a dialled call.
int listening(int port)
{
    const int fd = listenonport(port);
    EXPECT_GE(fd, 0) << "port " << port;
    return fd;
}

// What the window's title says of the line at each stage of a call.
TEST_F(modemtest, TellsTheStateOfTheCall)
{
    EXPECT_EQ(pc::titlestate(), "");
    open(0);
    command(0, "ATE0V0");
    EXPECT_EQ(pc::titlestate(), "setting up the modem\u2026") << "from the opening until it answers or dials";
    command(0, "ATS0=1");
    EXPECT_EQ(pc::titlestate(), "waiting for a call on port " + std::to_string(port) + " \u2014 ESC gives up");
    command(0, "ATS0=0");

    const int there = freeport(), host = listening(there);
    const std::string number = "127.0.0.1:" + std::to_string(there);
    ASSERT_EQ(hmdial(0, number.c_str()), 0);
    EXPECT_EQ(pc::titlestate(), "dialling " + number + " \u2014 ESC gives up");
    hear({0}, [](const heard &h) { return joined(h[0]) == "1\r"; });
    const int far = accept(host, nullptr, nullptr);
    EXPECT_EQ(pc::titlestate(), "connected to " + number);
    pcactivity("receiving the galaxy: 6 of 2,920 bytes");
    EXPECT_EQ(pc::titlestate(), "receiving the galaxy: 6 of 2,920 bytes");

    // Ten seconds and more with nothing from the other end.
    const double from = pc::machinems();
    hear({0}, [&](const heard &) { return pc::machinems() - from >= 12500; });
    EXPECT_EQ(pc::titlestate(), "the line has been silent for 12 s") << "silence outranks what the program does";
    pcactivity(nullptr);
    ASSERT_EQ(write(far, "x", 1), 1);
    hear({0}, [](const heard &h) { return !h[0].empty(); });
    EXPECT_EQ(pc::titlestate(), "connected to " + number);

    close(far);
    hear({0}, [](const heard &h) { return !h[0].empty(); });
    EXPECT_EQ(pc::titlestate(), "the line has dropped");
    close(host);
    asiquit(0);

    // An answered call names its caller's address, not the port its system
    // lent the call.
    connect();
    EXPECT_EQ(pc::titlestate(), "connected to 127.0.0.1");
}

// Silence counts only where the far end owes an answer.  A stream that this
// end sends alone (the galaxy going out) owes none.  The far end's first
// answers may be followed by a pause of up to twice the silence limit (the
// host's wait after its galaxy) before the line counts as silent; after
// that a pause of ten seconds does.
TEST_F(modemtest, CountsSilenceOnlyWhereTheFarEndOwesAnAnswer)
{
    const int there = freeport(), host = listening(there);
    const std::string number = "127.0.0.1:" + std::to_string(there), connected = "connected to " + number;
    open(0);
    command(0, "ATE0V0");
    ASSERT_EQ(hmdial(0, number.c_str()), 0);
    hear({0}, [](const heard &h) { return joined(h[0]) == "1\r"; });
    const int far = accept(host, nullptr, nullptr);
    ASSERT_GE(far, 0);

    // This end talks, every 100 ms, for the time given.
    auto talk = [](double ms) {
        for (const double until = pc::machinems() + ms; pc::machinems() < until;) {
            ASSERT_EQ(asiputb(0, "v", 1), 1);
            delay(100);
        }
    };
    talk(30000);
    EXPECT_EQ(pc::titlestate(), connected) << "a stream that this end sends alone";

    ASSERT_EQ(write(far, "a", 1), 1);
    hear({0}, [](const heard &h) { return !h[0].empty(); });
    talk(19000);
    EXPECT_EQ(pc::titlestate(), connected) << "the far end's pause after its first answer";
    talk(1500);
    EXPECT_EQ(pc::titlestate(), "the line has been silent for 20 s");

    ASSERT_EQ(write(far, "b", 1), 1);
    hear({0}, [](const heard &h) { return !h[0].empty(); });
    EXPECT_EQ(pc::titlestate(), connected);
    talk(9500);
    EXPECT_EQ(pc::titlestate(), connected);
    talk(1000);
    EXPECT_EQ(pc::titlestate(), "the line has been silent for 10 s");
    close(far);
    close(host);
}

TEST_F(modemtest, CarriesRawBytesBothWaysOnceConnected)
{
    connect();
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 + 3);
    bytes += "+++ATH0\r\xff\xff";
    EXPECT_EQ(carry(0, 1, bytes), bytes);
    EXPECT_EQ(carry(1, 0, bytes), bytes);
}

TEST_F(modemtest, HangingUpGivesNoCarrierAtTheOtherEnd)
{
    connect();
    ASSERT_EQ(asiquit(1), 0);
    const heard h = hear({0}, [](const heard &sofar) { return !sofar[0].empty(); });
    EXPECT_EQ(joined(h[0]), "3\r");
    EXPECT_EQ(command(0, "AT"), "0\r");   // back in command mode
}

// One call to a set-up: once the call has ended a second caller hears BUSY
// (nobody walks into the game that the first call was playing) until the
// program sets the modem to answer again.
TEST_F(modemtest, ASecondCallerAfterADropHearsBusyUntilTheModemIsSetUpAgain)
{
    connect();
    ASSERT_EQ(asiquit(1), 0);
    const heard gone = hear({0}, [](const heard &sofar) { return !sofar[0].empty(); });
    ASSERT_EQ(joined(gone[0]), "3\r");
    EXPECT_EQ(pc::titlestate(), "the line has dropped");

    open(1);
    command(1, "ATE0V0");
    const std::string number = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(hmdial(1, number.c_str()), 0);
    const heard busy = hear({1}, [](const heard &sofar) { return !sofar[0].empty(); });
    EXPECT_EQ(joined(busy[0]), "7\r");
    EXPECT_EQ(takeall(0), "") << "the second caller never rang";

    EXPECT_EQ(command(0, "ATS0=1"), "0\r");
    ASSERT_EQ(hmdial(1, number.c_str()), 0);
    const heard again = hear({0, 1}, [](const heard &sofar) {
        return joined(sofar[0]).find('1') != std::string::npos && joined(sofar[1]).find('1') != std::string::npos;
    });
    EXPECT_EQ(joined(again[0]), "2\r1\r");
    EXPECT_EQ(joined(again[1]), "1\r");
}

int caller(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    return fd;
}

// Port 0 answers, port 1's call is up, port 2 dials too: refused, it hears
// BUSY and never CONNECT.  Once port 1 has hung up and port 0 is set to
// answer again, port 2 gets through.
TEST_F(modemtest, OtherCallersHearBusyWhileACallIsUp)
{
    connect();
    open(2);
    command(2, "ATE0V0");
    const std::string number = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(hmdial(2, number.c_str()), 0);
    const heard h = hear({2}, [](const heard &sofar) { return !sofar[0].empty(); });
    EXPECT_EQ(joined(h[0]), "7\r");
    EXPECT_EQ(carry(0, 1, "still here"), "still here");
    EXPECT_EQ(takeall(0), "") << "the refused caller never rang";

    ASSERT_EQ(asiquit(1), 0);
    const heard gone = hear({0}, [](const heard &sofar) { return !sofar[0].empty(); });
    EXPECT_EQ(joined(gone[0]), "3\r");
    EXPECT_EQ(command(0, "ATS0=1"), "0\r");   // set up for the next call
    ASSERT_EQ(hmdial(2, number.c_str()), 0);
    const heard through = hear({0, 2}, [](const heard &sofar) {
        return joined(sofar[0]).find('1') != std::string::npos && joined(sofar[1]).find('1') != std::string::npos;
    });
    EXPECT_EQ(joined(through[0]), "2\r1\r");
    EXPECT_EQ(joined(through[1]), "1\r");
    EXPECT_EQ(carry(2, 0, "next caller"), "next caller");
}

// While the first caller rings, a second is refused as well and the first
// is answered as if alone.
TEST_F(modemtest, OtherCallersHearBusyWhileACallRings)
{
    open(0);
    open(1);
    open(2);
    command(0, "ATE0V0S0=2");
    command(1, "ATE0V0");
    command(2, "ATE0V0");
    const std::string number = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(hmdial(1, number.c_str()), 0);
    const heard ringing = hear({0}, [](const heard &sofar) { return !sofar[0].empty(); });
    ASSERT_EQ(joined(ringing[0]), "2\r");
    ASSERT_EQ(hmdial(2, number.c_str()), 0);
    const heard h = hear({0, 1, 2}, [](const heard &sofar) {
        return !sofar[2].empty() && joined(sofar[0]).find('1') != std::string::npos &&
               joined(sofar[1]).find('1') != std::string::npos;
    });
    EXPECT_EQ(joined(h[2]), "7\r");
    EXPECT_EQ(joined(h[0]), "2\r1\r");
    EXPECT_EQ(joined(h[1]), "1\r");
    EXPECT_EQ(carry(1, 0, "first caller"), "first caller");
}

TEST_F(modemtest, ACallerWhoHangsUpBeforeTheAnswerStopsTheRinging)
{
    open(0);
    command(0, "ATE0V0S0=3");
    const int early = caller(port);
    const heard first = hear({0}, [](const heard &h) { return !h[0].empty(); });
    EXPECT_EQ(joined(first[0]), "2\r");
    close(early);
    const double until = pc::machinems() + 8000;
    const heard after = hear({0}, [&](const heard &) { return pc::machinems() >= until; });
    EXPECT_EQ(joined(after[0]), "");

    const int next = caller(port);   // the next caller rings afresh
    const heard rung = hear({0}, [](const heard &h) { return !h[0].empty(); });
    EXPECT_EQ(joined(rung[0]), "2\r");
    close(next);
}

// The result, and the window's title while the program waits on after it
// (until the next command).
TEST_F(modemtest, ReportsWhyADialFailed)
{
    const std::string here = "127.0.0.1:" + std::to_string(port), free = "127.0.0.1:" + std::to_string(freeport());
    const std::string again = " \u2014 dialling again in 5 s";
    const struct {
        std::string number, result, title;
    } dials[] = {
        {here, "7\r", here + " is busy" + again},   // nobody answers there yet: BUSY
        {free, "7\r", free + " is busy" + again},
        {"nosuchhost.invalid", "3\r", "cannot reach nosuchhost.invalid:2323"},   // no such number: NO CARRIER
        {"nosuchhost.invalid:99", "3\r", "cannot reach nosuchhost.invalid:99"},
    };
    open(1);
    for (const auto &d : dials) {
        command(1, "ATZE0V0");
        EXPECT_EQ(pc::titlestate(), &d == dials ? "setting up the modem\u2026" : "") << d.number;
        ASSERT_EQ(hmdial(1, d.number.c_str()), 0);
        const heard h = hear({1}, [](const heard &sofar) { return !sofar[0].empty(); });
        EXPECT_EQ(joined(h[0]), d.result) << d.number;
        EXPECT_EQ(pc::titlestate(), d.title + " \u2014 ESC gives up");
    }
    command(1, "AT");
    EXPECT_EQ(pc::titlestate(), "");
}

// A number on the loopback that takes no call: its one place in the queue of
// calls is held by a caller that is never accepted, so a dial to it stays
// unanswered.
struct deafnumber {
    int listener = -1, filler = -1;
    explicit deafnumber(int port)
    {
        listener = listenonport(port, 0);
        EXPECT_GE(listener, 0) << "port " << port;
        filler = caller(port);
    }
    ~deafnumber() { hangup(); }
    void hangup()
    {
        if (filler >= 0)
            close(filler);
        if (listener >= 0)
            close(listener);
        filler = listener = -1;
    }
};

// Whether a call has come to the listener (on the loopback a call that was
// made is there at once; the wait is only a bound).
bool called(int listener)
{
    pollfd p{listener, POLLIN, 0};
    return poll(&p, 1, 100) == 1;
}

const std::string GIVESUP = " \u2014 ESC gives up";

// A busy number, and one that does not answer: the program hears BUSY or
// NO ANSWER once, the title counts down to the next dial, each dial that
// fails again says nothing, and the dial that gets through says CONNECT.
TEST_F(modemtest, DialsABusyOrUnansweredNumberAgainUntilItAnswers)
{
    for (const bool unanswered : {false, true}) {
        SCOPED_TRACE(unanswered ? "no answer" : "busy");
        const int there = freeport();
        const std::string number = "127.0.0.1:" + std::to_string(there);
        deafnumber deaf(unanswered ? there : freeport());
        if (!unanswered)
            deaf.hangup();
        open(1);
        command(1, "ATE0V0");
        ASSERT_EQ(hmdial(1, number.c_str()), 0);
        if (unanswered)
            later(std::chrono::seconds(30));   // the dial's time-out
        const heard first = hear({1}, [](const heard &h) { return !h[0].empty(); });
        EXPECT_EQ(joined(first[0]), unanswered ? "8\r" : "7\r");
        const std::string failed = unanswered ? "no answer from " + number : number + " is busy";
        auto counting = [&](int s) { return failed + " \u2014 dialling again in " + std::to_string(s) + " s" + GIVESUP; };
        EXPECT_EQ(awaittitle(counting(5)), counting(5));
        later(std::chrono::milliseconds(2200));
        EXPECT_EQ(pc::titlestate(), counting(3));
        later(std::chrono::milliseconds(2800));
        if (unanswered) {
            EXPECT_EQ(pc::titlestate(), "dialling " + number + " again" + GIVESUP);
            later(std::chrono::seconds(30));
        }
        EXPECT_EQ(awaittitle(counting(5)), counting(5)) << "dialled again, in vain";
        EXPECT_EQ(takeall(1), "") << "the program hears of the failure once";

        deaf.hangup();
        const int host = listening(there);
        later(std::chrono::seconds(5));
        const heard through = hear({1}, [](const heard &h) { return !h[0].empty(); });
        EXPECT_EQ(joined(through[0]), "1\r");
        EXPECT_TRUE(called(host));
        EXPECT_EQ(pc::titlestate(), "connected to " + number);
        close(host);
        asiquit(1);
    }
}

// The program takes the modem back with any command line (a hang-up among
// them), even while the modem is dialling again; after that the number is
// left alone, whether it answers or not.
TEST_F(modemtest, StopsDiallingAgainAtTheProgramsNextCommand)
{
    const struct {
        const char *line;
        bool duringadial;
    } stops[] = {{"AT", false}, {"ATH", false}, {"ATS0=0", false}, {"AT", true}, {"ATH0", true}};
    for (const auto &stop : stops) {
        SCOPED_TRACE(std::string(stop.line) + (stop.duringadial ? " while it dials again" : " while it waits"));
        const int there = freeport();
        const std::string number = "127.0.0.1:" + std::to_string(there);
        deafnumber deaf(stop.duringadial ? there : freeport());
        if (!stop.duringadial)
            deaf.hangup();
        open(1);
        command(1, "ATE0V0");
        ASSERT_EQ(hmdial(1, number.c_str()), 0);
        if (stop.duringadial) {
            later(std::chrono::seconds(30));
            later(std::chrono::seconds(5));
            ASSERT_EQ(pc::titlestate(), "dialling " + number + " again" + GIVESUP);
        }
        const heard failed = hear({1}, [](const heard &h) { return !h[0].empty(); });
        EXPECT_EQ(joined(failed[0]), stop.duringadial ? "8\r" : "7\r");
        EXPECT_EQ(command(1, stop.line), "0\r");
        EXPECT_EQ(pc::titlestate(), "");

        deaf.hangup();
        const int host = listening(there);
        for (int i = 0; i < 4; ++i)
            later(std::chrono::seconds(5));
        EXPECT_FALSE(called(host));
        EXPECT_EQ(takeall(1), "");
        close(host);
        asiquit(1);
    }
}

// Two minutes after the first failure the modem has dialled its last time:
// the title says so, and a number that answers later is not called.
TEST_F(modemtest, StopsDiallingAgainTwoMinutesAfterTheFirstFailure)
{
    const int there = freeport();
    const std::string number = "127.0.0.1:" + std::to_string(there);
    open(1);
    command(1, "ATE0V0");
    ASSERT_EQ(hmdial(1, number.c_str()), 0);
    const heard busy = hear({1}, [](const heard &h) { return !h[0].empty(); });
    EXPECT_EQ(joined(busy[0]), "7\r");
    const std::string again = number + " is busy \u2014 dialling again in 5 s" + GIVESUP;
    for (int s = 5; s < 120; s += 5) {
        later(std::chrono::seconds(5));
        ASSERT_EQ(awaittitle(again), again) << s << " s after the first failure";
    }
    later(std::chrono::seconds(5));
    const std::string over = number + " is busy" + GIVESUP;
    EXPECT_EQ(awaittitle(over), over) << "the last dial, two minutes after the first failure";
    EXPECT_EQ(takeall(1), "");

    const int host = listening(there);
    later(std::chrono::seconds(5));
    later(std::chrono::seconds(60));
    EXPECT_FALSE(called(host));
    EXPECT_EQ(takeall(1), "");
    EXPECT_EQ(pc::titlestate(), over);
    close(host);
}

// "setting up the modem…" from the port's opening until the modem dials or
// listens, or the program asks the player for a line.
TEST_F(modemtest, SaysItIsSettingUpUntilItHasACallToMakeOrTheProgramAsksForALine)
{
    // Each ends the set-up in its way and gives the title that follows.
    const struct {
        const char *how;
        std::function<std::string()> end;
    } setups[] = {
        {"a line asked for",
         [] {
             std::vector<pc::scriptkey> keys(2);
             EXPECT_TRUE(pc::keycode("7", keys[0].code));
             EXPECT_TRUE(pc::keycode("Enter", keys[1].code));
             pc::usekeyscript(keys);
             int n = 0;
             EXPECT_EQ(cscanf("%d", &n), 1);
             EXPECT_EQ(n, 7);
             return std::string();
         }},
        {"auto-answer",
         [this] {
             command(0, "ATS0=1");
             return "waiting for a call on port " + std::to_string(port) + GIVESUP;
         }},
        {"a dial",
         [this] {
             const std::string number = "127.0.0.1:" + std::to_string(freeport());
             EXPECT_EQ(hmdial(0, number.c_str()), 0);
             hear({0}, [](const heard &h) { return !h[0].empty(); });
             return number + " is busy \u2014 dialling again in 5 s" + GIVESUP;
         }},
    };
    for (const auto &setup : setups) {
        SCOPED_TRACE(setup.how);
        open(0);
        EXPECT_EQ(pc::titlestate(), "setting up the modem\u2026");
        for (const char *line : {"ATZ", "ATF1", "ATS10=100", "ATE0", "ATX1", "ATS0=0", "ATV0"}) {
            command(0, line);
            delay(500);
            EXPECT_EQ(pc::titlestate(), "setting up the modem\u2026") << line;
        }
        asiclear(0, 1);
        const std::string after = setup.end();
        EXPECT_EQ(pc::titlestate(), after);
        asiquit(0);
    }
}

TEST_F(modemtest, ABarePortAnswersOnEveryAddress)
{
    pc::settings().listen = std::to_string(port);
    const heard h = call(1, "localhost:" + std::to_string(port));
    EXPECT_EQ(joined(h[0]), "2\r1\r");
    EXPECT_EQ(joined(h[1]), "1\r");
}

TEST_F(modemtest, CannotAnswerWhereThereIsNoSuchAddress)
{
    for (const char *where : {"127.0.0.1:notaport", "127.0.0.1:0", "127.0.0.1:70000", "::1", "", "[::1",
                              "192.0.2.1:2323"}) {
        pc::settings().listen = where;   // where the modem answers is fixed when its port opens
        open(0);
        command(0, "ATE0V0");
        EXPECT_EQ(command(0, "ATS0=1"), "4\r") << where;
        EXPECT_EQ(command(0, "AT"), "0\r") << where;
        asiquit(0);
    }
}

// --- who gets an incoming call ------------------------------------------------

// A caller on the loopback's port, sending first.
int rawcaller(int port, const std::string &first)
{
    const std::atomic<bool> stop{false};
    const int fd = callloopback(port, stop);
    if (fd >= 0 && !first.empty()) {
        EXPECT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
    }
    return fd;
}

// What a raw caller has been sent, once it has want bytes or the far end
// has hung up (eof), as machine time moves on in the modem's steps.
struct received {
    std::string bytes;
    bool eof = false;
};

class callscreentest : public modemtest {
protected:
    received readcaller(int fd, std::size_t want, bool untileof = false)
    {
        received r;
        hear({0}, [&](const heard &) {
            char buf[4096];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) != 0;) {
                if (n < 0)
                    return untileof ? false : r.bytes.size() >= want;
                r.bytes.append(buf, static_cast<std::size_t>(n));
            }
            r.eof = true;
            return true;
        });
        return r;
    }
};

// A chunk of the galaxy and its end mark, as the host sends them.
const std::string GALAXYEND = std::string("\x0f\x06\x01\x02\x03\x04\x05\x06\x07\x31", 10) +
                              std::string("\x0f\x00\x00\x00\x00\x00\x00\x00\x08\x17", 10);

TEST_F(callscreentest, ACallerOwingACodeRingsOnlyOnceItHasGivenIt)
{
    how.callcode = "s3cret";
    open(0);
    EXPECT_EQ(command(0, "ATE0V0S0=1"), "ATE0V0S0=1\r0\r");

    // Nothing from the caller's modem: no ring, and after ten seconds of
    // real time it is hung up and the modem listens again.
    int silent = rawcaller(port, "");
    const double from = pc::machinems();
    heard h = hear({0}, [&](const heard &) { return pc::machinems() - from >= 5000; });
    EXPECT_EQ(joined(h[0]), "");
    now += std::chrono::seconds(11);
    EXPECT_TRUE(readcaller(silent, 0, true).eof);
    close(silent);
    EXPECT_TRUE(awaitlistening(port, std::chrono::seconds(10)));

    // A wrong code: hung up at once, and never a ring.
    int wrong = rawcaller(port, "VXCALL secret\n");
    const received w = readcaller(wrong, 0, true);
    EXPECT_TRUE(w.eof);
    EXPECT_EQ(w.bytes, "");
    close(wrong);
    EXPECT_EQ(takeall(0), "");

    // The code: the call rings and is answered, the greeting kept off the line.
    int right = rawcaller(port, "VXCALL s3cret\nhello");
    h = hear({0}, [](const heard &sofar) { return joined(sofar[0]).find("hello") != std::string::npos; });
    EXPECT_EQ(joined(h[0]), "2\r1\rhello");
    close(right);
}

TEST_F(callscreentest, ACodeGivenToAHostThatAsksNoneIsTakenOffTheLine)
{
    connect();
    asiquit(0);
    asiquit(1);
    open(0);
    open(1);
    EXPECT_EQ(command(0, "ATE0V0S0=1"), "ATE0V0S0=1\r0\r");
    EXPECT_EQ(command(1, "ATE0V0"), "ATE0V0\r0\r");
    EXPECT_EQ(hmdial(1, ("127.0.0.1:" + std::to_string(port) + "#abc").c_str()), 0);
    const heard h = hear({0, 1}, [](const heard &sofar) {
        return joined(sofar[0]).find('1') != std::string::npos && joined(sofar[1]).find('1') != std::string::npos;
    });
    EXPECT_EQ(joined(h[0]), "2\r1\r");
    EXPECT_EQ(joined(h[1]), "1\r");
    EXPECT_EQ(pc::titlestate(), "connected to 127.0.0.1") << "the code is not shown";
    EXPECT_EQ(carry(1, 0, "packets"), "packets");
    // A code that is no word is no number.
    asiquit(1);
    open(1);
    EXPECT_EQ(command(1, "ATE0V0D127.0.0.1:2323#a;b"), "ATE0V0D127.0.0.1:2323#a;b\r4\r");
}

TEST_F(callscreentest, ACallerWhoNeverJoinsLeavesTheCallToTheNext)
{
    how.screencallers = true;
    open(0);
    EXPECT_EQ(command(0, "ATE0V0S0=1"), "ATE0V0S0=1\r0\r");
    const int first = rawcaller(port, "");
    heard h = hear({0}, [](const heard &sofar) { return joined(sofar[0]).find('1') != std::string::npos; });
    ASSERT_EQ(joined(h[0]), "2\r1\r");

    // The galaxy goes out; half a minute of machine time after its end the
    // caller that has not joined is hung up, and the program hears nothing.
    ASSERT_EQ(asiputb(0, GALAXYEND.data(), int(GALAXYEND.size())), int(GALAXYEND.size()));
    const received r = readcaller(first, 0, true);
    EXPECT_TRUE(r.eof);
    EXPECT_EQ(r.bytes, GALAXYEND);
    close(first);
    EXPECT_EQ(takeall(0), "");
    EXPECT_EQ(awaittitle("waiting for a call on port " + std::to_string(port) + " \u2014 the last caller never joined"),
              "waiting for a call on port " + std::to_string(port) + " \u2014 the last caller never joined");

    // The next caller, once its modem has had time to give a code and has
    // given none, is put through and sent the call from its start.
    ASSERT_EQ(asiputb(0, "later", 5), 5);
    const int next = rawcaller(port, "");
    // Not before: its modem's code could still be on the way.
    const double calledat = pc::machinems();
    hear({0}, [&](const heard &) { return pc::machinems() - calledat >= 3000; });
    char c;
    EXPECT_EQ(::recv(next, &c, 1, MSG_DONTWAIT), -1);
    later(std::chrono::seconds(3));
    EXPECT_EQ(readcaller(next, GALAXYEND.size() + 5).bytes, GALAXYEND + "later");
    EXPECT_EQ(takeall(0), "") << "no RING or CONNECT for a call the program already has";

    // It joins: the call is its own, and a drop is the call's end.
    ASSERT_EQ(::send(next, "\x09\x30\x05\x3e", 4, MSG_NOSIGNAL), 4);
    h = hear({0}, [](const heard &sofar) { return joined(sofar[0]).size() >= 4; });
    EXPECT_EQ(joined(h[0]), std::string("\x09\x30\x05\x3e", 4));
    const double joinedat = pc::machinems();
    hear({0}, [&](const heard &) { return pc::machinems() - joinedat >= pc::modem::JOINWAIT + 5000; });
    ASSERT_EQ(asiputb(0, "on", 2), 2);
    EXPECT_EQ(readcaller(next, 2).bytes, "on");
    close(next);
    h = hear({0}, [](const heard &sofar) { return !joined(sofar[0]).empty(); });
    EXPECT_EQ(joined(h[0]), "3\r");
    EXPECT_FALSE(islistening(port)) << "one call to a set-up";
}

} // namespace

namespace {

// A page's call as the web server hands it over: the modem's end of a
// socket pair (the other end the page's side), and who called.
struct pagecall {
    int page = -1;
    bool handed = false;
    pagecall()
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends) != 0)
            return;
        page = ends[0];
        pc::descriptor modemend(ends[1]);
        handed = pc::handincall(modemend, "page from 192.0.2.7");
    }
    ~pagecall()
    {
        if (page >= 0)
            close(page);
    }
};

} // namespace

// A page's call rings and is answered as a caller at the modem's port is;
// the window names the page.  While it is on the line (and once it has
// been, until the program sets the modem up again) no other page or
// caller gets through.
TEST_F(modemtest, APagesCallRingsAndIsAnsweredAsACallerAtThePort)
{
    EXPECT_FALSE(pagecall().handed) << "no modem answers yet";
    open(0);
    open(1);
    command(0, "ATE0V0S0=1");
    command(1, "ATE0V0");
    delay(50);   // the machine is serviced: the modem answers from now on
    pagecall first;
    ASSERT_TRUE(first.handed);
    const heard h = hear({0}, [](const heard &sofar) { return joined(sofar[0]).find('1') != std::string::npos; });
    EXPECT_EQ(joined(h[0]), "2\r1\r");
    EXPECT_EQ(pc::titlestate(), "connected to page from 192.0.2.7");
    EXPECT_FALSE(pagecall().handed) << "a second page while the call is up";
    ASSERT_EQ(hmdial(1, ("127.0.0.1:" + std::to_string(port)).c_str()), 0);
    EXPECT_EQ(joined(hear({1}, [](const heard &sofar) { return !sofar[0].empty(); })[0]), "7\r")
        << "a caller at the port while a page's call is up";

    ASSERT_EQ(write(first.page, "from the page", 13), 13);
    EXPECT_EQ(joined(hear({0}, [](const heard &sofar) { return joined(sofar[0]).size() >= 13; })[0]),
              "from the page");
    ASSERT_EQ(asiputb(0, "to the page", 11), 11);
    std::string got;
    for (auto until = steady_clock::now() + std::chrono::seconds(10); got.size() < 11 && steady_clock::now() < until;) {
        delay(50);
        char buf[64];
        const ssize_t n = read(first.page, buf, sizeof buf);
        if (n > 0)
            got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, "to the page");

    // The page leaves: NO CARRIER, and the next page is busy until the
    // program sets the modem to answer again.
    close(first.page);
    first.page = -1;
    EXPECT_EQ(joined(hear({0}, [](const heard &sofar) { return !sofar[0].empty(); })[0]), "3\r");
    delay(50);
    EXPECT_FALSE(pagecall().handed) << "one call to a set-up";
    EXPECT_EQ(command(0, "ATS0=1"), "0\r");
    delay(50);
    pagecall next;
    EXPECT_TRUE(next.handed);
    EXPECT_EQ(joined(hear({0}, [](const heard &sofar) { return joined(sofar[0]).find('1') != std::string::npos; })[0]),
              "2\r1\r");
}
