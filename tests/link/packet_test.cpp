// The packet layer on a real line: what goes out byte for byte, what comes
// in, what is refused, and the go-back-N resend.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "link/peerline.h"
#include "link/twoships.h"
#include "platform/serial.h"
#include "platform/line/serialline.h"

namespace {

const bytes PREAMBLE(14, 0xFF);

// A vector message from the other ship putting it at x.
bytes peervector(int16_t x) { return {1, PEERID, lo(x), hi(x), 0x10, 0x00, 0x5A, 0x00}; }

class packets : public ::testing::Test {
protected:
    void SetUp() override
    {
        resettwoships();
        ASSERT_TRUE(line.open());
        line.drain();
    }

    // A packet of ours whose bytes end what the test expects to see: anything
    // sent before it shows up ahead of it.
    bytes marker()
    {
        const uint8_t seq = out_sequence;
        sendnewplayermsg(0x55);
        return wire({9, 0x55}, seq);
    }

    int16_t peerx() const { return player[1].ship.x; }

    peerline line;
};

TEST_F(packets, NewPlayerExampleGoesOutAsFourBytes)
{
    out_sequence = 5;
    sendnewplayermsg(0x30);
    EXPECT_EQ(line.take(4), (bytes{0x09, 0x30, 0x05, 0x3E}));
    EXPECT_EQ(out_sequence, 6);
}

TEST_F(packets, PacketFillingTheBufferExactlyRunsInTheSameCall)
{
    line.feed(wire(peervector(1234), 0));
    receivepackets();
    EXPECT_EQ(peerx(), 1234);
    EXPECT_EQ(in_sequence, 1);
    EXPECT_EQ(getrxcnt(0), 0u);
    EXPECT_EQ(pack_size, 0);
}

TEST_F(packets, PacketMissingItsLastByteRunsWhenTheByteArrives)
{
    const bytes p = wire(peervector(777), 0);
    line.feed(bytes(p.begin(), p.end() - 1));
    receivepackets();
    EXPECT_EQ(peerx(), 0);
    EXPECT_EQ(pack_size, 9);
    line.feed(bytes(p.end() - 1, p.end()));
    receivepackets();
    EXPECT_EQ(peerx(), 777);
    EXPECT_EQ(in_sequence, 1);
}

TEST_F(packets, BytesThatStartNoMessageAreSkipped)
{
    line.feed({0x00, 0xFF, 0x20, 0x41, 0x11, 0x80});
    receivepackets();
    EXPECT_EQ(getrxcnt(0), 0u);
    EXPECT_EQ(pack_size, 0);
    EXPECT_EQ(in_sequence, 0);

    line.feed(bytes{0x00, 0x68, 0x65, 0x21} + wire(peervector(55), 0));
    receivepackets();
    EXPECT_EQ(peerx(), 55);
}

TEST_F(packets, NumbersWrapFrom255To0)
{
    out_sequence = 255;
    sendnewplayermsg(0x30);
    sendnewplayermsg(0x30);
    EXPECT_EQ(line.take(8), wire({9, 0x30}, 255) + wire({9, 0x30}, 0));
    EXPECT_EQ(out_sequence, 1);

    in_sequence = 255;
    line.feed(wire(peervector(1), 255) + wire(peervector(2), 0));
    receivepackets();
    EXPECT_EQ(peerx(), 2);
    EXPECT_EQ(in_sequence, 1);
}

struct gapcase {
    uint8_t expected, received;
    bool nack;
};

TEST_F(packets, OutOfOrderPacketIsDroppedAndNackedWhenTheGapIsAMultipleOfFive)
{
    const gapcase cases[] = {
        {3, 8, true}, {3, 4, false}, {3, 5, false}, {3, 6, false}, {3, 7, false},
        {3, 13, true}, {10, 5, true}, {254, 4, true}, {254, 3, false}, {0, 255, true}, {0, 254, false},
    };
    for (const gapcase &c : cases) {
        SCOPED_TRACE(testing::Message() << "expecting " << int(c.expected) << ", receiving " << int(c.received));
        in_sequence = c.expected;
        out_sequence = 40;
        line.feed(wire(peervector(99), c.received));
        receivepackets();
        EXPECT_EQ(peerx(), 0);
        EXPECT_EQ(in_sequence, c.expected);
        const bytes nack = c.nack ? wire({16, OURID, c.expected, 0}, 40) : bytes{};
        const bytes expect = nack + marker();
        EXPECT_EQ(line.take(expect.size()), expect);
    }
}

TEST_F(packets, DamagedPacketDrawsANackAndTheSearchGoesOnAfterIt)
{
    in_sequence = 2;
    bytes damaged = wire(peervector(11), 2);
    damaged.back() ^= 0x01;
    line.feed(damaged + wire(peervector(22), 2));
    receivepackets();
    EXPECT_EQ(peerx(), 22);
    EXPECT_EQ(in_sequence, 3);
    const bytes expect = wire({16, OURID, 2, 0}, 0) + marker();
    EXPECT_EQ(line.take(expect.size()), expect);
}

TEST_F(packets, DamagedNackIsNotAnswered)
{
    out_sequence = 4;
    bytes damaged = wire({16, PEERID, 0, 0}, 9);
    damaged.back() ^= 0x80;
    line.feed(damaged);
    receivepackets();
    const bytes expect = marker();
    EXPECT_EQ(line.take(expect.size()), expect);
}

TEST_F(packets, NackForTheNextNumberDrawsOnlyThePreamble)
{
    out_sequence = 7;
    line.feed(wire({16, PEERID, 7, 0}, 200));
    receivepackets();
    EXPECT_EQ(in_sequence, 0);
    const bytes expect = PREAMBLE + marker();
    EXPECT_EQ(line.take(expect.size()), expect);
}

TEST_F(packets, NackResendsTheLastThreePacketsAsFirstSent)
{
    out_sequence = 100;
    VESSEL &me = thisplayer->ship;
    me.x = -5;
    me.y = 300;
    me.head = 90;
    me.vel = 7;
    sendvectormsg(thisplayer);
    sendstatusmsg(thisplayer);
    sendorbitmsg();
    const bytes first = line.take(10 + 10 + 8);
    ASSERT_EQ(first.size(), 28u);

    line.feed(wire({16, PEERID, 100, 0}, 0));
    receivepackets();
    const bytes expect = PREAMBLE + first + marker();
    EXPECT_EQ(line.take(expect.size()), expect);
}

TEST_F(packets, SendingANackLeavesTheNumberForTheNextPacket)
{
    out_sequence = 20;
    sendnackmsg(9);
    EXPECT_EQ(out_sequence, 20);
    const bytes expect = wire({16, OURID, 9, 0}, 20) + marker();
    EXPECT_EQ(line.take(expect.size()), expect);
}

TEST_F(packets, PacketsSentBeforeThePortOpenedAreReplayedFromZero)
{
    asiquit(0);
    for (int16_t x = 100; x < 103; ++x) {
        thisplayer->ship.x = x;
        sendvectormsg(thisplayer);
    }
    ASSERT_TRUE(line.open());
    thisplayer->ship.x = 103;
    sendvectormsg(thisplayer);
    auto vec = [](int16_t x, uint8_t seq) { return wire({1, OURID, lo(x), hi(x), 0, 0, 0, 0}, seq); };
    EXPECT_EQ(line.take(10), vec(103, 3));

    line.feed(wire({16, PEERID, 0, 0}, 0));
    receivepackets();
    const bytes expect = PREAMBLE + vec(100, 0) + vec(101, 1) + vec(102, 2) + vec(103, 3);
    EXPECT_EQ(line.take(expect.size()), expect);

    // On the receiving side: numbers above 0 are dropped, 5 draws a NACK for
    // 0, and the replay is then taken in order.
    line.feed(wire(peervector(3), 3) + wire(peervector(4), 4));
    receivepackets();
    line.feed(wire(peervector(5), 5));
    receivepackets();
    EXPECT_EQ(peerx(), 0);
    const bytes nack = wire({16, OURID, 0, 0}, 4) + marker();
    EXPECT_EQ(line.take(nack.size()), nack);
    line.feed(wire(peervector(10), 0));
    receivepackets();
    EXPECT_EQ(peerx(), 10);
    line.feed(wire(peervector(11), 1) + wire(peervector(12), 2) + wire(peervector(13), 3));
    receivepackets();
    EXPECT_EQ(peerx(), 13);
    EXPECT_EQ(in_sequence, 4);
}

TEST_F(packets, BeforeConnectingOnlyAShipAnnouncementIsActedOn)
{
    connected = 0;
    line.feed(wire(peervector(50), 0) + wire({16, PEERID, 0, 0}, 1));
    receivepackets();
    EXPECT_EQ(in_sequence, 1);
    EXPECT_EQ(peerx(), 0);

    line.feed(wire({9, 0x52}, 1));
    receivepackets();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(in_sequence, 2);
    ASSERT_EQ(pmap[0x52], &player[2]);
    // No preamble for the early NACK; the host's answer names the newcomer
    // first, then the rest of the ring.
    const bytes expect = wire({9, 0x52}, 0) + wire({9, PEERID}, 1) + wire({9, OURID}, 2) + marker();
    EXPECT_EQ(line.take(expect.size()), expect);
}

// A line that hands over what the test gives it and counts the kit's waits
// on it (each wait asks for the descriptor to wait on).
// With an endless source it never runs dry: a peer that never stops sending.
// What the port transmits is kept, with the number of hand-overs.
struct countingline : pc::serialline {
    std::deque<uint8_t> *incoming;
    int *waits;
    std::function<void(std::deque<uint8_t> &)> endless;
    bytes sent;
    int sends = 0;
    countingline(std::deque<uint8_t> *in, int *w) : incoming(in), waits(w) {}
    std::size_t send(const char *b, std::size_t n) override
    {
        sent.insert(sent.end(), b, b + n);
        ++sends;
        return n;
    }
    std::size_t recv(char *to, std::size_t room) override
    {
        std::size_t n = 0;
        for (; n < room; ++n) {
            if (incoming->empty() && endless)
                endless(*incoming);
            if (incoming->empty())
                break;
            to[n] = char(incoming->front());
            incoming->pop_front();
        }
        return n;
    }
    int waitfd() const override
    {
        ++*waits;
        return -1;
    }
};

class countedwaits : public ::testing::Test {
protected:
    void SetUp() override
    {
        resettwoships();
        pc::setlinemaker([this](int) {
            auto l = std::make_unique<countingline>(&incoming, &waits);
            line = l.get();
            return std::unique_ptr<pc::serialline>(std::move(l));
        });
        myport = 1;
        ASSERT_EQ(asiopen(1, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1), 0);
    }
    void TearDown() override
    {
        asiquit(1);
        pc::setlinemaker(nullptr);
        myport = 0;
    }
    std::deque<uint8_t> incoming;
    int waits = 0;
    countingline *line = nullptr;
};

TEST_F(countedwaits, OnlyTheThirdUnchangedCountInARowWaits)
{
    EXPECT_EQ(getrxcnt(1), 0u);
    EXPECT_EQ(getrxcnt(1), 0u);
    EXPECT_EQ(waits, 0);
    // A spin goes on waiting at every call.
    for (int i = 0; i < 10; ++i)
        getrxcnt(1);
    EXPECT_EQ(waits, 10);
    // Any other call of the machine ends the run.
    char c;
    asigetb(1, &c, 1);
    getrxcnt(1);
    getrxcnt(1);
    EXPECT_EQ(waits, 10);
}

TEST_F(countedwaits, AReplayOf250PacketsRunsInOneCallWithoutWaiting)
{
    for (int i = 0; i < 250; ++i)
        for (uint8_t b : wire(peervector(int16_t(i)), uint8_t(i)))
            incoming.push_back(b);
    ASSERT_EQ(getrxcnt(1), 2500u);
    // As in a frame, other calls of the machine come before the packets are read.
    biostime();
    receivepackets();
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(in_sequence, 250);
    EXPECT_EQ(player[1].ship.x, 249);
    EXPECT_EQ(getrxcnt(1), 0u);
}

TEST_F(countedwaits, APeerThatNeverStopsSendingCannotHoldTheCall)
{
    // A vector packet after another, each with the right number, for ever;
    // packet k puts the other ship at x = k.
    int k = 0;
    line->endless = [&k](std::deque<uint8_t> &in) {
        for (uint8_t b : wire(peervector(int16_t(k)), uint8_t(k)))
            in.push_back(b);
        ++k;
    };
    int done = 0;
    for (int call = 1; call <= 3; ++call) {
        biostime();
        receivepackets();
        // At most the 4096 bytes that were waiting at the start: 409 whole
        // packets, or one finished from the call before and 408 more.
        const int ran = player[1].ship.x + 1 - done;
        EXPECT_GE(ran, 408) << "call " << call;
        EXPECT_LE(ran, 410) << "call " << call;
        done += ran;
    }
    EXPECT_EQ(in_sequence, uint8_t(done)) << "each one run once, in order";
}

TEST_F(countedwaits, ANackIsAnsweredWithTheWholeReplayInOneGo)
{
    for (int16_t x = 0; x < 255; ++x) {
        thisplayer->ship.x = x;
        sendvectormsg(thisplayer);
    }
    line->sent.clear();
    line->sends = 0;
    for (uint8_t b : wire({16, PEERID, 0, 0}, 0))
        incoming.push_back(b);
    biostime();
    receivepackets();
    bytes expect = PREAMBLE;
    for (int16_t x = 0; x < 255; ++x)
        expect = expect + wire({1, OURID, lo(x), hi(x), 0, 0, 0, 0}, uint8_t(x));
    EXPECT_EQ(line->sent, expect);
    EXPECT_EQ(line->sends, 1);
}

} // namespace
