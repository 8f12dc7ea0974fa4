// A hostile machine at the far end of the line.  It speaks the line as the
// other program would (it joins a host or answers a user's call, numbers its
// packets and answers NACKs with replays) and then does its worst: valid
// and damaged packets, NACK storms, jumps in the numbering, packets cut
// short, mail headers whose text never comes whole, silences, random bytes,
// floods and storms of planet-torpedo launches.
#pragma once

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "link/packet.h"
#include "world/world.h"

namespace hostile {

using clk = std::chrono::steady_clock;
using bytes = std::vector<uint8_t>;

enum kind { PLAY, DAMAGED, NACKSTORM, JUMPS, TRUNCATED, SHORTMAIL, SILENCE, RANDOM, FLOOD, PTORPS, KINDS };
inline const char *const kindnames[KINDS] = {"play",      "damaged", "nackstorm", "jumps", "truncated",
                                             "shortmail", "silence", "random",    "flood", "ptorps"};

// What the peer did, phase by phase, and what it heard.
struct tally {
    long sent[KINDS] = {};      // bytes written in phases of each kind
    int phases[KINDS] = {};
    long received = 0;          // bytes the program sent us
    int nacksanswered = 0;
    long launches = 0;          // planet-torpedo launches sent
};

class peer {
public:
    explicit peer(int fd, uint32_t seed) : fd_(fd), random_(seed) {}
    ~peer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    peer(const peer &) = delete;
    peer &operator=(const peer &) = delete;

    bool open() const { return !closed_; }
    uint8_t ourid() const { return ourid_; }
    const tally &counts() const { return tally_; }

    // We called a host: once its galaxy begins to arrive we announce a ship
    // of race `race`; the first ship id it names back is ours.
    bool joinhost(int race, clk::time_point until)
    {
        while (open() && clk::now() < until && !sawgalaxy_)
            service(50);
        if (!sawgalaxy_)
            return false;
        send({9, uint8_t((race - 1) << 4)});
        while (open() && clk::now() < until && !ourid_)
            service(50);
        return ourid_ != 0 && playing(until);
    }

    // A user called us: it gets `galaxy`, announces its ship, and we name
    // the ring back, its ship first, then ours (`id`).
    bool answeruser(const uint8_t galaxy[SYSTMBYTES], uint8_t id, clk::time_point until)
    {
        // The user reads its modem's CONNECT with up to 40 bytes of what
        // follows: bytes that are no message start go first, as a host's
        // rings and wait would put time first.
        put(bytes(64, 0xFF));
        for (int at = 0; at < SYSTMBYTES; at += 6) {
            const int n = SYSTMBYTES - at < 6 ? SYSTMBYTES - at : 6;
            bytes m{15, uint8_t(n), 0, 0, 0, 0, 0, 0};
            std::memcpy(m.data() + 2, galaxy + at, size_t(n));
            send(m);
        }
        send({15, 0, 0, 0, 0, 0, 0, 0});
        while (open() && clk::now() < until && !theirid_)
            service(50);
        if (!theirid_)
            return false;
        ourid_ = id;
        send({9, theirid_});
        send({9, ourid_});
        return playing(until);
    }

    // Whether the program is in play: its first vector message has come.
    bool playing(clk::time_point until)
    {
        while (open() && clk::now() < until && !sawvector_)
            service(50);
        return sawvector_;
    }

    // Phases of every kind in random order until `until` or the line closes.
    void attack(clk::time_point until)
    {
        while (open() && clk::now() < until) {
            const kind k = kind(pick(0, KINDS - 1));
            const auto end = std::min(until, clk::now() + std::chrono::milliseconds(pick(300, 3000)));
            run(k, end);
        }
    }

    // One kind of phase until `until`.
    void run(kind k, clk::time_point until)
    {
        if (k != FLOOD && k != NACKSTORM && k != PTORPS)
            begin(k);
        switch (k) {
        case PLAY: paced(until, 40, [this] { send(validmessage()); }); break;
        case DAMAGED: paced(until, 60, [this] { damaged(); }); break;
        case NACKSTORM: nackstorm(until, 5000); break;
        case JUMPS: paced(until, 40, [this] { jump(); }); break;
        case TRUNCATED: paced(until, 60, [this] { truncated(); }); break;
        case SHORTMAIL: paced(until, 2, [this] { shortmail(); }); break;
        case SILENCE:
            while (open() && clk::now() < until)
                service(20);
            break;
        case RANDOM: paced(until, 200, [this] { put(noise(pick(1, 40))); }); break;
        case FLOOD: flood(until); break;
        case PTORPS: launches(until, 20000); break;
        case KINDS: break;
        }
    }

    // Random bytes as fast as the line takes them.
    void flood(clk::time_point until)
    {
        begin(FLOOD);
        const bytes chunk = noise(65536);
        while (open() && clk::now() < until)
            put(chunk, until);
    }

    // NACKs for random numbers at `rate` bytes a second (each is 6 bytes).
    void nackstorm(clk::time_point until, int rate)
    {
        begin(NACKSTORM);
        paced(until, rate / 6, [this] { send({16, ourid_, uint8_t(pick(0, 255)), 0}); });
    }

    // Valid planet-torpedo launches from our ship, at most `count`, as fast
    // as the line takes them.
    void launches(clk::time_point until, long count)
    {
        begin(PTORPS);
        bytes burst;
        for (long i = 0; i < count && open() && clk::now() < until; ++i) {
            const bytes m{11, ourid_, uint8_t(pick(0, 9)), uint8_t(pick(0, 2)), uint8_t(i % 360), uint8_t(i % 360 >> 8),
                          uint8_t(i), 0};
            const bytes w = packetfor(m);
            burst.insert(burst.end(), w.begin(), w.end());
            ++tally_.launches;
            if (burst.size() >= 4000) {
                put(burst, until);
                burst.clear();
            }
        }
        put(burst, until);
    }

    // Mail headers `period` apart, each announcing one byte of text that
    // comes only just before the next header: a program that waited for a
    // mail's text would wait ten seconds for each.
    void chainedmail(clk::time_point until, std::chrono::milliseconds period)
    {
        begin(SHORTMAIL);
        while (open() && clk::now() < until) {
            const auto next = clk::now() + period;
            put(packetfor({8, ourid_, 1, 0}));
            while (open() && clk::now() < next - std::chrono::milliseconds(10))
                service(10);
            put({uint8_t('x')});
            while (open() && clk::now() < next)
                service(5);
        }
    }

    // A whole mail line, as the game sends one.
    void mail(const std::string &text)
    {
        bytes p = packetfor({8, ourid_, uint8_t(text.size() + 1), 0});
        p.insert(p.end(), text.begin(), text.end());
        p.push_back(0);
        put(p);
    }

    // Reads what the program says for up to ms milliseconds (or less, once
    // something came), answering its NACKs.
    void service(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        if (closed_ || ::poll(&p, 1, ms) <= 0)
            return;
        readsome();
        if (queued_ < queue_.size())
            put({}, clk::now() + std::chrono::milliseconds(ms));
    }

private:
    void begin(kind k)
    {
        current_ = k;
        ++tally_.phases[k];
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    bytes noise(size_t n)
    {
        bytes b(n);
        for (auto &c : b)
            c = uint8_t(random_());
        return b;
    }

    // fn `perseconds` times a second until `until`, reading between.
    template <typename Fn>
    void paced(clk::time_point until, int persecond, Fn fn)
    {
        const auto step = std::chrono::microseconds(1000000 / (persecond > 0 ? persecond : 1));
        auto next = clk::now();
        while (open() && clk::now() < until) {
            fn();
            next += step;
            while (open() && clk::now() < next) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - clk::now()).count();
                service(int(left > 0 ? left : 0));
            }
        }
    }

    // A message of our own with the next number, kept for replays.
    bytes packetfor(bytes message)
    {
        std::array<uint8_t, 10> &slot = ring_[outseq_];
        slot.fill(0);
        std::memcpy(slot.data(), message.data(), message.size());
        uint8_t sum = outseq_;
        for (uint8_t b : message)
            sum = uint8_t(sum + b);
        message.push_back(outseq_);
        message.push_back(sum);
        if (message[0] != 16)
            ++outseq_;
        return message;
    }

    void send(const bytes &message) { put(packetfor(message)); }

    // A message of any kind with fields in their ranges, from our ship.
    bytes validmessage()
    {
        const auto w = [this](int lo, int hi) { return uint16_t(pick(lo, hi)); };
        bytes m(8, 0);
        auto word = [&m](int at, uint16_t v) {
            m[size_t(at)] = uint8_t(v);
            m[size_t(at) + 1] = uint8_t(v >> 8);
        };
        static const uint8_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
        m[0] = kinds[pick(0, int(sizeof kinds) - 1)];
        m[1] = ourid_;
        switch (m[0]) {
        case 1:
        case 2:
        case 3:
            word(2, w(0, 65535));
            word(4, w(0, 65535));
            word(6, uint16_t(w(0, 359) | w(0, 127) << 9));
            break;
        case 4: m[2] = uint8_t(pick(0, 19)), word(4, w(0, 65535)), word(6, w(0, 65535)); break;
        case 5: word(2, w(0, 4096)), word(4, w(0, 65535)), word(6, w(0, 65535)); break;
        case 6: word(2, w(0, 65535)), word(4, w(0, 65535)); break;
        case 8: {
            // A whole mail line, text and all.
            const int n = pick(1, 79);
            word(2, uint16_t(n));
            bytes packet = packetfor(bytes(m.begin(), m.begin() + 4));
            bytes text(size_t(n), 0);
            for (int i = 0; i + 1 < n; ++i)
                text[size_t(i)] = uint8_t(pick(' ', '~'));
            packet.insert(packet.end(), text.begin(), text.end());
            put(packet);
            return validmessage();
        }
        case 10: m[1] = uint8_t(pick(0, 255)), word(2, w(0, 65535)), word(4, w(0, 65535)), word(6, w(0, 359)); break;
        case 11: m[2] = uint8_t(pick(0, 9)), m[3] = uint8_t(pick(0, 2)), word(4, w(0, 359)), m[6] = uint8_t(pick(0, 255)); break;
        case 12: word(2, w(0, 65535)), word(4, w(0, 65535)), m[6] = uint8_t(pick(0, 255)); break;
        case 13: m[2] = uint8_t(pick(0, 9)), m[3] = uint8_t(pick(0, 2)), m[4] = uint8_t(pick(-3, 3)), m[5] = uint8_t(pick(0, 8)); break;
        case 14: m[2] = uint8_t(pick(0, 9)), m[3] = uint8_t(pick(0, 2)), word(4, w(0, 200)); break;
        default: break;
        }
        m.resize(msg_length(m[0]));
        return m;
    }

    // A valid packet with one byte changed, dropped or doubled.
    void damaged()
    {
        bytes p = packetfor(validmessage());
        const size_t at = size_t(pick(0, int(p.size()) - 1));
        switch (pick(0, 2)) {
        case 0: p[at] = uint8_t(p[at] ^ (1 << pick(0, 7))); break;
        case 1: p.erase(p.begin() + long(at)); break;
        default: p.insert(p.begin() + long(at), p[at]); break;
        }
        put(p);
    }

    // A packet numbered far from where we are, and now and then a jump of
    // our own numbering.
    void jump()
    {
        if (pick(0, 9) == 0)
            outseq_ = uint8_t(outseq_ + pick(1, 255));
        bytes m = validmessage();
        const uint8_t keep = outseq_;
        outseq_ = uint8_t(pick(0, 255));
        bytes p = packetfor(m);
        outseq_ = keep;
        put(p);
    }

    // The first bytes of a packet, and then whatever comes next.
    void truncated()
    {
        bytes p = packetfor(validmessage());
        p.resize(size_t(pick(1, int(p.size()) - 1)));
        put(p);
    }

    // A mail header announcing more text than follows: up to 65,535 bytes
    // announced, a part of them sent, then the line goes on or falls silent.
    void shortmail()
    {
        const int announced = pick(0, 1) ? pick(2, 80) : pick(80, 65535);
        bytes header{8, ourid_, uint8_t(announced), uint8_t(announced >> 8)};
        bytes p = packetfor(header);
        const int sent = pick(0, announced - 1 < 200 ? announced - 1 : 200);
        for (int i = 0; i < sent; ++i)
            p.push_back(uint8_t(pick('a', 'z')));
        put(p);
    }

    // Writes all of b (after what is still queued) unless the line closes
    // or `until` passes; what the program sends meanwhile is read, and the
    // replays its NACKs ask for join the queue.
    void put(const bytes &b, clk::time_point until = clk::time_point::max())
    {
        queue_.insert(queue_.end(), b.begin(), b.end());
        while (!closed_ && queued_ < queue_.size()) {
            pollfd p{fd_, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 20) < 0 && errno != EINTR) {
                closed_ = true;
                break;
            }
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                readsome();
            if (p.revents & POLLOUT) {
                const ssize_t n = ::send(fd_, queue_.data() + queued_, queue_.size() - queued_,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    queued_ += size_t(n);
                    tally_.sent[current_] += n;
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    closed_ = true;
                }
            }
            if (clk::now() >= until)
                break;
        }
        if (queued_ == queue_.size() || queued_ > (1u << 20)) {
            queue_.erase(queue_.begin(), queue_.begin() + long(queued_));
            queued_ = 0;
        }
    }

    void readsome()
    {
        uint8_t buf[8192];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            closed_ = true;
            return;
        }
        if (n < 0)
            return;
        tally_.received += n;
        heard_.insert(heard_.end(), buf, buf + n);
        parse();
    }

    // The program's packets, found as its own packet layer finds ours.
    void parse()
    {
        size_t i = 0;
        while (i < heard_.size()) {
            const uint16_t len = msg_length(heard_[i]);
            if (len == 0) {
                ++i;
                continue;
            }
            if (i + len + 2 > heard_.size())
                break;
            const uint8_t *p = heard_.data() + i;
            uint8_t sum = p[len];
            for (int k = 0; k < len; ++k)
                sum = uint8_t(sum + p[k]);
            if (sum == p[len + 1]) {
                if (p[0] == 16)
                    answernack(p[2]);
                else if (p[0] == 15)
                    sawgalaxy_ = true;
                else if (p[0] == 1)
                    sawvector_ = true;
                else if (p[0] == 9 && !ourid_ && sawgalaxy_)
                    ourid_ = p[1];   // the host names the newcomer first
                else if (p[0] == 9 && !theirid_)
                    theirid_ = p[1];
            }
            i += len + 2;
        }
        heard_.erase(heard_.begin(), heard_.begin() + long(i));
    }

    // The preamble and every packet from `from` on, as the game answers; a
    // replay that finds the queue full is lost, as the game's would be.
    void answernack(uint8_t from)
    {
        if (queue_.size() - queued_ > QUEUEMAX)
            return;
        ++tally_.nacksanswered;
        bytes replay(14, 0xFF);
        for (uint8_t s = from; s != outseq_; ++s) {
            const auto &slot = ring_[s];
            const uint16_t len = msg_length(slot[0]);
            uint8_t sum = s;
            for (int k = 0; k < len; ++k)
                sum = uint8_t(sum + slot[size_t(k)]);
            replay.insert(replay.end(), slot.begin(), slot.begin() + len);
            replay.push_back(s);
            replay.push_back(sum);
        }
        queue_.insert(queue_.end(), replay.begin(), replay.end());
    }

    static constexpr size_t QUEUEMAX = 16384;

    int fd_;
    std::mt19937 random_;
    bool closed_ = false;
    kind current_ = PLAY;
    tally tally_;
    uint8_t outseq_ = 0, ourid_ = 0, theirid_ = 0;
    bool sawgalaxy_ = false, sawvector_ = false;
    std::array<std::array<uint8_t, 10>, 256> ring_{};
    bytes heard_, queue_;
    size_t queued_ = 0;   // bytes of queue_ already written
};

// A call to a port on the loopback, tried until something listens there
// (or `until` passes): -1 if nothing did.
inline int dial(int port, clk::time_point until)
{
    while (clk::now() < until) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        // A call to a port of the ephemeral range can meet itself (both
        // ends on the one port) while nothing listens there: not an answer.
        sockaddr_in self{};
        socklen_t len = sizeof self;
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr *>(&self), &len) == 0 && self.sin_port != a.sin_port)
            return s;
        ::close(s);
        ::usleep(50000);
    }
    return -1;
}

// A listener on a free loopback port; its number in `port`.
inline int listenon(int &port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(s, 1);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

// The one caller of a listener, waited for until `until`: -1 if none came.
inline int answer(int listener, clk::time_point until)
{
    while (clk::now() < until) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            return ::accept(listener, nullptr, nullptr);
    }
    return -1;
}

} // namespace hostile
