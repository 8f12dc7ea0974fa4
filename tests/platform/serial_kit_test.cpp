// The serial kit's own rules, whatever is behind a port: which openings it
// refuses, what a closed port does, and the buffers' order and limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pc/machine.h"
#include "platform/serial.h"
#include "platform/line/serialline.h"

namespace {

// Calls the serial functions directly and judges them by what they return: zero means success for
// opening, closing, clearing and dialling, while asiputb, asigetb and getrxcnt give byte counts.
// Ports and settings outlive a test, so the fixture resets both around each one. Tests that need
// an ordinary open port get it from openmodem, which varies just the port and speed. The last test
// puts its own line behind the port to control what arrives and how much may leave.
int openmodem(int port, long baud = 2400)
{
    return asiopen(port, 3, 4096, 4096, baud, 0, 1, 8, 1, 1);
}

class kit : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::string &dev : pc::settings().com)
            dev.clear();
    }
    void TearDown() override
    {
        // Closes ports that were never opened too; asiquit merely returns non-zero for those, so
        // the result is ignored.
        for (int p = 0; p < 4; ++p)
            asiquit(p);
    }
};

TEST_F(kit, OpensEveryOfferedSpeedAndNoOther)
{
    for (long baud : {50L, 75L, 110L, 134L, 150L, 300L, 600L, 1200L, 1800L, 2000L,
                      2400L, 3600L, 4800L, 7200L, 9600L, 19200L}) {
        EXPECT_EQ(openmodem(0, baud), 0) << baud;
        // Without this close the next speed would be refused because the port is still open, not
        // because of its speed.
        EXPECT_EQ(asiquit(0), 0) << baud;
    }
    for (long baud : {0L, -2400L, 49L, 2500L, 14400L, 38400L, 115200L})
        EXPECT_NE(openmodem(0, baud), 0) << baud;
}

// Each row departs in one value from an opening that works (mode 3, buffers of 4096, parity 0, 1
// stop bit, 8 data bits), so a refusal can be pinned on that value.
struct opening {
    const char *what;
    int port, mode;
    unsigned rx, tx;
    int parity, stop, data;
};

TEST_F(kit, RefusesBadOpenings)
{
    const opening bad[] = {
        {"port -1", -1, 3, 4096, 4096, 0, 1, 8},
        {"port 4", 4, 3, 4096, 4096, 0, 1, 8},
        {"polled mode", 0, 0, 4096, 4096, 0, 1, 8},
        {"no receive buffer", 0, 3, 0, 4096, 0, 1, 8},
        {"no transmit buffer", 0, 3, 4096, 0, 0, 1, 8},
        {"receive buffer past 16 bits", 0, 3, 65536, 4096, 0, 1, 8},
        {"parity 3", 0, 3, 4096, 4096, 3, 1, 8},
        {"3 stop bits", 0, 3, 4096, 4096, 0, 3, 8},
        {"9 data bits", 0, 3, 4096, 4096, 0, 1, 9},
        {"4 data bits", 0, 3, 4096, 4096, 0, 1, 4},
    };
    for (const opening &o : bad) {
        EXPECT_NE(asiopen(o.port, o.mode, o.rx, o.tx, 2400, o.parity, o.stop, o.data, 1, 1), 0) << o.what;
        EXPECT_EQ(getrxcnt(o.port), 0u) << o.what;
    }
}

TEST_F(kit, APortOpensOnceUntilItIsClosed)
{
    ASSERT_EQ(openmodem(2), 0);
    EXPECT_NE(openmodem(2), 0);
    // The refusal above concerns port 2 alone; its neighbour still opens.
    EXPECT_EQ(openmodem(3), 0);
    EXPECT_EQ(asiquit(2), 0);
    EXPECT_NE(asiquit(2), 0);
    EXPECT_EQ(openmodem(2), 0);
}

TEST_F(kit, AClosedPortTakesAndGivesNothing)
{
    char buf[8] = "abcdefg";
    EXPECT_EQ(asiputb(1, buf, 7), 0);
    EXPECT_EQ(asigetb(1, buf, 7), 0);
    // A read that gives nothing must also leave the caller's buffer untouched.
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(getrxcnt(1), 0u);
    EXPECT_NE(asiclear(1, 1), 0);
    EXPECT_NE(hmreset(1), 0);
    EXPECT_NE(hmdialmode(1, 0), 0);
    EXPECT_NE(hmdial(1, "127.0.0.1"), 0);
    EXPECT_EQ(getrxcnt(-1), 0u);
    EXPECT_EQ(asiputb(7, buf, 7), 0);
}

TEST_F(kit, ClearingNamesItsBuffers)
{
    ASSERT_EQ(openmodem(0), 0);
    for (int which : {1, 2, 3})
        EXPECT_EQ(asiclear(0, which), 0) << which;
    for (int which : {0, 4, -1})
        EXPECT_NE(asiclear(0, which), 0) << which;
}

TEST_F(kit, ANumberToDialIsAtMost63Characters)
{
    ASSERT_EQ(openmodem(0), 0);
    EXPECT_NE(hmdial(0, std::string(64, 'h').c_str()), 0);
    EXPECT_NE(hmdial(0, ""), 0);
    EXPECT_NE(hmdial(0, nullptr), 0);
    // A carriage return ends a modem command line, so within a number it would split off ATZ as a
    // command.
    EXPECT_NE(hmdial(0, "host\rATZ"), 0);
}

// A line that has the bytes given to deliver and takes at most `room` of
// what the program sends.
struct tapline final : pc::serialline {
    std::string in, out;
    std::size_t room = 0;
    std::size_t send(const char *bytes, std::size_t n) override
    {
        // May take fewer than n bytes, or none once room is used up; the rest stays with the
        // sender.
        n = std::min(n, room);
        out.append(bytes, n);
        room -= n;
        return n;
    }
    std::size_t recv(char *bytes, std::size_t n) override
    {
        n = std::min(n, in.size());
        in.copy(bytes, n);
        in.erase(0, n);
        return n;
    }
    int waitfd() const override { return -1; }
};

// Buffers of ten bytes, filled and emptied round their ends: every byte
// comes out once and in order, and a full buffer takes no more.
TEST_F(kit, BuffersKeepTheOrderRoundTheirEnds)
{
    tapline *line = nullptr;
    pc::setlinemaker([&](int) {
        auto l = std::make_unique<tapline>();
        // The port owns the line, so this plain pointer is good only while port 0 stays open.
        line = l.get();
        return std::unique_ptr<pc::serialline>(std::move(l));
    });
    ASSERT_EQ(asiopen(0, 3, 10, 10, 9600, 0, 1, 8, 1, 1), 0);
    pc::setlinemaker(nullptr);
    line->in = "abcdefghijklmnopqrstuvwxy";
    EXPECT_EQ(getrxcnt(0), 10u);
    char got[16] = {};
    EXPECT_EQ(asigetb(0, got, 7), 7);
    EXPECT_EQ(std::string(got, 7), "abcdefg");
    // The 7 bytes read left "hij"; "klmnopq" now refills the buffer past its end, back to ten.
    EXPECT_EQ(getrxcnt(0), 10u);
    EXPECT_EQ(asigetb(0, got, 16), 10);
    EXPECT_EQ(std::string(got, 10), "hijklmnopq");

    line->room = 4;
    EXPECT_EQ(asiputb(0, "0123456789", 10), 10);
    // "0123" has gone out and "456789" still waits, leaving four of ten places: "ABCD" is taken,
    // "EF" is not.
    EXPECT_EQ(asiputb(0, "ABCDEF", 6), 4) << "six bytes wait, four fit";
    EXPECT_EQ(line->out, "0123");
    line->room = 100;
    // Called for its side effect: it moves waiting bytes out to the line now that there is room.
    getrxcnt(0);
    EXPECT_EQ(line->out, "0123456789ABCD");
    EXPECT_EQ(asigetb(0, got, 16), 8);
    EXPECT_EQ(std::string(got, 8), "rstuvwxy");
}

} // namespace
