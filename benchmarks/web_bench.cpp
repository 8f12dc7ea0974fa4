// What a page's call adds to the line: one packet's round trip from the
// page's WebSocket through the host's web server to the modem's end of the
// call and back, beside the same round trip over a plain loopback TCP
// connection, as a TCP call has it.
#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line/webhost.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

const std::string PACKET = "\x02\x10\x30\x01\x02\x03\x04\x05\x06\x07\x08\x03";   // a packet's size on the line

// n bytes from fd, waiting for them.
bool readall(int fd, char *to, std::size_t n)
{
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return false;
        const ssize_t got = recv(fd, to, n, 0);
        if (got <= 0)
            return false;
        to += got;
        n -= std::size_t(got);
    }
    return true;
}

const int modem = 0;   // the hand-over's name for the benchmark's modem

void pagecall(benchmark::State &state)
{
    std::string why;
    // A free port of the loopback's, found by binding to port 0.
    net::io_context ioc;
    tcp::acceptor probe(ioc, tcp::endpoint(net::ip::address_v4::loopback(), 0));
    const int port = probe.local_endpoint().port();
    probe.close();
    if (!pc::startwebhost("127.0.0.1:" + std::to_string(port), "/nonexistent", why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    pc::answeringcalls(&modem, true);
    websocket::stream<tcp::socket> ws(ioc);
    ws.next_layer().connect(tcp::endpoint(net::ip::address_v4::loopback(), uint16_t(port)));
    ws.next_layer().set_option(tcp::no_delay(true));
    ws.handshake("127.0.0.1", "/line");
    ws.binary(true);
    pc::incomingcall call;
    if (!pc::takeincomingcall(&modem, call)) {
        state.SkipWithError("the call was not handed over");
        return;
    }
    char buf[64];
    beast::flat_buffer back;
    for (auto _ : state) {
        ws.write(net::buffer(PACKET));
        if (!readall(call.line.get(), buf, PACKET.size())) {
            state.SkipWithError("the packet did not arrive");
            break;
        }
        send(call.line.get(), buf, PACKET.size(), MSG_NOSIGNAL);
        std::size_t heard = 0;
        while (heard < PACKET.size()) {
            back.clear();
            heard += ws.read(back);
        }
    }
    ws.close(websocket::close_code::normal);
    pc::stopwebhost();
}
BENCHMARK(pagecall)->UseRealTime();

void tcpcall(benchmark::State &state)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    connect(caller, reinterpret_cast<sockaddr *>(&a), sizeof a);
    const int answered = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(answered, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buf[64];
    for (auto _ : state) {
        send(caller, PACKET.data(), PACKET.size(), MSG_NOSIGNAL);
        if (!readall(answered, buf, PACKET.size())) {
            state.SkipWithError("the packet did not arrive");
            break;
        }
        send(answered, buf, PACKET.size(), MSG_NOSIGNAL);
        if (!readall(caller, buf, PACKET.size())) {
            state.SkipWithError("the packet did not come back");
            break;
        }
    }
    close(caller);
    close(answered);
    close(listener);
}
BENCHMARK(tcpcall)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
