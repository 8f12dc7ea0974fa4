// The host's web server.  Boost.Beast reads the HTTP and the WebSocket; one
// thread runs every connection asynchronously, each with a deadline, so a
// slow or hostile client holds nothing up but itself.  The page's files
// come from a fixed list: no part of a request's path ever reaches the
// file system.
#include "platform/line/webhost.h"

#include "platform/line/modem.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <thread>

#ifndef VX_WEBDIR
#define VX_WEBDIR "build-web/web"
#endif

namespace pc {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using local = net::local::stream_protocol;

// The page's own files: the request's path (without its query) must be one
// of these exactly, and names the file it gets.
struct pagefile {
    const char *path, *file, *type;
};
constexpr pagefile PAGEFILES[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/userplayer.js", "userplayer.js", "text/javascript"},
    {"/userplayer.wasm", "userplayer.wasm", "application/wasm"},
    {"/userplayer.data", "userplayer.data", "application/octet-stream"},
    {"/favicon.png", "favicon.png", "image/png"},
};
constexpr const char *LINEPATH = "/line";

constexpr std::size_t MAXCONNECTIONS = 32;          // at once; more are refused
constexpr std::size_t HEADERMAX = 8192;             // bytes of a request's head
constexpr std::size_t MESSAGEMAX = 64 * 1024;       // bytes of one message on the line
constexpr auto REQUESTTIME = std::chrono::seconds(10);   // for a request to arrive, and between them
constexpr auto LINEIDLE = std::chrono::seconds(60);       // a page that answers no ping for this long is gone

const char *const NOTBUILT =
    "<!doctype html><title>Vextara</title><p>The page is not built on this host: build it with "
    "<code>make web</code> in the game's source folder, then reload.</p>\n";

std::string readwhole(const std::filesystem::path &file, bool &found)
{
    std::ifstream in(file, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream all;
    if (found)
        all << in.rdbuf();
    return all.str();
}

// An address as a player reads it: an IPv4 caller on the IPv6 socket
// without its prefix.
std::string addresstext(const tcp::endpoint &e)
{
    const net::ip::address a = e.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

class server;

// A call: the page's WebSocket on one side, the modem's end of a socket
// pair on the other, every byte passed on as it comes.  The page's binary
// messages carry the line; anything else ends the call.  Whichever side
// leaves, the other is hung up.
class linecall : public std::enable_shared_from_this<linecall> {
public:
    linecall(websocket::stream<beast::tcp_stream> ws, local::socket line)
        : ws_(std::move(ws)), line_(std::move(line))
    {
    }

    template <class Request> void start(const Request &req)
    {
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = REQUESTTIME;
        t.idle_timeout = LINEIDLE;
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.read_message_max(MESSAGEMAX);
        ws_.binary(true);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                self->line_.close(ec);   // the caller left before the call was made
                return;
            }
            self->readpage();
            self->readline();
        });
    }

private:
    void readpage()
    {
        ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->hangupline();
                return;
            }
            if (!self->ws_.got_binary()) {
                self->reason_ = {websocket::close_code::policy_error, "the line carries binary messages only"};
                self->hangupline();
                return;
            }
            net::async_write(self->line_, self->in_.data(), [self](beast::error_code wec, std::size_t n) {
                self->in_.consume(n);
                if (wec)
                    self->hangupline();
                else
                    self->readpage();
            });
        });
    }

    void readline()
    {
        line_.async_read_some(net::buffer(out_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) {
                // The host hung up, or the page's side has ended the call.
                self->ws_.async_close(self->reason_, [self](beast::error_code) {});
                return;
            }
            self->ws_.async_write(net::buffer(self->out_.data(), n), [self](beast::error_code wec, std::size_t) {
                if (wec)
                    self->hangupline();
                else
                    self->readline();
            });
        });
    }

    // The modem's end reads the end of the call; the wait for the modem's
    // bytes ends too, and closes the WebSocket.
    void hangupline()
    {
        beast::error_code ignored;
        line_.shutdown(local::socket::shutdown_both, ignored);
        line_.cancel(ignored);
    }

    websocket::stream<beast::tcp_stream> ws_;
    local::socket line_;
    beast::flat_buffer in_;
    std::array<char, 4096> out_{};
    websocket::close_reason reason_{websocket::close_code::normal, "the host hung up"};
};

// One client's requests, one after the other, each within REQUESTTIME.
class session : public std::enable_shared_from_this<session> {
public:
    session(tcp::socket s, server &srv);
    ~session();
    void start() { read(); }

private:
    void read();
    void onrequest(beast::error_code ec);
    void reply(http::status status, std::string body, const char *type, bool keepalive);
    void refuse(http::status status, const std::string &why);
    void call();

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    server &srv_;
    std::string from_;
};

class server {
public:
    explicit server(const std::filesystem::path &dir) : dir_(dir), acceptor_(ioc_) {}
    ~server() { stop(); }
    server(const server &) = delete;
    server &operator=(const server &) = delete;

    bool listen(const std::string &listenat, std::string &why)
    {
        std::string host, port;
        if (!modem::parselisten(listenat, host, port)) {
            why = "not [ADDR:]PORT";
            return false;
        }
        beast::error_code ec;
        tcp::resolver resolver(ioc_);
        const auto found = resolver.resolve(host.empty() ? "::" : host, port, tcp::resolver::passive, ec);
        std::vector<tcp::endpoint> tries;
        if (!ec)
            for (const auto &r : found)
                tries.push_back(r.endpoint());
        if (host.empty())
            tries.emplace_back(tcp::v4(), static_cast<unsigned short>(std::stoi(port)));
        for (const tcp::endpoint &at : tries) {
            acceptor_.close(ec);
            if (acceptor_.open(at.protocol(), ec))
                continue;
            acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
            if (at.protocol() == tcp::v6())
                acceptor_.set_option(net::ip::v6_only(false), ec);
            if (!acceptor_.bind(at, ec) && !acceptor_.listen(net::socket_base::max_listen_connections, ec))
                return true;
        }
        why = ec ? ec.message() : "no address to serve on";
        return false;
    }

    void run()
    {
        accept();
        thread_ = std::thread([this] { ioc_.run(); });
    }

    void stop()
    {
        ioc_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    int port() const
    {
        beast::error_code ec;
        const auto e = acceptor_.local_endpoint(ec);
        return ec ? 0 : e.port();
    }

    const std::filesystem::path &dir() const { return dir_; }
    std::size_t &sessions() { return sessions_; }

private:
    void accept()
    {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (!ec) {
                s.set_option(tcp::no_delay(true), ec);
                if (sessions_ >= MAXCONNECTIONS)
                    turnaway(std::move(s));
                else
                    std::make_shared<session>(std::move(s), *this)->start();
            }
            accept();
        });
    }

    // One client too many: a short answer, and the connection closed.
    static void turnaway(tcp::socket s)
    {
        static const std::string busy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 34\r\n"
            "Connection: close\r\n\r\nThe host has too many connections\n";
        auto held = std::make_shared<tcp::socket>(std::move(s));
        net::async_write(*held, net::buffer(busy), [held](beast::error_code, std::size_t) {
            beast::error_code ignored;
            held->shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    std::filesystem::path dir_;
    std::size_t sessions_ = 0;   // on the server's thread only; outlives the sessions the context holds
    net::io_context ioc_{1};
    tcp::acceptor acceptor_;
    std::thread thread_;
};

session::session(tcp::socket s, server &srv) : stream_(std::move(s)), buffer_(HEADERMAX * 2), srv_(srv)
{
    beast::error_code ec;
    const auto peer = stream_.socket().remote_endpoint(ec);
    from_ = ec ? "a page" : addresstext(peer);
    ++srv_.sessions();
}

session::~session() { --srv_.sessions(); }

void session::read()
{
    parser_.emplace();
    parser_->header_limit(HEADERMAX);
    parser_->body_limit(0);
    stream_.expires_after(REQUESTTIME);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onrequest(ec); });
}

// A browser names the page that opens a WebSocket: only the page this
// host served may call it, or any site its player visits could have the
// browser call the host.  A caller that is no browser names none, and may
// call as it could at the modem's own port.
bool ownpage(const http::request<http::empty_body> &req)
{
    const auto origin = req.find(http::field::origin);
    if (origin == req.end())
        return true;
    const beast::string_view from = origin->value();
    for (const beast::string_view scheme : {"http://", "https://"})
        if (beast::iequals(from.substr(0, scheme.size()), scheme))
            return beast::iequals(from.substr(scheme.size()), req[http::field::host]) &&
                   !req[http::field::host].empty();
    return false;
}

void session::onrequest(beast::error_code ec)
{
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset || ec == net::error::eof) {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        return;
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        refuse(http::status::request_header_fields_too_large, "The request's head is too long.\n");
        return;
    }
    if (ec == http::error::body_limit) {
        refuse(http::status::payload_too_large, "The page takes no request with a body.\n");
        return;
    }
    if (ec) {
        refuse(http::status::bad_request, "That is no HTTP request this host understands (" + ec.message() + ").\n");
        return;
    }
    const auto &req = parser_->get();
    std::string_view target(req.target().data(), req.target().size());
    target = target.substr(0, target.find('?'));
    if (websocket::is_upgrade(req)) {
        if (target != LINEPATH)
            refuse(http::status::not_found, "Nothing is here.\n");
        else if (req[http::field::sec_websocket_version] != "13" || req[http::field::sec_websocket_key].empty())
            // Refused before the modem hears of it: a call it could not make
            // would have rung for nothing.
            refuse(http::status::bad_request, "The line is a WebSocket of version 13.\n");
        else if (!ownpage(req))
            refuse(http::status::forbidden, "Only this host's own page calls it: open http://" +
                                                std::string(req[http::field::host]) + "/\n");
        else
            call();
        return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
        refuse(http::status::method_not_allowed, "The page is only read.\n");
        return;
    }
    if (target == LINEPATH) {
        refuse(http::status::bad_request, "The line is a WebSocket: the page calls it.\n");
        return;
    }
    for (const pagefile &f : PAGEFILES) {
        if (target != f.path)
            continue;
        bool found = false;
        std::string body = readwhole(srv_.dir() / f.file, found);
        if (!found) {
            if (std::string_view(f.file) == "index.html")
                reply(http::status::not_found, NOTBUILT, "text/html; charset=utf-8", req.keep_alive());
            else
                reply(http::status::not_found, "The page is not built on this host: build it with make web.\n",
                      "text/plain; charset=utf-8", req.keep_alive());
            return;
        }
        if (req.method() == http::verb::head) {
            http::response<http::empty_body> res{http::status::ok, req.version()};
            res.set(http::field::content_type, f.type);
            res.content_length(body.size());
            res.keep_alive(req.keep_alive());
            auto held = std::make_shared<http::response<http::empty_body>>(std::move(res));
            http::async_write(stream_, *held, [self = shared_from_this(), held](beast::error_code wec, std::size_t) {
                if (!wec && held->keep_alive())
                    self->read();
            });
            return;
        }
        reply(http::status::ok, std::move(body), f.type, req.keep_alive());
        return;
    }
    reply(http::status::not_found, "Nothing is here.\n", "text/plain; charset=utf-8", req.keep_alive());
}

void session::reply(http::status status, std::string body, const char *type, bool keepalive)
{
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-cache");
    res->body() = std::move(body);
    res->keep_alive(keepalive);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
        if (!ec && res->keep_alive()) {
            self->read();
            return;
        }
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
}

// A request that is refused: the answer, and the connection closed, since
// what follows it on the connection cannot be trusted.
void session::refuse(http::status status, const std::string &why)
{
    reply(status, why, "text/plain; charset=utf-8", false);
}

// The page calls: its end and the modem's are a pair of sockets; the modem
// rings and answers as for a caller at its port, or the page hears that the
// host is busy.
void session::call()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        refuse(http::status::service_unavailable, "The host cannot take a call now.\n");
        return;
    }
    descriptor mine(ends[0]), modemend(ends[1]);
    if (!handincall(modemend, "page from " + from_)) {
        refuse(http::status::service_unavailable, "The host is busy: it has a call, or is not answering.\n");
        return;
    }
    beast::error_code ec;
    local::socket line(stream_.get_executor());
    line.assign(local(), mine.release(), ec);
    auto c = std::make_shared<linecall>(websocket::stream<beast::tcp_stream>(std::move(stream_)), std::move(line));
    c->start(parser_->release());
}

// The hand-over between the server's thread and the modem.
std::mutex handover;
const void *answerer = nullptr;   // the modem that answers the pages, if one does
std::optional<incomingcall> waiting;

// After the hand-over, so that at exit its thread stops before the
// hand-over goes.
std::unique_ptr<server> theserver;

} // namespace

std::filesystem::path defaultwebdir() { return VX_WEBDIR; }

bool startwebhost(const std::string &listenat, const std::filesystem::path &dir, std::string &why)
{
    stopwebhost();
    auto s = std::make_unique<server>(dir);
    if (!s->listen(listenat, why))
        return false;
    s->run();
    theserver = std::move(s);
    return true;
}

void stopwebhost()
{
    if (theserver)
        theserver->stop();
    theserver.reset();
}

int webhostport() { return theserver ? theserver->port() : 0; }

void answeringcalls(const void *modem, bool on)
{
    std::optional<incomingcall> dropped;   // closed outside the lock
    const std::lock_guard<std::mutex> lock(handover);
    if (on && !answerer)
        answerer = modem;
    if (!on && answerer == modem) {
        answerer = nullptr;
        dropped.swap(waiting);
    }
}

bool takeincomingcall(const void *modem, incomingcall &call)
{
    const std::lock_guard<std::mutex> lock(handover);
    if (answerer != modem || !waiting)
        return false;
    call = std::move(*waiting);
    waiting.reset();
    answerer = nullptr;
    return true;
}

bool handincall(descriptor &line, const std::string &caller)
{
    const std::lock_guard<std::mutex> lock(handover);
    if (!answerer || waiting)
        return false;
    waiting = incomingcall{std::move(line), caller};
    return true;
}

} // namespace pc
