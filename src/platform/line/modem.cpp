// The virtual Hayes modem.  Every socket is non-blocking and looked at only
// when the machine services its ports, so the program never waits on the
// network except for a name lookup when it dials.
#include "platform/line/modem.h"

#include "platform/line/callerscreen.h"
#include "platform/line/serialline.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/line/webhost.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#ifdef __EMSCRIPTEN__
#include "platform/faces/page/webcall.h"
#endif

namespace pc {

namespace {

constexpr std::size_t LINEMAX = 128;      // the longest command line the modem holds
constexpr double RINGPERIOD = 2000;       // milliseconds between rings, and from the answer to CONNECT
constexpr auto DIALTIMEOUT = std::chrono::seconds(30);   // real time: the network keeps no machine time
// A busy or unanswered number is dialled again this often, for this long
// after its first failure: real time, since it waits for a person at the
// other end, whatever the machine's clock.
constexpr auto REDIALPERIOD = std::chrono::seconds(5);
constexpr auto REDIALFOR = std::chrono::minutes(2);
const char *const GIVESUP = " \u2014 ESC gives up";   // while the program waits on the modem
const char *const NOTJOINED = " \u2014 the last caller never joined";
constexpr double SILENCE = 10000;         // milliseconds without a byte before the line counts as silent
// A caller's modem sends its call code at once, with the call: one that
// has said nothing of it this long after the call came sends none.  A host
// that asks for a code waits longer for it (a slow line) than one that only
// takes a code off the line.  Real time: it is the network's.
constexpr auto GREETWAIT = std::chrono::seconds(2);
constexpr auto CODEWAIT = std::chrono::seconds(10);
// What the modem keeps of a call whose caller has not joined, to send the
// next caller: a galaxy and many hours of an idle game.
constexpr std::size_t TRANSCRIPTMAX = 1 << 20;

// A packet written right behind another must not wait for the first one's
// acknowledgement (a round trip over the internet): calls go out unbuffered.
void nodelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The address of the other end of a call, as numbers.  Not its port: a
// caller's is whichever its system lent the call, and tells a player nothing.
std::string peername(int fd)
{
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    char host[NI_MAXHOST];
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0 ||
        ::getnameinfo(reinterpret_cast<sockaddr *>(&sa), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return "the caller";
    const std::string h = host;
    return h.starts_with("::ffff:") ? h.substr(7) : h;   // an IPv4 caller on the IPv6 socket
}

// Whole seconds until t, at least one (a countdown that has not yet run out).
long secondsuntil(std::chrono::steady_clock::time_point t, std::chrono::steady_clock::time_point now)
{
    const auto left = std::chrono::ceil<std::chrono::seconds>(t - now).count();
    return left < 1 ? 1 : static_cast<long>(left);
}

// "HOST:PORT", "[V6ADDR]:PORT" or a bare "HOST" (port left empty).  A text
// with several colons and no brackets is a bare IPv6 address.
bool splithostport(const std::string &text, std::string &host, std::string &port)
{
    port.clear();
    if (!text.empty() && text[0] == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (rest.empty())
            return true;
        if (rest[0] != ':')
            return false;
        port = rest.substr(1);
        return !port.empty();
    }
    const auto colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
        host = text;
        return true;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    return !port.empty();
}

bool validport(const std::string &port)
{
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
        return false;
    const long n = std::stol(port);
    return n >= 1 && n <= 65535;
}

// Up to three digits at s[i]; absent digits read as 0 unless required.
bool readnumber(const std::string &s, std::size_t &i, int &value, bool required)
{
    const std::size_t start = i;
    value = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 4)
        value = value * 10 + (s[i++] - '0');
    if (i == start)
        return !required;
    return value <= 255;
}

// How telling a failed dial is: of several addresses, the most telling
// outcome is reported.
int rank(modem::result r)
{
    switch (r) {
    case modem::busy: return 3;
    case modem::noanswer: return 2;
    case modem::nocarrier: return 1;
    default: return 0;
    }
}

using addrlist = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// A listening address that only this machine can call: no router is asked.
bool loopback(const std::string &host)
{
    return host == "localhost" || host.starts_with("127.") || host == "::1";
}

} // namespace

modem::modem(std::string listenat, realclock now) : modem(std::move(listenat), std::move(now), answering{}) {}

modem::modem(std::string listenat, realclock now, answering how)
    : listenat_(std::move(listenat)), now_(std::move(now)), how_(std::move(how))
{
    std::string host, port;
    if (!parselisten(listenat_, host, port) || loopback(host))
        how_.askrouter = false;
}

// The router keeps the port open while the modem listens and while a call
// that came in through it lasts; it is given back once the modem is deaf.
// A modem that never listens (the user's) never starts the router's thread.
void modem::tellrouter()
{
    const bool open = listener_ || (incoming_ && state_ != state::idle);
    if (!router_ && open && how_.askrouter) {
        std::string host, port;
        parselisten(listenat_, host, port);
        router_ = std::make_unique<router>(host);
    }
    if (router_)
        router_->want(open ? std::stoi(listeningport()) : 0);
}

// Gone, it answers no page either.
modem::~modem() { answeringcalls(this, false); }

void modem::service()
{
    acceptcallers();
    tellrouter();
    if (state_ == state::ringing)
        ringcaller();
    else if (state_ == state::dialling)
        checkdialling();
    else if (state_ == state::online && (ontrial_ || !transcript_.empty()))
        checkjoined();
    else if (state_ == state::idle && redialdue_ && now_() >= redialat_)
        redial();
}

std::size_t modem::send(const char *bytes, std::size_t n)
{
    // A call on trial keeps all the program sends, for the next caller too.
    if ((ontrial_ && state_ != state::idle && state_ != state::dialling) ||
        (state_ == state::online && !transcript_.empty())) {
        record(bytes, n);
        return n;
    }
    if (state_ == state::online) {
#ifdef __EMSCRIPTEN__
        if (n > 0 && firstsent_ < 0)
            firstsent_ = machinems();
        return web_->send(bytes, n);
#endif
        const ssize_t sent = ::send(call_.get(), bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0 && firstsent_ < 0)
            firstsent_ = machinems();
        if (sent >= 0)
            return static_cast<std::size_t>(sent);
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        // The call is gone; recv() finds out and says NO CARRIER once what
        // the peer sent before it left has been delivered.
        return n;
    }
    if (state_ == state::dialling) {
        if (!redialling_)
            return n;   // while it dials the modem does not listen to the program
        // A dial of the modem's own gives way to whatever the program sends:
        // the program has taken the modem back.
        hangup();
        redialling_ = redialdue_ = false;
    }
    std::size_t i = 0;
    while (i < n && state_ != state::online && state_ != state::dialling)
        type(bytes[i++]);
    // Auto-answer turned off stops the listening only once the commands sent
    // together have all been typed: lines that turn it off and on again keep
    // the one socket, and a caller already waiting on it.
    if (answerrings_ == 0)
        listener_.reset();
    return i == n ? n : i + send(bytes + i, n - i);
}

std::size_t modem::recv(char *bytes, std::size_t room)
{
    std::size_t n = 0;
    for (;;) {
        const std::size_t take = std::min(room - n, said_.size());
        std::copy_n(said_.begin(), take, bytes + n);
        said_.erase(0, take);
        n += take;
        if (n == room || state_ != state::online)
            return n;
#ifdef __EMSCRIPTEN__
        // Nothing yet on a call still up is only nothing yet.
        const std::size_t came = web_->recv(bytes + n, room - n);
        if (came == 0 && !web_->ended())
            return n;
        const ssize_t got = ssize_t(came);
#else
        const ssize_t got = ::recv(call_.get(), bytes + n, room - n, MSG_DONTWAIT);
#endif
        if (got > 0) {
            lastheard_ = machinems();
            if (firstheard_ < 0)
                firstheard_ = lastheard_;
            if (ontrial_)
                heardcaller(bytes + n, static_cast<std::size_t>(got));
            return n + static_cast<std::size_t>(got);
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return n;
        if (ontrial_) {
            nextcaller();   // a caller who leaves before joining leaves the call to the next
            continue;
        }
        hangup();   // the peer closed the call (or it broke): say so next
        say(nocarrier);
    }
}

int modem::waitfd() const
{
    return state_ == state::online ? call_.get() : -1;
}

// Online, what arrives comes through the call's socket; otherwise recv
// hands over the modem's own words and reads nothing.
bool modem::pending() const
{
#ifdef __EMSCRIPTEN__
    return true;   // a page's call has no descriptor to announce its bytes
#else
    return state_ != state::online || !said_.empty();
#endif
}

serialline::status modem::linestate() const
{
    switch (state_) {
    case state::idle: {
        if (dropped_)
            return {"the line has dropped", false};
        if (settingup_)
            return {"setting up the modem\u2026", false};
        // The program waits on after a failed dial, until ESC.
        const std::string again =
            redialdue_ ? " \u2014 dialling again in " + std::to_string(secondsuntil(redialat_, now_())) + " s" : "";
        if (failed_ == busy)
            return {number_ + " is busy" + again + GIVESUP, false};
        if (failed_ == noanswer)
            return {"no answer from " + number_ + again + GIVESUP, false};
        if (failed_ != ok)
            return {"cannot reach " + number_ + GIVESUP, false};
        if (listener_)
            return {waitingline() + GIVESUP, false};
        return {};
    }
    case state::ringing:
        if (again_)
            return {waitingline() + NOTJOINED, false};
        return {waitingline() + GIVESUP, false};
    case state::held:
        if (!listener_)
            return {"the line has dropped", false};
        return {waitingline() + NOTJOINED, false};
    case state::dialling:
        return {"dialling " + number_ + (redialling_ ? " again" : "") + GIVESUP, false};
    case state::online:
        break;
    }
    if (silent())
        return {"the line has been silent for " +
                    std::to_string(static_cast<long>((machinems() - lastheard_) / 1000)) + " s",
                false};
    return {"connected to " + peer_, true};
}

// Whether the far end, owing an answer, has sent nothing for SILENCE.
// While only this end has sent, the far end may be taking in a stream (a
// file) and owes nothing; while only the far end has sent, a pause is its
// own silence.  Once bytes have gone both ways a pause of SILENCE counts,
// but not within twice that of the moment they first did: an end that has
// just sent a stream may wait a while before it talks back (the host waits
// ten seconds after its galaxy), and what it answers meanwhile does not
// show that it has begun.
bool modem::silent() const
{
    const double now = machinems();
    if (now - lastheard_ < SILENCE)
        return false;
    if (firstsent_ < 0)
        return true;
    if (firstheard_ < 0)
        return false;
    return now - std::max(firstsent_, firstheard_) >= 2 * SILENCE;
}

void modem::programwaits()
{
    settingup_ = false;
}

// While the modem listens: how a friend outside reaches it, as the router
// has it (or the port alone while the router has not yet answered).
std::string modem::waitingline() const
{
    const std::string base = "waiting for a call on port " + listeningport();
    if (!router_)
        return base;
    const std::string told = router_->line();
    if (!told.empty())
        return told;
    return router_->asking() ? base + ", asking the router to open it" : base;
}

std::string modem::listeningport() const
{
    const auto colon = listenat_.rfind(':');
    return colon == std::string::npos ? listenat_ : listenat_.substr(colon + 1);
}

namespace {

// Where the commands of a line begin, after its "AT"; npos for a line
// without one, which is line noise.
std::size_t commandsat(const std::string &line)
{
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) == 'A' &&
            std::toupper(static_cast<unsigned char>(line[i + 1])) == 'T')
            return i + 2;
    return std::string::npos;
}

} // namespace

void modem::type(char c)
{
    if (echo_)
        said_ += c;
    if (c == '\r') {
        // A line too long to hold is an error when it is a command; line
        // noise (a program's packets after its call ended) gets no answer.
        if (!overflow_)
            execute(typed_);
        else if (commandsat(typed_) != std::string::npos)
            say(error);
        typed_.clear();
        overflow_ = false;
    } else if (typed_.size() < LINEMAX) {
        typed_ += c;
    } else {
        overflow_ = true;
    }
}

// One command line: "AT" and any number of commands, blanks between them
// allowed; whatever came before the "AT" is line noise.  The commands before
// a bad one take effect, the bad one and the rest do not.
void modem::execute(const std::string &line)
{
    std::size_t i = commandsat(line);
    if (i == std::string::npos)
        return;
    // A command line ends a failed dial's story and any dialling again.
    failed_ = ok;
    redialdue_ = false;
    for (;;) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            break;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
        int v = 0;
        bool good = false;
        switch (c) {
        case 'Z':
            good = readnumber(line, i, v, false);
            if (good)
                reset();
            break;
        case 'E':
            good = readnumber(line, i, v, false) && v <= 1;
            if (good)
                echo_ = v == 1;
            break;
        case 'V':
            good = readnumber(line, i, v, false) && v <= 1;
            if (good)
                verbose_ = v == 1;
            break;
        case 'F':
            // A TCP call is always full duplex (F1); half duplex cannot be had.
            good = readnumber(line, i, v, false) && v == 1;
            break;
        case 'X':
            // Every level is accepted; the modem always gives its full set of
            // results, BUSY and NO DIALTONE included.
            good = readnumber(line, i, v, false) && v <= 4;
            break;
        case 'S': {
            // Only S0 (rings to answer) means anything to a TCP call; the
            // other registers tune a telephone line and are accepted as such.
            int reg = 0;
            good = readnumber(line, i, reg, true) && i < line.size() && line[i] == '=';
            if (good) {
                ++i;
                good = readnumber(line, i, v, true) && (reg != 0 || autoanswer(v));
            }
            break;
        }
        case 'H':
            // On hook: a caller still ringing is dropped.  Off hook (H1)
            // would need a telephone line.
            good = readnumber(line, i, v, false) && v == 0;
            if (good && state_ == state::ringing)
                hangup();
            break;
        case 'D':
            if (!dial(line.substr(i)))
                say(error);
            return;   // the dial's outcome is its result
        default:
            break;
        }
        if (!good) {
            say(error);
            return;
        }
    }
    say(ok);
}

// The dial string: an optional T (tone) or P (pulse), which a TCP call does
// not need, then HOST or HOST:PORT.  Blanks are ignored, as in a telephone
// number.  False when there is no number to dial.
bool modem::dial(std::string number)
{
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    if (!number.empty() && std::strchr("TtPp", number[0]))
        number.erase(0, 1);
    std::string code;
    if (const auto hash = number.find('#'); hash != std::string::npos) {
        code = number.substr(hash + 1);
        number.erase(hash);
        if (!callerscreen::validcode(code))
            return false;
    }
    std::string host, port;
    if (!splithostport(number, host, port) || host.empty())
        return false;
    if (port.empty())
        port = DEFAULTPORT;
    if (!validport(port))
        return false;

    hangup();   // a caller still ringing is dropped
    settingup_ = false;
    redialling_ = false;
    incoming_ = false;
    dialcode_ = code;
    number_ = host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
#ifdef __EMSCRIPTEN__
    // The page's browser looks the name up itself when it opens the call.
    startdialling();
    return true;
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        callfailed(nocarrier);
        return true;
    }
    const addrlist guard(found, freeaddrinfo);
    addresses_.clear();
    for (const addrinfo *a = found; a; a = a->ai_next) {
        address entry{};
        std::memcpy(&entry.sa, a->ai_addr, a->ai_addrlen);
        entry.len = a->ai_addrlen;
        addresses_.push_back(entry);
    }
    startdialling();
    return true;
}

// The number's addresses one after the other, from the first.
void modem::startdialling()
{
    nextaddress_ = 0;
    dropped_ = false;
    failure_ = nodialtone;
    giveup_ = now_() + DIALTIMEOUT;
    state_ = state::dialling;
    listener_.reset();   // busy to callers while it dials
    trynextaddress();
}

// The number dialled once more, at the addresses found for it the first
// time.  Only a CONNECT is said: the program has had its one result of the
// dial.
void modem::redial()
{
    redialdue_ = false;
    redialling_ = true;
    startdialling();
}

void modem::trynextaddress()
{
#ifdef __EMSCRIPTEN__
    // The host that served the page takes calls on its web port, at /line.
    web_ = std::make_unique<webcall>(webcall::lineat(number_));
    if (web_->failed()) {
        web_.reset();
        callfailed(nocarrier);
    }
    return;
#endif
    while (nextaddress_ < addresses_.size()) {
        const address &a = addresses_[nextaddress_++];
        descriptor s(::socket(a.sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!s)
            continue;   // no line at all for this kind of address
        nodelay(s.get());
        if (::connect(s.get(), reinterpret_cast<const sockaddr *>(&a.sa), a.len) == 0) {
            call_ = std::move(s);
            greet();
            goonline(number_);
            return;
        }
        if (errno == EINPROGRESS) {
            call_ = std::move(s);
            return;
        }
        dialfailed(errno);
    }
    callfailed(failure_);
}

// The dial is over without a call (each address's own failure is
// dialfailed's).  The program hears how its dial failed; a busy or
// unanswered number is dialled again a REDIALPERIOD later, for REDIALFOR.
void modem::callfailed(result r)
{
    hangup();
    failed_ = r;
    const auto now = now_();
    if (!redialling_) {
        say(r);
        redialuntil_ = now + REDIALFOR;
    }
    redialdue_ = (r == busy || r == noanswer) && now + REDIALPERIOD <= redialuntil_;
    if (redialdue_)
        redialat_ = now + REDIALPERIOD;
    else
        redialling_ = false;
}

void modem::dialfailed(int err)
{
    const result r = err == ECONNREFUSED ? busy : err == ETIMEDOUT ? noanswer : nocarrier;
    if (rank(r) > rank(failure_))
        failure_ = r;
}

void modem::checkdialling()
{
    if (now_() >= giveup_) {
        callfailed(noanswer);
        return;
    }
#ifdef __EMSCRIPTEN__
    // A socket that closes before it opens was refused (nobody answers
    // there, or the host is on another call).
    if (web_->now() == webcall::state::open) {
        goonline(number_);
    } else if (web_->now() != webcall::state::opening) {
        web_.reset();
        failure_ = busy;
        callfailed(busy);
    }
    return;
#endif
    pollfd p{call_.get(), POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0)
        return;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(call_.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    if (err == 0) {
        greet();
        goonline(number_);
        return;
    }
    call_.reset();
    dialfailed(err);
    trynextaddress();
}

// S0=n: listen from now on when n > 0, stop listening at 0 (at the end of
// what the program sent).  False when the modem cannot listen where it was
// told to.
bool modem::autoanswer(int rings)
{
    if (rings == 0) {
        answerrings_ = 0;
        if (state_ == state::ringing)
            hangup();
        return true;
    }
    // With a call on the line the modem listens once it has ended.
    if (!listener_ && state_ == state::idle && !startlistening())
        return false;
    answerrings_ = rings;
    return true;
}

bool modem::parselisten(const std::string &listenat, std::string &host, std::string &port)
{
    bool parsed = splithostport(listenat, host, port);
    if (parsed && port.empty()) {
        parsed = host.find(':') == std::string::npos;
        std::swap(host, port);   // a bare number is the port, on every address
    }
    return parsed && validport(port);
}

bool modem::startlistening()
{
#ifdef __EMSCRIPTEN__
    std::fprintf(stderr, "modem: a page cannot answer calls, only make them\n");
    return false;
#endif
    std::string host, port;
    if (!parselisten(listenat_, host, port)) {
        std::fprintf(stderr, "modem: cannot answer on \"%s\": not [ADDR:]PORT\n", listenat_.c_str());
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    if (const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found)) {
        std::fprintf(stderr, "modem: cannot answer on \"%s\": %s\n", listenat_.c_str(), gai_strerror(rc));
        return false;
    }
    const addrlist guard(found, freeaddrinfo);
    // IPv6 first: on all addresses one IPv6 socket takes IPv4 callers too.
    int err = EADDRNOTAVAIL;
    for (const int family : {AF_INET6, AF_INET}) {
        for (const addrinfo *a = found; a; a = a->ai_next) {
            if (a->ai_family != family)
                continue;
            descriptor s(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (!s) {
                err = errno;
                continue;
            }
            const int one = 1, zero = 0;
            ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (family == AF_INET6)
                ::setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
            if (::bind(s.get(), a->ai_addr, a->ai_addrlen) == 0 && ::listen(s.get(), 1) == 0) {
                listener_ = std::move(s);
                dropped_ = false;
                settingup_ = false;
                tellrouter();
                return true;
            }
            err = errno;
        }
    }
    std::fprintf(stderr, "modem: cannot answer on \"%s\": %s\n", listenat_.c_str(), std::strerror(err));
    return false;
}

// Z: the modem's defaults (echo, verbose results, no auto-answer).
void modem::reset()
{
    echo_ = true;
    verbose_ = true;
    autoanswer(0);
}

void modem::say(result r)
{
    static const char *const words[] = {"OK", "CONNECT", "RING", "NO CARRIER", "ERROR",
                                        "CONNECT 1200", "NO DIALTONE", "BUSY", "NO ANSWER"};
    if (verbose_) {
        said_ += "\r\n";
        said_ += words[r];
        said_ += "\r\n";
    } else {
        said_ += static_cast<char>('0' + r);
        said_ += '\r';
    }
}

void modem::goonline(std::string peer)
{
    if (incoming_ && how_.screencallers) {
        ontrial_ = true;
        transcript_.clear();
        sentpos_ = 0;
        galaxyend_ = std::string::npos;
        joinby_ = -1;
        heardtail_.clear();
    }
    state_ = state::online;
    peer_ = std::move(peer);
    lastheard_ = machinems();
    firstsent_ = firstheard_ = -1;
    dropped_ = false;
    redialling_ = redialdue_ = false;
    say(connect);
}

void modem::hangup()
{
    const bool wasup = state_ == state::online || state_ == state::held;
    call_.reset();
#ifdef __EMSCRIPTEN__
    web_.reset();
#endif
    state_ = state::idle;
    answerat_ = -1;
    again_ = false;
    ontrial_ = false;
    transcript_.clear();
    sentpos_ = 0;
    // One call to a set-up: a call that has been up leaves the modem deaf
    // until the program sets S0 again, so that a stranger calling after the
    // friend's line has dropped is not put straight into the running game.
    // A caller who gave up before the answer leaves it free for the next.
    dropped_ = wasup;
    if (answerrings_ > 0 && !listener_ && !wasup)
        startlistening();
}

// A caller arrives whenever the listener has one, or a page's call is
// handed over by the web server.  While it rings and while the call is up
// the modem does not listen at all, so that other callers are refused and
// their modems say BUSY; accepting and closing them would have let them
// report CONNECT first.
void modem::acceptcallers()
{
    if (!listener_ || (state_ != state::idle && state_ != state::held)) {
        answeringcalls(this, false);
        return;
    }
    descriptor caller(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (caller) {
        answeringcalls(this, false);
        nodelay(caller.get());
        const std::string from = peername(caller.get());
        answer(std::move(caller), from);
    } else if (incomingcall page; takeincomingcall(this, page)) {
        answer(std::move(page.line), page.caller);
    } else {
        answeringcalls(this, true);
    }
}

// A call has arrived on this connection: it rings from now on.
void modem::answer(descriptor caller, std::string from)
{
    listener_.reset();
    failed_ = ok;
    redialling_ = redialdue_ = false;   // a call that comes in ends one that went out
    call_ = std::move(caller);
    caller_ = std::move(from);
    again_ = state_ == state::held;
    state_ = state::ringing;
    incoming_ = true;
    screenedcaller_ = false;
    greetby_ = now_() + (how_.callcode.empty() ? GREETWAIT : CODEWAIT);
    rings_ = 0;
    // As on a telephone line the first ring comes a ring period after the
    // call: a call that comes while the program is still setting up the
    // modem rings only once the set-up has cleared what the modem said.
    nextring_ = machinems() + RINGPERIOD;
    answerat_ = -1;
}

// A ring every RINGPERIOD of machine time from the caller's arrival; the
// answer comes with the S0-th ring and CONNECT one period after it.
void modem::ringcaller()
{
    if (callergone()) {
        if (again_)
            nextcaller();
        else
            hangup();
        return;
    }
    // A caller who owes a code rings only once it has given it; the next
    // caller for a held call is put straight through once it is known
    // whether its modem sends a code.
    if ((!how_.callcode.empty() || again_) && !screened(false)) {
        if (state_ == state::ringing)
            nextring_ = machinems() + RINGPERIOD;
        return;
    }
    if (again_) {
        again_ = false;
        state_ = state::online;
        peer_ = caller_;
        lastheard_ = machinems();
        firstsent_ = firstheard_ = -1;
        flush();
        return;
    }
    const double now = machinems();
    while (answerat_ < 0 && now >= nextring_) {
        say(ring);
        ++rings_;
        if (rings_ >= answerrings_)
            answerat_ = nextring_ + RINGPERIOD;
        nextring_ += RINGPERIOD;
    }
    if (answerat_ >= 0 && now >= answerat_) {
        if (!screened(true))
            return;
        answerat_ = -1;
        goonline(caller_);
    }
}

// Whether the caller ringing may be put through: it gave the right code,
// or none is needed (a code given anyway is taken off the line).  Until its
// first bytes tell, false (unless told to decide now); a caller refused is
// hung up here.
bool modem::screened(bool now)
{
    if (screenedcaller_)
        return true;
    char first[64];
    const ssize_t got = ::recv(call_.get(), first, sizeof first, MSG_PEEK | MSG_DONTWAIT);
    std::size_t length = 0;
    std::string code;
    const callerscreen::opening o =
        callerscreen::readopening(std::string(first, got > 0 ? static_cast<std::size_t>(got) : 0), length, code);
    if (o == callerscreen::opening::more && !now && now_() < greetby_)
        return false;
    bool taken = how_.callcode.empty();
    if (o == callerscreen::opening::greeting) {
        ::recv(call_.get(), first, length, MSG_DONTWAIT);   // the greeting is the modems' own
        taken = taken || code == how_.callcode;
    }
    if (!taken) {
        if (again_)
            nextcaller();
        else
            hangup();
        return false;
    }
    screenedcaller_ = true;
    return true;
}

// A number with a code: the host's modem hears it before anything else.
void modem::greet()
{
    if (dialcode_.empty())
        return;
    const std::string g = callerscreen::greeting(dialcode_);
    ::send(call_.get(), g.data(), g.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// What the program sends on a call on trial: kept, and sent on to the
// caller on the line.  Past TRANSCRIPTMAX the next caller could not be sent
// the call from its start: the caller on the line keeps it, and a call
// that has none is over.
void modem::record(const char *bytes, std::size_t n)
{
    const std::size_t before = transcript_.size();
    transcript_.append(bytes, n);
    if (galaxyend_ == std::string::npos)
        galaxyend_ = callerscreen::galaxyend(transcript_, before > 20 ? before - 20 : 0);
    if (state_ == state::online)
        flush();
    if (ontrial_ && transcript_.size() > TRANSCRIPTMAX) {
        ontrial_ = false;
        if (state_ != state::online) {
            hangup();
            listener_.reset();
            dropped_ = true;
        }
    }
}

void modem::flush()
{
    while (sentpos_ < transcript_.size()) {
        const ssize_t sent = ::send(call_.get(), transcript_.data() + sentpos_, transcript_.size() - sentpos_,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0)
            break;   // full for now, or gone (recv() finds out)
        if (firstsent_ < 0)
            firstsent_ = machinems();
        sentpos_ += static_cast<std::size_t>(sent);
    }
    if (!ontrial_ && sentpos_ == transcript_.size()) {
        std::string().swap(transcript_);
        sentpos_ = 0;
    }
}

// The caller's bytes as they come, until its ship has announced itself.
void modem::heardcaller(const char *bytes, std::size_t n)
{
    heardtail_.append(bytes, n);
    if (callerscreen::joins(heardtail_)) {
        ontrial_ = false;   // the call is the caller's now, for good
        heardtail_.clear();
        flush();
        return;
    }
    if (heardtail_.size() > 3)
        heardtail_.erase(0, heardtail_.size() - 3);
}

// The caller has the galaxy: it has JOINWAIT to join, or the modem hangs up
// on it and answers the next.
void modem::checkjoined()
{
    flush();
    if (!ontrial_)
        return;
    if (joinby_ < 0 && galaxyend_ != std::string::npos && sentpos_ >= galaxyend_)
        joinby_ = machinems() + JOINWAIT;
    if (joinby_ >= 0 && machinems() >= joinby_)
        nextcaller();
}

// The caller on trial is gone or turned away: the program's call waits for
// the next, who will be sent all of it from the start.
void modem::nextcaller()
{
    call_.reset();
    state_ = state::held;
    again_ = false;
    sentpos_ = 0;
    joinby_ = -1;
    heardtail_.clear();
    if (!listener_)
        startlistening();
}

// Whether a ringing caller has hung up (what it sent early stays unread).
bool modem::callergone() const
{
    char c;
    const ssize_t got = ::recv(call_.get(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace pc
