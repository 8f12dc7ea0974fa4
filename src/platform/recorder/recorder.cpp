// The recorder and the replay.  A recording run writes each input as it
// comes, in blocks of whole events flushed at least every second, so that a
// run that is killed leaves a recording readable up to its last flush.  A
// replay reads the whole recording first (nothing runs if it is damaged),
// then hands each input back at the place in the run where it came in.
#include "platform/recorder/recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/faces/face.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "platform/pc/wait.h"
#include "platform/recorder/recording.h"

namespace pc {

namespace {

using steady = std::chrono::steady_clock;

enum class mode { off, record, replay };
mode now = mode::off;
uint64_t calls = 0;
int waitdepth = 0;
std::string program = "vextara";

// Recording.
struct recorder {
    int fd = -1;
    std::string file;
    std::string payload;            // events not yet written
    uint64_t lastplace = 0;
    steady::time_point firstunwritten;
    bool haveplace = false;
    stickreading laststick;
    bool anystick = false;
};
recorder rec;

constexpr std::size_t BLOCKSIZE = 16384;
constexpr auto FLUSHPERIOD = std::chrono::milliseconds(900);

[[noreturn]] void cannotwrite()
{
    std::fprintf(stderr, "%s: recording %s: cannot be written\n", program.c_str(), rec.file.c_str());
    std::_Exit(2);
}

void writeall(const std::string &bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(rec.fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            cannotwrite();
        at += std::size_t(n);
    }
}

void flush()
{
    if (rec.payload.empty())
        return;
    writeall(recordblock(rec.payload));
    rec.payload.clear();
}

// Where in the run an event comes: after call n it is 2n, inside a wait
// that follows call n (before call n + 1) it is 2n + 1.
uint64_t here() { return 2 * calls + (waitdepth > 0 ? 1 : 0); }

void put(recordevent e)
{
    e.place = here();
    if (rec.payload.empty())
        rec.firstunwritten = steady::now();
    appendevent(rec.payload, e, rec.lastplace);
    rec.lastplace = e.place;
    if (rec.payload.size() >= BLOCKSIZE)
        flush();
}

// Replay.
struct replay {
    std::string file;
    int fd = -1;
    std::unique_ptr<recordingstream> in;
    recordheader header;
    uint32_t blocks = 0;         // as the check found them
    bool cut = false;            // no end of the run in the file
    uint64_t totalticks = 0;     // the ticks the whole recording runs for
    std::optional<recordevent> ahead;   // the next event, read
    bool atend = false;                 // no event after those read
    std::size_t next = 0;        // events handed over so far
    int32_t ticks = 0;
    // Pacing: tick t is shown at origin + t / (18.2 * factor) seconds.
    steady::time_point origin;
    bool anchored = false, paused = false;
    double factor = 1.0;
    bool ending = false;
    bool stopped = false;   // by the watcher's Esc
    uint64_t at = 0;     // the place the replay has reached
    bool taken = false;  // an input asked for has been handed over ...
    uint64_t takenat = 0;   // ... the last of them at this place
};
replay rp;

[[noreturn]] void unreadable(const std::string &error)
{
    std::fprintf(stderr, "%s: recording %s: %s\n", program.c_str(), rp.file.c_str(), error.c_str());
    std::exit(2);
}

// The recording's next event, read on demand; null at its end.
const recordevent *peek()
{
    if (!rp.ahead && !rp.atend) {
        recordevent e;
        std::string error;
        const int got = rp.in->next(e, error);
        if (got < 0) {
            endtextcopy();
            unreadable(error + " (it changed while it was replayed)");
        }
        if (got == 0)
            rp.atend = true;
        else
            rp.ahead = std::move(e);
    }
    return rp.ahead ? &*rp.ahead : nullptr;
}

recordevent pop()
{
    recordevent e = std::move(*rp.ahead);
    rp.ahead.reset();
    ++rp.next;
    return e;
}

// An event taken that the program then did not match goes back.
void putback(recordevent e)
{
    rp.ahead = std::move(e);
    --rp.next;
}

constexpr double TICKSECONDS = 65536.0 / 1193180.0;

std::string what()
{
    const recordevent *next = peek();
    if (!next)
        return "nothing more";
    const recordevent &e = *next;
    return std::string(recordkindname(e.kind)) + " at call " + std::to_string(e.place / 2) +
           (e.place % 2 ? " (in a wait)" : "");
}

[[noreturn]] void diverged(const std::string &asked)
{
    endtextcopy();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: replay diverged at input %zu (the recording has %s, the program %s at call %llu%s)\n",
                 program.c_str(), rp.next + 1, what().c_str(), asked.c_str(),
                 static_cast<unsigned long long>(rp.at / 2), rp.at % 2 ? " (in a wait)" : "");
    std::fflush(stderr);
    std::_Exit(2);
}

// The recording has run out: a run that was cut short ends as if ESC had
// been pressed twice; a whole one had its end before this, so the program
// has left its path.
[[noreturn]] void runout(const std::string &asked)
{
    if (!rp.cut)
        diverged(asked);
    rp.ending = true;
    endtextcopy();
    std::fprintf(stderr, "%s: the recording %s ends after block %u (the run was cut short): leaving as at ESC twice\n",
                 program.c_str(), rp.file.c_str(), rp.blocks - 1);
    pcexit(0);
}

void reanchor()
{
    rp.origin = steady::now() - std::chrono::duration_cast<steady::duration>(
                                    std::chrono::duration<double>(rp.ticks * TICKSECONDS / rp.factor));
    rp.anchored = true;
}

void showface()
{
    if (face *f = currentface()) {
        f->poll();
        f->present();
    }
}

// The replay shows tick t no sooner than its time at the chosen speed;
// while it waits (or stands paused) the window goes on answering.
void pace()
{
    const options &o = settings();
    if (o.clock == clockmode::fast && !rp.paused)
        return;
    if (!rp.anchored)
        reanchor();
    for (;;) {
        // The window's events (its keys steer the replay) end the wait.
        if (rp.paused) {
            wait(steady::now() + std::chrono::seconds(1), wakeon::face);
            showface();
            continue;
        }
        if (o.clock == clockmode::fast)
            return;
        const auto due = rp.origin + std::chrono::duration_cast<steady::duration>(
                                         std::chrono::duration<double>(rp.ticks * TICKSECONDS / rp.factor));
        if (steady::now() >= due)
            return;
        wait(due, wakeon::face);
        showface();
    }
}

bool servicekind(recordkind k)
{
    return k == recordkind::tick || k == recordkind::ticks || k == recordkind::key || k == recordkind::arrived ||
           (k == recordkind::exit);
}

// Everything that came in from outside up to this place.
void handin(uint64_t place)
{
    rp.at = place;
    while (const recordevent *next = peek()) {
        const recordevent &e = *next;
        if (e.place > place)
            return;
        // Each input comes in at its own place; one left behind means the
        // program took another path since, unless it came after what the
        // call at that place took (bytes that arrived as it sent).
        if (e.place < place && !(servicekind(e.kind) && e.x == 0 && rp.taken && e.place == rp.takenat))
            diverged("went on past it");
        if (!servicekind(e.kind) || (e.kind == recordkind::exit && e.x == 0))
            return;
        const recordevent in = pop();
        switch (in.kind) {
        case recordkind::tick:
        case recordkind::ticks: {
            // No further than the check found the recording runs.
            const uint32_t n = in.kind == recordkind::tick ? 1 : in.value;
            if (uint64_t(rp.ticks) + n > rp.totalticks) {
                endtextcopy();
                unreadable("its clock runs past the " + std::to_string(rp.totalticks) +
                           " ticks it held when checked (it changed while it was replayed)");
            }
            rp.ticks += int32_t(n);
            pace();
            runticks();
            break;
        }
        case recordkind::key:
            putkey(uint16_t(in.value));
            break;
        case recordkind::arrived:
            linearrived(in.port, in.bytes.data(), in.bytes.size());
            break;
        default:   // the window was closed
            rp.ending = true;
            pcexit(int(in.value));
        }
    }
    if (!rp.ending)
        runout("went on");
}

// The input the program asks for now: it must be the recording's next one.
recordevent take(recordkind k, const char *asked)
{
    const recordevent *next = peek();
    if (!next)
        runout(std::string("asked for ") + asked);
    const recordevent &e = *next;
    const bool stick = k == recordkind::stick && e.kind == recordkind::samestick;
    if ((e.kind != k && !stick) || e.place != rp.at)
        diverged(std::string("asked for ") + asked);
    rp.taken = true;
    rp.takenat = e.place;
    return pop();
}

// A recording is read only from a regular file, opened without waiting
// (a FIFO would hold the open for ever, a device would never end).
int openrecording(const std::string &file, std::string &error)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory, not a file" : "is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

recordingstream::source readsfrom(int fd)
{
    return [fd](char *to, std::size_t room) -> long {
        for (;;) {
            const ssize_t n = ::read(fd, to, room);
            if (n >= 0 || errno != EINTR)
                return long(n);
        }
    };
}

} // namespace

bool recording() { return now == mode::record; }
bool replaying() { return now == mode::replay; }

void startrecording(const std::string &file, const std::string &prog, const std::vector<std::string> &args,
                    uint32_t starttick)
{
    program = prog;
    rec = recorder{};
    rec.file = file;
    rec.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (rec.fd < 0)
        cannotwrite();
    now = mode::record;
    calls = 0;
    writeall(recordingstart({prog, args, starttick}));
}

void startreplay(const std::string &file, const std::string &prog)
{
    program = prog;
    rp = replay{};
    rp.file = file;
    std::string error;
    rp.fd = openrecording(file, error);
    if (rp.fd < 0)
        unreadable(error);
    // The check: every block and every event, none of them kept.
    recordingstream check(readsfrom(rp.fd));
    if (!check.start(rp.header, error))
        unreadable(error);
    recordevent e;
    bool ended = false;
    for (int got; (got = check.next(e, error)) != 0; ended = e.kind == recordkind::exit)
        if (got < 0)
            unreadable(error);
    rp.blocks = check.blocks();
    rp.totalticks = check.ticks();
    // A run that ended wrote its end last; one that was killed did not.
    rp.cut = check.cut() || !ended;
    if (rp.header.program != prog)
        unreadable("is a recording of " + rp.header.program + ", not of " + prog);
    recordheader again;
    if (::lseek(rp.fd, 0, SEEK_SET) != 0)
        unreadable("cannot be read again");
    rp.in = std::make_unique<recordingstream>(readsfrom(rp.fd));
    if (!rp.in->start(again, error))
        unreadable(error + " (it changed while it was replayed)");
    rp.factor = settings().clock == clockmode::scaled ? settings().factor : 1.0;
    now = mode::replay;
    calls = 0;
}

uint32_t replaystarttick() { return rp.header.starttick; }
const std::vector<std::string> &replayargs() { return rp.header.args; }

uint64_t callsmade() { return calls; }
void beginrun() { calls = 0; }
waitscope::waitscope() { ++waitdepth; }
waitscope::~waitscope() { --waitdepth; }
bool inwait() { return waitdepth > 0; }

void tapservice()
{
    if (waitdepth > 0) {
        // A replay's wait is one service inside it: what came in while the
        // run waited comes in there.
        if (now == mode::replay && !rp.ending)
            handin(2 * calls + 1);
        return;
    }
    ++calls;
    if (now == mode::replay && !rp.ending)
        handin(2 * calls);
    else if (now == mode::record && !rec.payload.empty() && steady::now() - rec.firstunwritten >= FLUSHPERIOD)
        flush();
}

void tapticks(int32_t ticks)
{
    if (now != mode::record || ticks <= 0)
        return;
    // A jump of more than a day (a machine that slept) goes as several.
    for (uint32_t left = uint32_t(ticks); left > 0;) {
        recordevent e;
        e.value = std::min(left, MAXTICKSEVENT);
        e.kind = e.value == 1 ? recordkind::tick : recordkind::ticks;
        left -= e.value;
        put(e);
    }
}

int32_t replayedticks() { return rp.ticks; }

// The inputs are handed in by a service, as in the run: a tick handler's
// own platform calls (the robot storing a key) then count as nothing and
// run nothing again, and the devices, the window and the screenshots are
// serviced inside the wait as they were.
void replaywait()
{
    if (rp.ending)
        return;
    {
        const waitscope waiting;
        service();
    }
    if (!peek())
        runout("waited");
}

int replayexitshere()
{
    const recordevent *next = peek();
    if (!next)
        return -1;
    const recordevent &e = *next;
    return e.kind == recordkind::exit && e.x == 0 && e.place == rp.at ? int(e.value) : -1;
}

void replaydiverged(const std::string &asked) { diverged(asked); }

void tapkey(uint16_t key)
{
    if (now == mode::record) {
        recordevent e;
        e.kind = recordkind::key;
        e.value = key;
        put(e);
        return;
    }
    if (now != mode::replay)
        return;
    // The window's keys steer the replay: Space pauses, + and - change the
    // speed, Esc stops.
    switch (key & 0xFF) {
    case ' ':
        rp.paused = !rp.paused;
        reanchor();
        break;
    case '+':
        rp.factor = std::min(rp.factor * 2, 256.0);
        reanchor();
        break;
    case '-':
        rp.factor = std::max(rp.factor / 2, 1.0 / 16);
        reanchor();
        break;
    case 0x1B:
        rp.ending = rp.stopped = true;
        std::fprintf(stderr, "%s: replay stopped\n", program.c_str());
        pcexit(0);
    }
}

std::string replaystate()
{
    if (now != mode::replay)
        return {};
    char at[32];
    std::snprintf(at, sizeof at, " at %.1f s", rp.ticks * TICKSECONDS);
    if (rp.paused)
        return std::string("replay paused") + at;
    if (settings().clock == clockmode::fast)
        return std::string("replay as fast as it goes") + at;
    const double f = rp.factor >= 1 ? rp.factor : 1 / rp.factor;
    char speed[32];
    std::snprintf(speed, sizeof speed, "replay \u00d7%s%g", rp.factor >= 1 ? "" : "1/", f);
    return speed + std::string(at);
}

bool replaystopped() { return rp.stopped; }

void taparrived(int port, const char *bytes, std::size_t n)
{
    if (now != mode::record || n == 0)
        return;
    recordevent e;
    e.kind = recordkind::arrived;
    e.port = uint8_t(port);
    e.bytes.assign(bytes, n);
    put(e);
}

std::size_t tapsent(int port, const char *bytes, std::size_t asked, std::size_t taken)
{
    if (now == mode::record) {
        recordevent e;
        e.kind = recordkind::sent;
        e.port = uint8_t(port);
        e.value = uint32_t(asked);
        e.bytes.assign(bytes, taken);
        put(e);
        return taken;
    }
    if (now != mode::replay)
        return taken;
    recordevent e = take(recordkind::sent, "sent bytes");
    if (e.port != port || e.value != asked || e.bytes != std::string_view(bytes, e.bytes.size())) {
        putback(std::move(e));
        diverged("sent other bytes");
    }
    return e.bytes.size();
}

bool tapopened(int port, bool opened)
{
    if (now == mode::record) {
        recordevent e;
        e.kind = recordkind::opened;
        e.port = uint8_t(port);
        e.value = opened;
        put(e);
        return opened;
    }
    if (now != mode::replay)
        return opened;
    recordevent e = take(recordkind::opened, "opened a port");
    if (e.port != port) {
        putback(std::move(e));
        diverged("opened another port");
    }
    return e.value == 1;
}

stickreading tapstick(const stickreading &live)
{
    if (now == mode::record) {
        recordevent e;
        const bool same = rec.anystick && live.present == rec.laststick.present && live.x == rec.laststick.x &&
                          live.y == rec.laststick.y && live.button1 == rec.laststick.button1 &&
                          live.button2 == rec.laststick.button2;
        e.kind = same ? recordkind::samestick : recordkind::stick;
        e.value = unsigned(live.present) | unsigned(live.button1) << 1 | unsigned(live.button2) << 2;
        e.x = uint32_t(std::max(live.x, 0L));
        e.y = uint32_t(std::max(live.y, 0L));
        rec.laststick = live;
        rec.anystick = true;
        put(e);
        return live;
    }
    if (now != mode::replay)
        return live;
    static stickreading last;
    const recordevent e = take(recordkind::stick, "fired the game port");
    if (e.kind == recordkind::stick)
        last = {bool(e.value & 1), bool(e.value & 2), bool(e.value & 4), long(e.x), long(e.y)};
    return last;
}

uint64_t tapseed(uint64_t live)
{
    if (now == mode::record) {
        recordevent e;
        e.kind = recordkind::seed;
        e.value = uint32_t(live);
        e.x = uint32_t(live >> 32);
        put(e);
        return live;
    }
    if (now != mode::replay)
        return live;
    const recordevent e = take(recordkind::seed, "seeded the random numbers");
    return uint64_t(e.x) << 32 | e.value;
}

int tapfile(const std::string &name, int from, std::string &bytes)
{
    if (now == mode::record) {
        recordevent e;
        e.kind = recordkind::file;
        e.value = uint32_t(from);
        e.bytes = name + '\0' + bytes;
        put(e);
        return from;
    }
    if (now != mode::replay)
        return from;
    recordevent e = take(recordkind::file, ("read " + name).c_str());
    const auto nul = e.bytes.find('\0');
    if (e.bytes.compare(0, nul, name) != 0) {
        putback(std::move(e));
        diverged("read " + name);
    }
    bytes = e.bytes.substr(nul + 1);
    return int(e.value);
}

void tapexit(int code, bool fromoutside)
{
    if (now == mode::record) {
        recordevent e;
        e.kind = recordkind::exit;
        e.value = uint32_t(code & 0xFF);
        e.x = fromoutside;
        put(e);
        flush();
        ::close(rec.fd);
        now = mode::off;
        return;
    }
    if (now != mode::replay || rp.ending)
        return;
    rp.ending = true;
    if (fromoutside)
        return;   // the replay's own window closed
    // The ticks and bytes that came in before the end do not matter now.
    while (peek() && peek()->kind != recordkind::exit && servicekind(peek()->kind))
        pop();
    if (!peek() && rp.cut)
        return;
    if (!peek() || peek()->value != uint32_t(code & 0xFF)) {
        rp.ending = false;
        diverged("ended with status " + std::to_string(code));
    }
}

} // namespace pc
