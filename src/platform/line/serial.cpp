// The serial kit: four ports, each a receive and a transmit buffer between
// the program and the line behind the port (the virtual modem, or a real
// device given with --comN).  What the kit's interrupt service did, moving
// bytes between the buffers and the line, happens whenever the machine is
// serviced, which every platform call does.
#include "platform/serial.h"

#include "platform/machine.h"
#include "platform/line/modem.h"
#include "platform/faces/face.h"
#include "platform/line/serialline.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/recorder/recorder.h"
#include "platform/line/serialdevice.h"
#include "platform/pc/wait.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PORTS = 4;
constexpr long SPEEDS[] = {50, 75, 110, 134, 150, 300, 600, 1200, 1800, 2000,
                           2400, 3600, 4800, 7200, 9600, 19200};
constexpr int INTERRUPTDRIVEN = 3;        // the one mode: receive and transmit both by interrupt
constexpr unsigned MAXBUFFER = 65535;     // a buffer must fit a 16-bit count
constexpr std::size_t MAXNUMBER = 63;     // a host name and port
constexpr int CLEARRX = 1, CLEARTX = 2;   // asiclear: which buffers

// A port's buffer as the kit kept it: a fixed ring of the size asked for at
// opening, read from its head and filled at its tail.
class ring {
public:
    void make(std::size_t capacity)
    {
        bytes_.assign(capacity, 0);
        head_ = count_ = 0;
    }
    std::size_t size() const { return count_; }
    std::size_t room() const { return bytes_.size() - count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == bytes_.size(); }
    void clear() { head_ = count_ = 0; }

    // A piece of the storage in one run of bytes.
    template <typename Byte>
    struct piece {
        Byte *at;
        std::size_t n;
    };

    // The bytes from the head up to the end of the storage or of the data.
    piece<const char> front() const { return {bytes_.data() + head_, std::min(count_, bytes_.size() - head_)}; }
    // An emptied ring starts again at the front of its storage, so what is
    // put in next lies in one piece and goes to the line in one write.
    void drop(std::size_t n)
    {
        count_ -= n;
        head_ = count_ == 0 ? 0 : wrap(head_ + n);
    }
    // The free bytes from the tail up to the end of the storage or the head.
    piece<char> back()
    {
        const std::size_t tail = wrap(head_ + count_);
        return {bytes_.data() + tail, std::min(room(), bytes_.size() - tail)};
    }
    void commit(std::size_t n) { count_ += n; }

    void put(const char *from, std::size_t n)   // n <= room()
    {
        while (n > 0) {
            const auto to = back();
            const std::size_t space = std::min(to.n, n);
            std::copy_n(from, space, to.at);
            commit(space);
            from += space;
            n -= space;
        }
    }
    void take(char *to, std::size_t n)   // n <= size()
    {
        while (n > 0) {
            const auto from = front();
            const std::size_t have = std::min(from.n, n);
            std::copy_n(from.at, have, to);
            drop(have);
            to += have;
            n -= have;
        }
    }

private:
    // An index at most one lap past the end, back into the storage (every
    // platform call pumps the ports: no division here).
    std::size_t wrap(std::size_t i) const { return i >= bytes_.size() ? i - bytes_.size() : i; }

    std::vector<char> bytes_;
    std::size_t head_ = 0, count_ = 0;
};

struct port {
    std::unique_ptr<pc::serialline> line;   // none while the port is closed
    ring rx, tx;
    bool pulse = false;                     // hmdialmode: dial with pulses
    // What getrxcnt last reported and when, to tell a program that asks
    // again and again with nothing else in between; unchanged: how many
    // calls in a row have found the count as it was.
    // A port just opened has reported nothing yet.
    std::size_t lastcount = SIZE_MAX;
    unsigned long lastpump = 0;
    unsigned unchanged = 0;
    // The tick at which the line was last read: a line is read when its
    // descriptor is ready, when the program has waited on it, and once a
    // tick besides (on the fast clock, at each tick its waits pass).
    int32_t readtick = -1;
    // Its descriptor was ready and gave nothing (a device hung up): it no
    // longer wakes the machine until bytes come again.
    bool deaf = false;
    // Likewise ready to write and taking nothing (a device that is down).
    bool stuck = false;
    // A wait has watched its descriptor since it was last read: on the real
    // clocks that wait's answer stands for the tick's read.
    bool watched = false;
    // The program's last count found nothing, and nothing has come since.
    bool awaiting = false;
};

std::array<port, PORTS> ports;
unsigned long pumps = 0;   // times the ports have been serviced
std::function<std::unique_ptr<pc::serialline>(int)> linemaker;

// A replay's line: what the program sends goes nowhere, what arrives comes
// from the recording.
class replayline final : public pc::serialline {
public:
    std::size_t send(const char *, std::size_t n) override { return n; }
    std::size_t recv(char *, std::size_t) override { return 0; }
    int waitfd() const override { return -1; }
};

// The machine's time follows the host's: a wait then tells what came.
bool realclock() { return pc::settings().clock != pc::clockmode::fast && !pc::replaying(); }

port *openport(int p)
{
    if (p < 0 || p >= PORTS || !ports[p].line)
        return nullptr;
    return &ports[p];
}

// Every platform call pumps the ports.  The line behind a port is made once,
// by the kit, at opening, so its dynamic type is not checked again at each
// of these calls: under the sanitizers that check was much of the pump's
// own time.
__attribute__((no_sanitize("vptr"))) void pump(port &pt, bool read = false)
{
    pt.line->service();
    while (!pt.tx.empty()) {
        const auto bytes = pt.tx.front();
        const std::size_t sent = pt.line->send(bytes.at, bytes.n);
        pt.tx.drop(sent);
        if (sent > 0)
            pt.stuck = false;
        else if (!pt.line->pending() && pc::writable(pt.line->waitfd()))
            pt.stuck = true;
        if (sent < bytes.n)
            break;
    }
    // Asking a quiet socket at every platform call would cost a system call
    // each time for nothing.
    int fd = -1;
    bool ready = false;
    if (!pt.line->pending()) {
        fd = pt.line->waitfd();
        ready = fd >= 0 && pc::readable(fd);
        if (!read && fd >= 0 && !ready && (pt.readtick == pc::ticksserviced() || (pt.watched && realclock())))
            return;
    }
    pt.readtick = pc::ticksserviced();
    pt.watched = false;
    bool drained = false, empty = true;   // all it had is read; it had nothing
    while (!pt.rx.full()) {
        const auto to = pt.rx.back();
        const std::size_t got = pt.line->recv(to.at, to.n);
        drained = got < to.n;
        if (got == 0)
            break;
        empty = false;
        pt.rx.commit(got);
        pc::taparrived(int(&pt - ports.data()), to.at, got);
        if (drained)
            break;
    }
    if (!empty)
        pt.deaf = pt.awaiting = false;
    else if (ready && drained)
        pt.deaf = true;
    if (drained && fd >= 0)
        pc::drained(fd);
}

// What can wake the machine from its wait: bytes arriving on a line, and
// room on a line that has bytes still to send.
bool linewakeups(std::vector<pc::wakeup> &fds)
{
    for (port &pt : ports) {
        if (!pt.line)
            continue;
        const int fd = pt.line->waitfd();
        if (fd < 0)
            continue;
        if (!pt.deaf && !pt.rx.full()) {
            fds.push_back({fd, false});
            pt.watched = true;
        }
        if (!pt.tx.empty() && !pt.stuck)
            fds.push_back({fd, true});
    }
    return false;
}

// The program last found nothing on a line whose call is up.
bool partnerawaited()
{
    for (const port &pt : ports)
        if (pt.line && pt.awaiting && pt.rx.empty() && !pt.deaf && pt.line->linestate().talking)
            return true;
    return false;
}

void pumpall()
{
    ++pumps;
    for (port &pt : ports)
        if (pt.line)
            pump(pt);
}

// A program spinning on getrxcnt waits on the line until the next tick
// (on the fast clock a millisecond) instead of burning the processor; it
// wakes as soon as bytes arrive.
void waitforline()
{
    if (pc::replaying())
        return;
    pc::wait(pc::nexttickdue(), pc::servicing() ? pc::wakeon::deadline : pc::wakeon::anything);
}

// A closed port is as new, but its buffers keep their storage for the next
// opening, which mostly asks for the same sizes again.
void closeport(port &pt)
{
    pump(pt);   // what the line takes now still goes out
    port closed;
    closed.rx = std::move(pt.rx);
    closed.tx = std::move(pt.tx);
    pt = std::move(closed);
}

// One command line to the modem, whole or not at all.
int command(int p, const std::string &text)
{
    pc::service();
    port *pt = openport(p);
    const std::string line = "AT" + text + "\r";
    if (!pt)
        return -1;
    const bool fits = pt->tx.room() >= line.size();
    if (pc::tapsent(p, line.data(), line.size(), fits ? line.size() : 0) == 0)
        return -1;
    pt->tx.put(line.data(), line.size());
    pump(*pt);
    return 0;
}

std::unique_ptr<pc::serialline> openline(int p, long baud, int parity, int stopbits, int databits, int dtr, int rts)
{
    const std::string &device = pc::settings().com[p];
    if (linemaker)
        return linemaker(p);
    if (device.empty())
        return std::make_unique<pc::modem>(pc::settings().listen, std::chrono::steady_clock::now,
                                           pc::modem::answering{pc::settings().router, true, pc::settings().callcode});
    try {
        return std::make_unique<pc::serialdevice>(device, baud, parity, stopbits, databits, dtr != 0, rts != 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "COM%d: %s\n", p + 1, e.what());
        return nullptr;
    }
}

// Why a port the program asked for cannot be opened, and what would do.
void cannotopen(const std::string &why)
{
    std::fprintf(stderr, "%s: the serial port cannot be opened: %s\n", pc::settings().program.c_str(), why.c_str());
}

std::string speedlist()
{
    std::string all;
    for (const long s : SPEEDS)
        all += (all.empty() ? "" : ", ") + std::to_string(s);
    return all;
}

} // namespace

int asiopen(int p, int mode, unsigned rxsize, unsigned txsize, long baud,
            int parity, int stopbits, int databits, int dtr, int rts)
{
    pc::service();
    if (p < 0 || p >= PORTS) {
        cannotopen("there is no port " + std::to_string(p + 1) + "; port 1 has the modem (ports 1 to " +
                   std::to_string(PORTS) + " can be opened)");
        return -1;
    }
    if (ports[p].line) {
        cannotopen("port " + std::to_string(p + 1) + " is open already");
        return -1;
    }
    if (mode != INTERRUPTDRIVEN || rxsize == 0 || txsize == 0 || rxsize > MAXBUFFER || txsize > MAXBUFFER)
        return -1;
    if (std::find(std::begin(SPEEDS), std::end(SPEEDS), baud) == std::end(SPEEDS)) {
        cannotopen("the kit offers no speed of " + std::to_string(baud) + " bits per second; it offers " +
                   speedlist());
        return -1;
    }
    if (parity < 0 || parity > 2 || stopbits < 1 || stopbits > 2 || databits < 5 || databits > 8)
        return -1;

    std::unique_ptr<pc::serialline> line;
    if (pc::replaying()) {
        if (pc::tapopened(p, false))
            line = std::make_unique<replayline>();
    } else {
        line = openline(p, baud, parity, stopbits, databits, dtr, rts);
        pc::tapopened(p, line != nullptr);
    }
    if (!line)
        return -1;
    static bool pumping = false;   // one service for all ports, from the first opening on
    if (!pumping) {
        pc::onservice(pumpall);
        pc::onwake(linewakeups);
        pc::onpartnerwait(partnerawaited);
        pumping = true;
    }
    port &pt = ports[p];
    pt.line = std::move(line);
    pt.rx.make(rxsize);
    pt.tx.make(txsize);
    return 0;
}

int asiquit(int p)
{
    pc::service();
    port *pt = openport(p);
    if (!pt)
        return -1;
    closeport(*pt);
    return 0;
}

void _asiexit(int code)
{
    pc::serialfinish();
    pcexit(code);
}

void pc::linearrived(int p, const char *bytes, std::size_t n)
{
    if (port *pt = openport(p))
        pt->rx.put(bytes, std::min(n, pt->rx.room()));
}

std::string pc::titlestate()
{
    for (const port &pt : ports) {
        if (!pt.line)
            continue;
        const pc::serialline::status s = pt.line->linestate();
        if (s.talking && !pc::activity().empty())
            return pc::activity();
        if (!s.text.empty())
            return s.text;
    }
    return {};
}

void pc::waitingforline()
{
    for (port &pt : ports)
        if (pt.line)
            pt.line->programwaits();
}

void pc::setlinemaker(std::function<std::unique_ptr<serialline>(int port)> make) { linemaker = std::move(make); }

bool pc::linesopen()
{
    return std::any_of(ports.begin(), ports.end(), [](const port &pt) { return pt.line != nullptr; });
}

void pc::serialfinish()
{
    for (port &pt : ports)
        if (pt.line)
            closeport(pt);
}

int asiputb(int p, const char *buf, int count)
{
    pc::service();
    port *pt = openport(p);
    if (!pt || !buf || count <= 0)
        return 0;
    const std::size_t n = pc::tapsent(p, buf, static_cast<std::size_t>(count),
                                      std::min(static_cast<std::size_t>(count), pt->tx.room()));
    pt->tx.put(buf, n);
    pump(*pt);
    return static_cast<int>(n);
}

int asigetb(int p, char *buf, int count)
{
    pc::service();
    port *pt = openport(p);
    if (!pt || !buf || count <= 0)
        return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(count), pt->rx.size());
    pt->rx.take(buf, n);
    return static_cast<int>(n);
}

unsigned getrxcnt(int p)
{
    // A look at the keyboard that found nothing does not break a run of
    // counts: a program waiting for the rest of a packet watches for ESC.
    const bool keylook = pc::previouscall() == pc::waitcall::emptypoll;
    pc::service();
    port *pt = openport(p);
    if (!pt)
        return 0;
    // Asking twice in a row is how the packet layer reads (once to decide,
    // once to find the packet start): only a third time is a spin.
    const bool inarow = pumps == pt->lastpump + 1 || (keylook && pumps == pt->lastpump + 2);
    if (inarow && pt->rx.size() == pt->lastcount && !pt->rx.full())
        ++pt->unchanged;
    else
        pt->unchanged = 0;
    if (pt->unchanged >= 2) {
        waitforline();
        pump(*pt, true);
    }
    pt->lastpump = pumps;
    pt->lastcount = pt->rx.size();
    pt->awaiting = pt->rx.empty();
    return static_cast<unsigned>(pt->rx.size());
}

// which: 1 the receive buffer, 2 the transmit buffer, 3 both.
int asiclear(int p, int which)
{
    pc::service();   // first everything the line has said so far
    port *pt = openport(p);
    if (!pt || which < CLEARRX || which > (CLEARRX | CLEARTX))
        return -1;
    if (which & CLEARRX)
        pt->rx.clear();
    if (which & CLEARTX)
        pt->tx.clear();
    return 0;
}

int hmreset(int p) { return command(p, "Z"); }
int hmduplex(int p, int full) { return command(p, "F" + std::to_string(full)); }
int hmcarrdisc(int p, int tenths) { return command(p, "S10=" + std::to_string(tenths)); }
int hmecho(int p, int on) { return command(p, "E" + std::to_string(on)); }
int hmextend(int p, int level) { return command(p, "X" + std::to_string(level)); }
int hmringnum(int p, int rings) { return command(p, "S0=" + std::to_string(rings)); }
int hmverbose(int p, int on) { return command(p, "V" + std::to_string(on)); }

// Tone or pulse for the dials that follow; the modem hears of it with the number.
int hmdialmode(int p, int pulse)
{
    pc::service();
    port *pt = openport(p);
    if (!pt)
        return -1;
    pt->pulse = pulse != 0;
    return 0;
}

int hmdial(int p, const char *number)
{
    if (!number)
        return -1;
    const std::string n(number);
    if (n.empty() || n.size() > MAXNUMBER ||
        std::any_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))
        return -1;
    port *pt = openport(p);
    return command(p, std::string("D") + (pt && pt->pulse ? "P" : "T") + n);
}
