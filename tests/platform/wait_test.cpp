// The machine's one wait: what ends it, the line read only when it has
// something, and the face shown only when the screen changed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core_boot.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/faces/face.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/speaker.h"
#include "platform/gameport.h"
#include "platform/serial.h"
#include "platform/line/serialline.h"
#include "platform/textscreen.h"
#include "platform/pc/wait.h"

namespace {

using hostclock = pc::hostclock;

// Long enough that a wait that ran to it would stop the test for good.
constexpr auto FOREVER = std::chrono::minutes(10);

// Two ends of a local stream: what one writes the other can read.
struct socketpairs {
    pc::descriptor near, far;
    socketpairs()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        near.reset(fds[0]);
        far.reset(fds[1]);
    }
    void say(const std::string &bytes) const
    {
        ASSERT_EQ(::write(far.get(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
};

TEST(wait, EndsWhenADescriptorIsReadableAndSaysWhich)
{
    socketpairs s;
    std::vector<pc::wakeup> fds{{s.near.get(), false}};
    EXPECT_FALSE(pc::wait(hostclock::now(), fds)) << "nothing to read, the deadline past";
    EXPECT_FALSE(fds[0].ready);
    s.say("x");
    EXPECT_TRUE(pc::wait(hostclock::now() + FOREVER, fds));
    EXPECT_TRUE(fds[0].ready);
}

// A device that can end the machine's waits.
int devicefd = -1;
bool devicewakeups(std::vector<pc::wakeup> &fds)
{
    if (devicefd >= 0)
        fds.push_back({devicefd, false});
    return false;
}

TEST(wait, ADevicesDescriptorEndsTheMachinesWaitUnlessOnlyTheDeadlineCounts)
{
    boot({"--headless", "--clock=fast"});
    socketpairs s;
    devicefd = s.near.get();
    pc::onwake(devicewakeups);
    EXPECT_FALSE(pc::wait(hostclock::now()));
    EXPECT_FALSE(pc::readable(devicefd));
    s.say("x");
    EXPECT_TRUE(pc::wait(hostclock::now() + FOREVER));
    EXPECT_TRUE(pc::readable(devicefd));
    pc::drained(devicefd);
    EXPECT_FALSE(pc::readable(devicefd));
    EXPECT_FALSE(pc::wait(hostclock::now(), pc::wakeon::deadline)) << "the bytes are still there, but do not count";
    devicefd = -1;
}

// A device with something for the machine already, before any wait.
bool eager = false;
bool eagerwakeups(std::vector<pc::wakeup> &) { return eager; }

TEST(wait, WhatIsReadyIsKnownAfterAWaitThatSomethingCutShortAtOnce)
{
    boot({"--headless", "--clock=fast"});
    socketpairs s;
    devicefd = s.near.get();
    pc::onwake(devicewakeups);
    pc::onwake(eagerwakeups);
    s.say("x");
    eager = true;
    EXPECT_TRUE(pc::wait(hostclock::now() + FOREVER));
    EXPECT_TRUE(pc::readable(devicefd)) << "the device's bytes were not looked for";
    eager = false;
    devicefd = -1;
}

// A line over a local socket that counts how often the kit asks it for bytes.
struct socketline final : pc::serialline {
    int fd;
    int *reads;
    bool down = false;      // takes nothing to send, though the socket has room
    bool talking = false;   // a call is up
    socketline(int f, int *r) : fd(f), reads(r) {}
    std::size_t send(const char *bytes, std::size_t n) override
    {
        if (down)
            return 0;
        const ssize_t sent = ::send(fd, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        return sent > 0 ? std::size_t(sent) : 0;
    }
    std::size_t recv(char *bytes, std::size_t room) override
    {
        ++*reads;
        const ssize_t got = ::recv(fd, bytes, room, MSG_DONTWAIT);
        return got > 0 ? std::size_t(got) : 0;
    }
    int waitfd() const override { return fd; }
    bool pending() const override { return false; }
    status linestate() const override { return {"", talking}; }
};

class quietline : public testing::Test {
protected:
    void SetUp() override
    {
        boot({"--headless", "--clock=fast"});
        pc::setlinemaker([this](int) {
            auto l = std::make_unique<socketline>(s.near.get(), &reads);
            line = l.get();
            return l;
        });
        ASSERT_EQ(asiopen(0, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1), 0);
        reads = 0;
    }
    void TearDown() override
    {
        asiquit(0);
        pc::setlinemaker(nullptr);
    }
    socketpairs s;
    int reads = 0;
    socketline *line = nullptr;
};

TEST_F(quietline, IsNotAskedAtEveryPlatformCallWithinATick)
{
    const int32_t tick = pc::tickssincestart();
    for (int i = 0; i < 1000; ++i)
        textcolor(7);
    ASSERT_EQ(pc::tickssincestart(), tick) << "no time passes on the fast clock without a wait";
    EXPECT_LE(reads, 1);
}

TEST_F(quietline, WhatArrivesIsReadOnceTheProgramWaitsOnTheLine)
{
    s.say("hello");
    unsigned n = 0;
    for (int i = 0; i < 1000 && n < 5; ++i)
        n = getrxcnt(0);
    EXPECT_EQ(n, 5u);
    char got[8] = {};
    EXPECT_EQ(asigetb(0, got, 8), 5);
    EXPECT_EQ(std::string(got), "hello");
}

TEST_F(quietline, WhatArrivesIsReadByTheNextTickWithoutAskingForIt)
{
    s.say("abc");
    const int32_t t = biostime();
    while (tickselapsed(biostime(), t) < 1) {
    }
    char got[8] = {};
    EXPECT_EQ(asigetb(0, got, 8), 3);
    EXPECT_EQ(std::string(got), "abc");
}

TEST_F(quietline, TheRestOfAPacketAskedForBetweenLooksAtTheKeyboardComes)
{
    // A program that has part of a packet asks for the rest again and again,
    // looking for ESC between: on the fast clock no time passes in that
    // loop, so only a wait on the line brings the rest.
    s.say("ab");
    unsigned n = 0;
    for (int i = 0; i < 1000 && n < 2; ++i) {
        n = getrxcnt(0);
        kbhit();
    }
    ASSERT_EQ(n, 2u);
    s.say("c");
    for (int i = 0; i < 1000 && n < 3; ++i) {
        n = getrxcnt(0);
        kbhit();
    }
    EXPECT_EQ(n, 3u);
}

TEST_F(quietline, AFarEndThatHasHungUpWakesTheMachineNoMore)
{
    s.far.reset();
    // The spin on the count waits on the line, which is readable at its end.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getrxcnt(0), 0u);
    EXPECT_FALSE(pc::wait(hostclock::now())) << "a line at its end would end every wait at once";
}

TEST_F(quietline, ALineThatTakesNothingWhenItCouldWakesTheMachineNoMore)
{
    line->down = true;
    ASSERT_EQ(asiputb(0, "abc", 3), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getrxcnt(0), 0u);
    EXPECT_FALSE(pc::wait(hostclock::now())) << "the bytes to send would end every wait at once";
    line->down = false;
    textcolor(7);
    char got[4] = {};
    EXPECT_EQ(::read(s.far.get(), got, 3), 3) << "they go once the line takes them";
}

TEST_F(quietline, OnTheFastClockAProgramWaitingForItsPartnerDoesNotRunItsTimeAway)
{
    // The partner answers half a second after it is asked, as a slow machine
    // on the other end might.  A program that pauses a millisecond whenever
    // the line has nothing would pass 5,000 ticks in a fraction of that, were
    // its pauses not waits for the line.
    line->talking = true;
    std::thread partner([&] {
        char asked;
        pollfd p{s.far.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, -1), 1);
        ASSERT_EQ(::read(s.far.get(), &asked, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        s.say("!");
    });
    ASSERT_EQ(asiputb(0, "?", 1), 1);
    const int32_t start = pc::tickssincestart();
    while (getrxcnt(0) == 0 && pc::tickssincestart() - start < 5000)
        delay(1);
    partner.join();
    EXPECT_EQ(getrxcnt(0), 1u) << "the answer came within " << pc::tickssincestart() - start << " ticks";
}

// A face that counts how often it is asked to show the screen.
struct counting : pc::face {
    int presents = 0;
    void poll() override {}
    void present() override { ++presents; }
    void playtone(unsigned) override {}
};

TEST(faceshown, AtAFlipAndBeforeAWait)
{
    boot({"--headless", "--clock=real"});
    counting f;
    pc::setface(&f);
    textcolor(7);   // the face's first look at the screen
    // The call's own service shows the screen too when a tick has passed.
    int before = f.presents;
    int32_t tick = pc::ticksserviced();
    setvisualpage(1);
    EXPECT_EQ(f.presents, before + 1 + (pc::ticksserviced() != tick)) << "a flip";
    before = f.presents;
    pc::wait(hostclock::now());
    EXPECT_EQ(f.presents, before + 1) << "a wait";
    pc::setface(nullptr);
}

TEST(faceshown, AtMostOnceATickWhileTheProgramIsBusy)
{
    boot({"--headless", "--clock=fast"});
    counting f;
    pc::setface(&f);
    const int32_t tick = pc::tickssincestart();
    for (int i = 0; i < 1000; ++i)
        textcolor(7);
    ASSERT_EQ(pc::tickssincestart(), tick);
    EXPECT_LE(f.presents, 1);
    pc::setface(nullptr);
}

// A player who presses a key at the face a while after the program has
// asked for one; the face counts the machine's waits (each asks it for its
// descriptors).
struct latekey : counting {
    hostclock::time_point when;
    int waits = 0;
    bool wakeups(std::vector<pc::wakeup> &) override
    {
        ++waits;
        return false;
    }
    void poll() override
    {
        if (when != hostclock::time_point{} && hostclock::now() >= when) {
            pc::storekey(0x1C0D);   // RETURN
            when = {};
        }
    }
};

void ticktock() {}

// A program reading a key at the face waits through ticks with nothing of
// the machine moving without waking at each; a tick handler, a tone or an
// open line moves with the ticks, and each tick wakes it.
TEST(faceshown, AKeyAwaitedWithNothingMovingIsAwaitedPastTheTicks)
{
    struct stillcase {
        const char *what;
        void (*begin)(), (*end)();
        bool eachtick;
    };
    const stillcase cases[] = {
        {"nothing", [] {}, [] {}, false},
        {"a tick handler", [] { setvect(0x1C, ticktock); }, [] { setvect(0x1C, nullptr); }, true},
        {"a tone", [] { sound(440); }, [] { nosound(); }, true},
        {"an open line", [] { ASSERT_EQ(asiopen(0, 3, 64, 64, 2400, 0, 1, 8, 1, 1), 0); }, [] { asiquit(0); }, true},
    };
    for (const stillcase &c : cases) {
        SCOPED_TRACE(c.what);
        boot({"--headless", "--clock=real"});
        socketpairs pair;
        int reads = 0;
        pc::setlinemaker([&](int) { return std::make_unique<socketline>(pair.near.get(), &reads); });
        latekey f;
        pc::setface(&f);
        c.begin();
        const int32_t start = pc::tickssincestart();
        f.when = hostclock::now() + std::chrono::milliseconds(700);
        EXPECT_EQ(bioskeyread(), 0x1C0D);
        const int waits = f.waits, ticks = pc::tickssincestart() - start;
        c.end();
        pc::setface(nullptr);
        pc::setlinemaker(nullptr);
        ASSERT_GE(ticks, 10);
        if (c.eachtick)
            EXPECT_GE(waits, ticks / 2) << "woke " << waits << " times in " << ticks << " ticks";
        else
            EXPECT_LE(waits, ticks / 2) << "woke " << waits << " times in " << ticks << " ticks";
    }
}

// What moves the change counts a face goes by, and what leaves them.
struct change {
    const char *what;
    void (*call)();
    bool text, active, other;   // which counts move: the text's, the active page's, the other page's
};

TEST(changecounts, MoveWhereTheScreenIsWrittenAndOnlyThere)
{
    boot({"--headless", "--clock=fast"});
    static uint8_t block[4 + 2 * 1] = {1, 0, 1, 0, 0x12, 0x34};
    const change cases[] = {
        {"cputs", [] { cputs("x"); }, true, false, false},
        {"gotoxy", [] { gotoxy(3, 4); }, true, false, false},
        {"clrscr", [] { clrscr(); }, true, false, false},
        {"setcursorshape", [] { setcursorshape(6, 7); }, true, false, false},
        {"textcolor", [] { textcolor(4); }, false, false, false},
        {"peektext", [] { peektext(0, 0); }, false, false, false},
        {"line", [] { line(0, 0, 10, 10); }, false, true, false},
        {"putpixel", [] { putpixel(1, 1, 3); }, false, true, false},
        {"circle", [] { circle(50, 50, 5); }, false, true, false},
        {"putimage", [] { putimage(5, 5, block, COPY_PUT); }, false, true, false},
        {"outtextxy", [] { outtextxy(5, 5, "A"); }, false, true, false},
        {"cleardevice", [] { cleardevice(); }, false, true, false},
        {"setcolor", [] { setcolor(2); }, false, false, false},
        {"getimage", [] { static uint8_t out[64]; getimage(0, 0, 3, 3, out); }, false, false, false},
        {"restorecrtmode", [] { restorecrtmode(); }, true, false, false},
    };
    int driver = EGA, mode = EGAHI;
    for (const change &c : cases) {
        initgraph(&driver, &mode, "");
        setactivepage(1);
        const uint64_t text = pc::textchanges(), active = pc::pagechanges(1), other = pc::pagechanges(0);
        c.call();
        EXPECT_EQ(pc::textchanges() != text, c.text) << c.what;
        EXPECT_EQ(pc::pagechanges(1) != active, c.active) << c.what;
        EXPECT_EQ(pc::pagechanges(0) != other, c.other) << c.what;
    }
}

} // namespace
