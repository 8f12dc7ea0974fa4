// The host's web server in this process, on a free loopback port, serving a
// folder of stand-in page files: what it serves and what it refuses, and the
// page's WebSocket handed to a modem that the test plays itself.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line/webhost.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// The modem that the test plays, as the hand-over knows it.
const int modem = 0;

constexpr auto PATIENCE = std::chrono::seconds(30);   // a guard only: every wait ends on what it waits for

int connectto(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Everything the server sends on s until it closes the connection.
std::string readtoend(int s)
{
    std::string all;
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            if (std::chrono::steady_clock::now() >= until)
                return all + "[the server never closed the connection]";
            continue;
        }
        char buf[4096];
        const ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0)
            return all;
        all.append(buf, size_t(n));
    }
}

// The bytes of a request sent whole, and the whole answer.
std::string roundtrip(int port, const std::string &request)
{
    const int s = connectto(port);
    if (s < 0)
        return "[no connection]";
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer = readtoend(s);
    close(s);
    return answer;
}

std::string get(int port, const std::string &target, const std::string &method = "GET")
{
    return roundtrip(port, method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
}

int status(const std::string &answer)
{
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12)
        return -1;
    return std::stoi(answer.substr(9, 3));
}

std::string body(const std::string &answer)
{
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// A folder with the page's files and, beside it and inside it, files the
// server must never give out.
struct pagefolder {
    tempdir root;
    const std::filesystem::path page = root.path() / "web";
    pagefolder()
    {
        std::filesystem::create_directories(page);
        for (const char *f : {"index.html", "userplayer.js", "userplayer.wasm", "userplayer.data", "favicon.png"})
            writefile(page / f, std::string("contents of ") + f);
        writefile(root.path() / "secret.txt", "SECRET beside the page");
        writefile(page / "notes.txt", "SECRET inside the folder");
    }
};

class webserver : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        port = freeport();
        ASSERT_TRUE(pc::startwebhost("127.0.0.1:" + std::to_string(port), folder.page, why)) << why;
        ASSERT_EQ(pc::webhostport(), port);
    }
    void TearDown() override
    {
        pc::answeringcalls(&modem, false);
        pc::stopwebhost();
    }

    pagefolder folder;
    int port = 0;
};

struct served {
    const char *target;
    int status;
    const char *contents;   // the body holds this (nullptr: not looked at)
    const char *type;       // the Content-Type (nullptr: not looked at)
};

TEST_F(webserver, ServesThePagesFilesAndNothingElse)
{
    const served table[] = {
        {"/", 200, "contents of index.html", "text/html"},
        {"/index.html", 200, "contents of index.html", "text/html"},
        {"/index.html?robot=2", 200, "contents of index.html", "text/html"},
        {"/?robot=2", 200, "contents of index.html", nullptr},
        {"/userplayer.js", 200, "contents of userplayer.js", "text/javascript"},
        {"/userplayer.wasm", 200, "contents of userplayer.wasm", "application/wasm"},
        {"/userplayer.data", 200, "contents of userplayer.data", "application/octet-stream"},
        {"/favicon.png", 200, "contents of favicon.png", "image/png"},
        {"/notes.txt", 404, nullptr, nullptr},
        {"/secret.txt", 404, nullptr, nullptr},
        {"/../secret.txt", 404, nullptr, nullptr},
        {"/../../../../etc/passwd", 404, nullptr, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr, nullptr},
        {"/%2E%2E%2Fsecret.txt", 404, nullptr, nullptr},
        {"/..%2fsecret.txt", 404, nullptr, nullptr},
        {"/..\\secret.txt", 404, nullptr, nullptr},
        {"/userplayer.js/../../secret.txt", 404, nullptr, nullptr},
        {"/index.html/../notes.txt", 404, nullptr, nullptr},
        {"/./index.html", 404, nullptr, nullptr},
        {"//index.html", 404, nullptr, nullptr},
        {"/index.html/", 404, nullptr, nullptr},
        {"/INDEX.HTML", 404, nullptr, nullptr},
        {"/index.html%00", 404, nullptr, nullptr},
        {"/%69ndex.html", 404, nullptr, nullptr},
        {"/etc/passwd", 404, nullptr, nullptr},
        {"http://x/../secret.txt", 404, nullptr, nullptr},
        {"http://x/index.html", 404, nullptr, nullptr},
        {"*", 404, nullptr, nullptr},
        {"/line", 400, "WebSocket", nullptr},
    };
    for (const served &c : table) {
        SCOPED_TRACE(c.target);
        const std::string answer = get(port, c.target);
        EXPECT_EQ(status(answer), c.status) << answer;
        EXPECT_EQ(answer.find("SECRET"), std::string::npos) << answer;
        if (c.contents) {
            EXPECT_NE(body(answer).find(c.contents), std::string::npos) << answer;
        }
        if (c.type) {
            EXPECT_NE(answer.find(std::string("Content-Type: ") + c.type), std::string::npos) << answer;
        }
    }
    // A HEAD gives the length and no body; any other method is refused.
    const std::string head = get(port, "/userplayer.js", "HEAD");
    EXPECT_EQ(status(head), 200) << head;
    EXPECT_NE(head.find("Content-Length: 25"), std::string::npos) << head;
    EXPECT_EQ(body(head), "");
    for (const char *method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(status(get(port, "/", method)), 405);
    }
}

TEST_F(webserver, ServesSeveralRequestsOnOneConnection)
{
    const int s = connectto(port);
    ASSERT_GE(s, 0);
    const std::string two = "GET /userplayer.js HTTP/1.1\r\nHost: x\r\n\r\n"
                            "GET /userplayer.wasm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    send(s, two.data(), two.size(), MSG_NOSIGNAL);
    const std::string answers = readtoend(s);
    close(s);
    EXPECT_NE(answers.find("contents of userplayer.js"), std::string::npos) << answers;
    EXPECT_NE(answers.find("contents of userplayer.wasm"), std::string::npos) << answers;
}

TEST_F(webserver, RefusesHostileRequestsAndServesOn)
{
    struct hostile {
        const char *what;
        std::string request;
        int status;
    };
    const hostile table[] = {
        {"no HTTP at all", "GARBAGE\r\n\r\n", 400},
        {"a bad version", "GET / HTTP/9\r\n\r\n", 400},
        {"binary", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11) + "\r\n\r\n", 400},
        {"a huge header", "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"many headers", "GET / HTTP/1.1\r\n" + [] {
             std::string h;
             for (int i = 0; i < 2000; ++i)
                 h += "X-" + std::to_string(i) + ": y\r\n";
             return h;
         }() + "\r\n", 431},
        {"a body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 413},
        {"a bad length", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
        {"a WebSocket of another version",
         "GET /line HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         400},
        {"a WebSocket without its key",
         "GET /line HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n",
         400},
        {"a WebSocket from another site's page",
         "GET /line HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://elsewhere.example\r\nConnection: Upgrade\r\n"
         "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         403},
        {"a WebSocket from a page with no address",
         "GET /line HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: null\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         403},
        {"a WebSocket elsewhere",
         "GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         404},
    };
    pc::answeringcalls(&modem, true);
    for (const hostile &c : table) {
        SCOPED_TRACE(c.what);
        const std::string answer = roundtrip(port, c.request);
        EXPECT_EQ(status(answer), c.status) << answer;
        EXPECT_EQ(status(get(port, "/")), 200) << "the server serves on";
        pc::incomingcall call;
        EXPECT_FALSE(pc::takeincomingcall(&modem, call)) << "the modem heard of it";
    }
    // A connection that sends half a request and stops is closed in time;
    // meanwhile others are served.
    const int slow = connectto(port);
    ASSERT_GE(slow, 0);
    send(slow, "GET / HT", 8, MSG_NOSIGNAL);
    EXPECT_EQ(status(get(port, "/")), 200);
    EXPECT_EQ(readtoend(slow), "");
    close(slow);
}

TEST_F(webserver, TurnsAwayConnectionsBeyondItsLimitAndServesOnceTheyGo)
{
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(connectto(port));
    // The first ones hold their places; those beyond the limit hear why
    // they are turned away.
    int turnedaway = 0;
    for (int i = 32; i < 40; ++i) {
        const std::string answer = readtoend(idle[size_t(i)]);
        turnedaway += status(answer) == 503 && answer.find("too many connections") != std::string::npos;
    }
    EXPECT_EQ(turnedaway, 8);
    for (int s : idle)
        close(s);
    // Once the server has seen them go it serves again.
    int answer = -1;
    for (auto until = std::chrono::steady_clock::now() + PATIENCE;
         answer != 200 && std::chrono::steady_clock::now() < until;)
        answer = status(get(port, "/"));
    EXPECT_EQ(answer, 200);
}

TEST(webserverfolder, SaysHowToBuildThePageWhenItIsNotBuilt)
{
    const tempdir empty;
    std::string why;
    const int port = freeport();
    ASSERT_TRUE(pc::startwebhost("127.0.0.1:" + std::to_string(port), empty.path() / "web", why)) << why;
    const std::string index = get(port, "/");
    EXPECT_EQ(status(index), 404);
    EXPECT_NE(body(index).find("make web"), std::string::npos) << index;
    const std::string wasm = get(port, "/userplayer.wasm");
    EXPECT_EQ(status(wasm), 404);
    EXPECT_NE(body(wasm).find("make web"), std::string::npos) << wasm;
    pc::stopwebhost();
}

TEST(webserverfolder, SaysWhyItCannotServe)
{
    std::string why;
    EXPECT_FALSE(pc::startwebhost("127.0.0.1", "/nonexistent", why)) << "no port";
    EXPECT_NE(why.find("[ADDR:]PORT"), std::string::npos) << why;
    EXPECT_EQ(pc::webhostport(), 0);

    int held = 0;
    const int s = listenonloopback(held);
    ASSERT_GE(s, 0);
    why.clear();
    EXPECT_FALSE(pc::startwebhost("127.0.0.1:" + std::to_string(held), "/nonexistent", why));
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    close(s);
}

// The test's side of a page's call: a WebSocket client on /line.
struct page {
    net::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};

    // Whether the server took the call, made as a browser makes it from the
    // page the host served: naming that page.
    bool call(int port, beast::error_code &ec)
    {
        ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), uint16_t(port)), ec);
        if (ec)
            return false;
        const std::string host = "127.0.0.1:" + std::to_string(port);
        ws.set_option(websocket::stream_base::decorator(
            [host](websocket::request_type &req) { req.set(beast::http::field::origin, "http://" + host); }));
        ws.handshake(host, "/line", ec);
        if (ec)
            return false;
        ws.binary(true);
        return true;
    }
};

// A page's call that the server refuses: its answer.
std::string refusedcall(int port)
{
    return roundtrip(port, "GET /line HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
}

// What arrives on the modem's end of the call until n bytes or its end.
std::string readline(int fd, std::size_t n, bool &ended)
{
    std::string got;
    ended = false;
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    while (got.size() < n && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[65536];
        const ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
            ended = true;
            return got;
        }
        if (r > 0)
            got.append(buf, size_t(r));
    }
    return got;
}

bool lineends(int fd)
{
    bool ended = false;
    const std::string more = readline(fd, 1 << 20, ended);
    return ended && more.empty();
}

TEST_F(webserver, APagesCallReachesTheModemOnlyWhileItAnswers)
{
    beast::error_code ec;
    {
        const std::string busy = refusedcall(port);
        EXPECT_EQ(status(busy), 503) << "the modem is not answering: " << busy;
        EXPECT_NE(body(busy).find("busy"), std::string::npos) << busy;
    }

    pc::answeringcalls(&modem, true);
    page first;
    ASSERT_TRUE(first.call(port, ec)) << ec.message();
    {
        const std::string busy = refusedcall(port);
        EXPECT_EQ(status(busy), 503) << "a call waits already: " << busy;
        EXPECT_NE(body(busy).find("busy"), std::string::npos) << busy;
    }
    pc::incomingcall call;
    ASSERT_TRUE(pc::takeincomingcall(&modem, call));
    EXPECT_EQ(call.caller, "page from 127.0.0.1");
    {
        const std::string busy = refusedcall(port);
        EXPECT_EQ(status(busy), 503) << "the modem has its call: " << busy;
        EXPECT_NE(body(busy).find("busy"), std::string::npos) << busy;
    }

    // The line's bytes both ways, any number in a message.
    first.ws.write(net::buffer(std::string("ATZ\r")));
    first.ws.write(net::buffer(std::string(10000, '\x7f')));
    bool ended = false;
    EXPECT_EQ(readline(call.line.get(), 10004, ended), "ATZ\r" + std::string(10000, '\x7f'));
    const std::string back = std::string("\0\x01\xff galaxy", 10);
    ASSERT_EQ(send(call.line.get(), back.data(), back.size(), MSG_NOSIGNAL), ssize_t(back.size()));
    std::string heard;
    while (heard.size() < back.size()) {
        beast::flat_buffer b;
        first.ws.read(b, ec);
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_TRUE(first.ws.got_binary());
        heard += beast::buffers_to_string(b.data());
    }
    EXPECT_EQ(heard, back);

    // The page hangs up: the modem's end reads the end of the call.
    first.ws.close(websocket::close_code::normal, ec);
    EXPECT_TRUE(lineends(call.line.get()));

    // A call dropped before the modem took it is hung up too, when the
    // modem stops answering.
    pc::answeringcalls(&modem, true);
    page dropped;
    ASSERT_TRUE(dropped.call(port, ec)) << ec.message();
    pc::answeringcalls(&modem, false);
    beast::flat_buffer b;
    dropped.ws.read(b, ec);
    EXPECT_EQ(ec, websocket::error::closed) << ec.message();
}

// The modem answers, the page calls, the modem takes the call.
void answered(int port, page &p, pc::incomingcall &call)
{
    pc::answeringcalls(&modem, true);
    beast::error_code ec;
    ASSERT_TRUE(p.call(port, ec)) << ec.message();
    ASSERT_TRUE(pc::takeincomingcall(&modem, call));
}

TEST_F(webserver, TheHostHangingUpClosesThePagesWebSocket)
{
    page p;
    pc::incomingcall call;
    ASSERT_NO_FATAL_FAILURE(answered(port, p, call));
    call.line.reset();
    beast::error_code ec;
    beast::flat_buffer b;
    p.ws.read(b, ec);
    EXPECT_EQ(ec, websocket::error::closed) << ec.message();
    EXPECT_EQ(p.ws.reason().code, websocket::close_code::normal);
}

// A page that breaks the line's rules loses its call, with a reason; the
// server serves on.
TEST_F(webserver, AMessageThatIsNoLineByteEndsTheCall)
{
    struct breach {
        const char *what;
        bool text;
        std::size_t size;
        websocket::close_code code;
        // Whether the page surely reads the reason: the server stops
        // reading a message too big at its head, and the rest of it may
        // meet a connection already closed.
        bool certain;
    };
    const breach table[] = {
        {"a text message", true, 4, websocket::close_code::policy_error, true},
        {"a message too big", false, 70000, websocket::close_code::too_big, false},
    };
    for (const breach &c : table) {
        SCOPED_TRACE(c.what);
        page p;
        pc::incomingcall call;
        ASSERT_NO_FATAL_FAILURE(answered(port, p, call));
        beast::error_code ec;
        p.ws.text(c.text);
        p.ws.write(net::buffer(std::string(c.size, 'A')), ec);
        beast::flat_buffer b;
        while (!ec)
            p.ws.read(b, ec);
        if (c.certain || ec == websocket::error::closed) {
            EXPECT_EQ(ec, websocket::error::closed) << ec.message();
            EXPECT_EQ(p.ws.reason().code, c.code);
        }
        EXPECT_TRUE(lineends(call.line.get())) << "the modem hears the call end, and no byte of it";
        EXPECT_EQ(status(get(port, "/")), 200);
    }
}

} // namespace
