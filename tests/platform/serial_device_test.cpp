// A serial port on a real device, played here by a pseudo-terminal whose
// master side is the far end of the line.  This is also where the kit's
// buffers are seen from outside: what the program transmits arrives at the
// master byte for byte, and what the master writes waits in the port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/pc/machine.h"
#include "platform/serial.h"

namespace {

using std::chrono::steady_clock;

// Each test opens port 0 on the slave side of a pseudo-terminal and plays the far end through the
// master. SetUp puts the slave's name in the shared settings, where the port looks for its device,
// so it must run before open(). Bytes go out through asiputb or the hm calls and are collected by
// atfarend; bytes written by fromfarend are counted with getrxcnt and fetched with asigetb. The
// waits have deadlines, so a lost byte ends in a failed comparison, not a hang.
std::string pattern(std::size_t n, int seed)
{
    std::string s(n, '\0');
    // The step of 7 is odd, so the values repeat only after 256 bytes and a lost or swapped byte
    // shows. The seed moves the starting value, which tells one chunk from the next.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed * 31 + i * 7);
    return s;
}

class device : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // The slave side can be opened only after both grantpt and unlockpt.
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // A read with nothing waiting must return at once, or atfarend could not watch its
        // deadline.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        pc::settings().com[0] = ptsname(master);
    }
    void TearDown() override
    {
        asiquit(0);
        pc::settings().com[0].clear();
        close(master);
    }

    // Both buffers are 4096 bytes, the figure the buffer tests count on.
    int open(long baud = 9600) { return asiopen(0, 3, 4096, 4096, baud, 0, 1, 8, 1, 1); }

    // Everything that reaches the far end until n bytes have come, or the
    // time given has passed.
    std::string atfarend(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::string got;
        for (auto until = steady_clock::now() + limit;
             got.size() < n && steady_clock::now() < until;) {
            char buf[4096];
            // A read may bring more than n asks for. The surplus is kept, so unexpected bytes show
            // in the comparison.
            const ssize_t r = read(master, buf, sizeof buf);
            if (r > 0)
                got.append(buf, static_cast<std::size_t>(r));
            else
                delay(1);
        }
        return got;
    }

    void fromfarend(const std::string &s)
    {
        ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }

    // Waits (at most 5 s) until the port holds n received bytes.
    unsigned waitingfor(unsigned n)
    {
        for (auto until = steady_clock::now() + std::chrono::seconds(5);
             getrxcnt(0) < n && steady_clock::now() < until;)
            delay(1);
        return getrxcnt(0);
    }

    std::string take(int n)
    {
        std::string s(static_cast<std::size_t>(n), '\0');
        // Cut to the count delivered: take(5000) with 904 bytes waiting gives 904.
        s.resize(static_cast<std::size_t>(asigetb(0, s.data(), n)));
        return s;
    }

    int master = -1;
};

TEST_F(device, CarriesEveryByteValueBothWaysUnchanged)
{
    ASSERT_EQ(open(), 0);
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Line ends, Ctrl-C, XON, XOFF and the modem's escape sequence are bytes that a terminal
    // driver or a modem might act on instead of passing along.
    all += "\r\n\x03\x11\x13+++";

    ASSERT_EQ(asiputb(0, all.data(), static_cast<int>(all.size())), static_cast<int>(all.size()));
    EXPECT_EQ(atfarend(all.size()), all);

    fromfarend(all);
    ASSERT_EQ(waitingfor(static_cast<unsigned>(all.size())), all.size());
    EXPECT_EQ(take(static_cast<int>(all.size())), all);
    EXPECT_EQ(atfarend(1, std::chrono::milliseconds(50)), "");   // and nothing was echoed back
}

TEST_F(device, EachHayesOperationSendsItsCommandLine)
{
    ASSERT_EQ(open(), 0);
    const std::string number63(63, '5');
    // The calls are wrapped so that the loop can make them one at a time. hmdialmode has no line
    // of its own: its effect is the P or T in the next dial command, and the last entry sets tone
    // dialling again.
    const std::pair<std::function<int()>, std::string> lines[] = {
        {[] { return hmreset(0); }, "ATZ\r"},
        {[] { return hmduplex(0, 1); }, "ATF1\r"},
        {[] { return hmcarrdisc(0, 100); }, "ATS10=100\r"},
        {[] { return hmecho(0, 0); }, "ATE0\r"},
        {[] { return hmextend(0, 1); }, "ATX1\r"},
        {[] { return hmringnum(0, 1); }, "ATS0=1\r"},
        {[] { return hmringnum(0, 0); }, "ATS0=0\r"},
        {[] { return hmverbose(0, 0); }, "ATV0\r"},
        {[] { return hmdial(0, "127.0.0.1:2323"); }, "ATDT127.0.0.1:2323\r"},
        {[&] { return hmdial(0, number63.c_str()); }, "ATDT" + number63 + "\r"},
        {[] { return hmdialmode(0, 1) == 0 ? hmdial(0, "example.org") : -1; }, "ATDPexample.org\r"},
        {[] { return hmdialmode(0, 0) == 0 ? hmdial(0, "example.org") : -1; }, "ATDTexample.org\r"},
    };
    for (const auto &[call, line] : lines) {
        EXPECT_EQ(call(), 0) << line;
        // Reading stops once the line's length has come, so surplus bytes would spoil the next
        // comparison or the final check for silence.
        EXPECT_EQ(atfarend(line.size()), line);
    }
    EXPECT_EQ(atfarend(1, std::chrono::milliseconds(50)), "");
}

TEST_F(device, ATransmitBufferTakesWhatFitsAndSendsExactlyThat)
{
    ASSERT_EQ(open(), 0);
    // The far end does not read, so the line backs up and the buffer fills.
    std::string sent;
    int accepted = asiputb(0, pattern(5000, 0).data(), 5000);
    // Of 5000 bytes offered, the empty buffer takes 4096 and refuses 904; only the accepted part
    // is added to what must arrive.
    EXPECT_EQ(accepted, 4096);
    sent += pattern(5000, 0).substr(0, static_cast<std::size_t>(accepted));
    // Each round refills what the line has drained, until nothing is accepted. The limit of 2000
    // ends the loop if the line never fills.
    for (int chunk = 1; chunk < 2000 && accepted > 0; ++chunk) {
        const std::string bytes = pattern(5000, chunk);
        accepted = asiputb(0, bytes.data(), 5000);
        ASSERT_LE(accepted, 4096);
        sent += bytes.substr(0, static_cast<std::size_t>(accepted));
    }
    ASSERT_EQ(accepted, 0) << "the line never filled up";
    EXPECT_EQ(atfarend(sent.size()), sent);
    EXPECT_EQ(atfarend(1, std::chrono::milliseconds(50)), "");
}

TEST_F(device, AReceiveBufferHolds4096AndTheLineKeepsTheRest)
{
    ASSERT_EQ(open(), 0);
    const std::string bytes = pattern(5000, 3);
    fromfarend(bytes);
    ASSERT_EQ(waitingfor(4096), 4096u);
    // Gives the other 904 bytes time to push in, if the full buffer would let them.
    delay(20);
    EXPECT_EQ(getrxcnt(0), 4096u);
    EXPECT_EQ(take(4096), bytes.substr(0, 4096));
    ASSERT_EQ(waitingfor(904), 904u);
    EXPECT_EQ(take(5000), bytes.substr(4096));
}

TEST_F(device, AProgramAskingOnlyForTheCountSeesBytesArrive)
{
    ASSERT_EQ(open(), 0);
    fromfarend("abc");
    unsigned n = 0;
    // No delay here: asking for the count must itself be enough to bring the bytes in.
    for (auto until = steady_clock::now() + std::chrono::seconds(5); n < 3 && steady_clock::now() < until;)
        n = getrxcnt(0);
    EXPECT_EQ(n, 3u);
}

TEST_F(device, TakingStopsAtTheCountOrWhenTheBufferRunsEmpty)
{
    ASSERT_EQ(open(), 0);
    fromfarend("0123456789");
    ASSERT_EQ(waitingfor(10), 10u);
    // Fifteen dots and the terminator fill the array, so a write past the count, even of a zero
    // byte, would show.
    char buf[16] = "...............";
    EXPECT_EQ(asigetb(0, buf, 3), 3);
    EXPECT_EQ(std::string(buf), "012............");
    EXPECT_EQ(getrxcnt(0), 7u);
    EXPECT_EQ(asigetb(0, buf, 15), 7);
    EXPECT_EQ(std::string(buf), "3456789........");
    EXPECT_EQ(getrxcnt(0), 0u);
    EXPECT_EQ(asigetb(0, buf, 15), 0);
}

TEST_F(device, ClearingTheReceiveBufferThrowsAwayWhatCame)
{
    ASSERT_EQ(open(), 0);
    fromfarend("OK\r\n");
    // All four bytes must be in before the clearing, or a late one would turn up in front of
    // "1\r".
    ASSERT_EQ(waitingfor(4), 4u);
    EXPECT_EQ(asiclear(0, 1), 0);
    EXPECT_EQ(getrxcnt(0), 0u);
    fromfarend("1\r");
    ASSERT_EQ(waitingfor(2), 2u);
    EXPECT_EQ(take(2), "1\r");
}

TEST_F(device, RefusesWhatTheDeviceCannotDo)
{
    EXPECT_NE(open(2000), 0);   // the kit offers it, a termios device has no such setting
    EXPECT_NE(open(7200), 0);
    // The port still opens after two refusals, so a failed open does not leave it occupied.
    EXPECT_EQ(open(19200), 0);
    EXPECT_EQ(asiquit(0), 0);
    // The first path exists but is no terminal; the second does not exist.
    for (const char *path : {"/dev/null", "/nonexistent/ttyS0"}) {
        pc::settings().com[0] = path;
        EXPECT_NE(open(), 0) << path;
        EXPECT_EQ(getrxcnt(0), 0u) << path;
    }
}

} // namespace
