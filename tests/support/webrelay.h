// A page's line as a browser carries it, for the tests: the first TCP caller
// on the relay's port is carried over a WebSocket to a host's /line.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace webrelay {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// One call, byte for byte in binary messages; either side's end hangs up
// the other.
class relay {
public:
    // Port 0 lets the system pick a free port. The accept is queued before the thread starts,
    // because run() returns at once when it has no work; it is not renewed, so only the first
    // caller is carried.
    explicit relay(int webport) : webport_(webport), acceptor_(ioc_, tcp::endpoint(net::ip::address_v4::loopback(), 0))
    {
        port_ = acceptor_.local_endpoint().port();
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (!ec)
                call(std::move(s));
        });
        thread_ = std::thread([this] { ioc_.run(); });
    }
    // stop() makes run() return even with reads pending, and the join must come before the members
    // that thread uses are destroyed.
    ~relay()
    {
        ioc_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    // Whether the host's server took the page's call.
    bool called() const { return called_; }

private:
    // Runs on the relay's thread and blocks through the connect and the handshake; if either
    // fails, the caller's socket is closed.
    void call(tcp::socket user)
    {
        user_.emplace(std::move(user));
        beast::error_code ec;
        ws_.next_layer().connect(tcp::endpoint(net::ip::address_v4::loopback(), uint16_t(webport_)), ec);
        if (!ec)
            ws_.handshake("127.0.0.1:" + std::to_string(webport_), "/line", ec);
        if (ec) {
            user_->close(ec);
            return;
        }
        ws_.binary(true);
        called_ = true;
        fromuser();
        fromhost();
    }
    void fromuser()
    {
        user_->async_read_some(net::buffer(up_), [this](beast::error_code ec, std::size_t n) {
            if (ec) {
                ws_.async_close(websocket::close_code::normal, [](beast::error_code) {});
                return;
            }
            // The next read waits for this write to finish, since both use up_ and the stream
            // takes one async_write at a time.
            ws_.async_write(net::buffer(up_.data(), n), [this](beast::error_code wec, std::size_t) {
                if (!wec)
                    fromuser();
            });
        });
    }
    void fromhost()
    {
        ws_.async_read(down_, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                beast::error_code ignored;
                // Only the sending side is shut, so the caller reads end of file after the bytes
                // already written.
                user_->shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            net::async_write(*user_, down_.data(), [this](beast::error_code wec, std::size_t n) {
                // Dropping the bytes sent leaves down_ empty for the next message; otherwise they
                // would go out again.
                down_.consume(n);
                if (!wec)
                    fromhost();
            });
        });
    }

    int webport_, port_ = 0;
    // Declared ahead of the acceptor and the WebSocket stream, which are constructed from it.
    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::optional<tcp::socket> user_;
    websocket::stream<tcp::socket> ws_{ioc_};
    std::array<char, 4096> up_{};
    beast::flat_buffer down_;
    std::atomic<bool> called_{false};
    std::thread thread_;
};

} // namespace webrelay

using webrelay::relay;
