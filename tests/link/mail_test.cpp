// Mail: the header and its raw text on the line, the ring of waiting lines
// and their showing one per check.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "display/status.h"
#include "input/keyboard.h"
#include "link/mail.h"
#include "link/peerline.h"
#include "link/twoships.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/line/serialline.h"

namespace {

class mail : public ::testing::Test {
protected:
    void SetUp() override
    {
        resettwoships();
        messages = mailque{};
        grafshowmail = 0;
        std::memset(grafmailline, 0, sizeof grafmailline);
        cctr = 0;
    }

    // The command line as the editor leaves it when RETURN is pressed.
    static void typed(const char *line)
    {
        std::memset(command, ' ', sizeof command);
        std::strcpy(command, line);
        cctr = uint16_t(std::strlen(line));
    }

    static void arrive(const std::string &text)
    {
        mailque &m = messages;
        m.front = int16_t((m.front + 1) % 12);
        std::snprintf(m.msgs[m.front], sizeof m.msgs[m.front], "%s", text.c_str());
    }

    static std::string shown() { return grafshowmail ? std::string(grafmailline) : std::string("(none)"); }
};

class mailline : public mail {
protected:
    void SetUp() override
    {
        mail::SetUp();
        ASSERT_TRUE(line.open());
        line.drain();
    }
    peerline line;
};

TEST_F(mailline, TypedLineGoesAsHeaderAndRawText)
{
    typed("M hello");
    sendmailmsg();
    const bytes expect = wire({8, OURID, 7, 0}, 0) + bytes{' ', 'h', 'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(line.take(expect.size()), expect);

    typed("M");
    sendmailmsg();
    EXPECT_EQ(line.take(7), wire({8, OURID, 1, 0}, 1) + bytes{0});
}

TEST_F(mailline, ReceivedTextJoinsTheRingAndShowsAtTheNextCheck)
{
    line.feed(wire({8, PEERID, 7, 0}, 0) + bytes{' ', 'h', 'e', 'l', 'l', 'o', 0} + wire({8, PEERID, 1, 0}, 1) +
              bytes{0});
    // A call of the packet layer ends with the text of a mail header: the
    // second line is read by the next.
    receivepackets();
    EXPECT_EQ(messages.front, 1);
    receivepackets();
    EXPECT_EQ(getrxcnt(0), 0u);
    EXPECT_EQ(messages.front, 2);
    EXPECT_STREQ(messages.msgs[1], " hello");
    checkmail();
    EXPECT_EQ(shown(), " hello");
    checkmail();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(grafshowmail, 1);
    checkmail();
    EXPECT_EQ(shown(), "(none)");
}

TEST_F(mailline, OverlongTextIsCutAt79AndTheRestTakenOffTheLine)
{
    const bytes text(100, 'a');
    line.feed(wire({8, PEERID, 100, 0}, 0) + text + wire({1, PEERID, 9, 0, 0, 0, 0, 0}, 1));
    receivepackets();
    EXPECT_EQ(std::string(messages.msgs[1]), std::string(79, 'a'));
    receivepackets();
    EXPECT_EQ(player[1].ship.x, 9);   // the next packet is found where the text ends
}

TEST_F(mailline, TextThatNeverComesIsGivenUpAndWhatCameIsShown)
{
    // Virtual time, so the ten seconds pass at once.
    pc::settings().clock = pc::clockmode::fast;
    line.feed(wire({8, PEERID, 20, 0}, 0) + bytes{'h', 'i'});
    receivepackets();
    EXPECT_EQ(messages.front, 0) << "not yet: the rest may still come";
    delay(10000);
    receivepackets();
    pc::settings().clock = pc::clockmode::real;
    EXPECT_EQ(messages.front, 1);
    EXPECT_STREQ(messages.msgs[1], "hi");
    EXPECT_EQ(getrxcnt(0), 0u);

    // The rest of the announced text is dropped when it comes, and the link
    // goes on with the packet after it.
    line.feed(bytes(18, 'x') + wire({1, PEERID, 4, 0, 0, 0, 0, 0}, 1));
    receivepackets();
    EXPECT_EQ(player[1].ship.x, 4);
    EXPECT_EQ(messages.front, 1);

    // A header whose text never begins adds no line.
    pc::settings().clock = pc::clockmode::fast;
    line.feed(wire({8, PEERID, 5, 0}, 2));
    receivepackets();
    delay(10000);
    receivepackets();
    pc::settings().clock = pc::clockmode::real;
    EXPECT_EQ(messages.front, 1);
}

TEST_F(mailline, ATextThatComesInPiecesIsGatheredWithoutAWait)
{
    pc::settings().clock = pc::clockmode::fast;
    line.feed(wire({8, PEERID, 7, 0}, 0) + bytes{' ', 'h', 'e'});
    const int32_t before = biostime();
    receivepackets();
    EXPECT_EQ(biostime(), before) << "the call waited for the text";
    EXPECT_EQ(messages.front, 0);
    line.feed(bytes{'l', 'l', 'o', 0} + wire({1, PEERID, 6, 0, 0, 0, 0, 0}, 1));
    receivepackets();
    pc::settings().clock = pc::clockmode::real;
    EXPECT_EQ(messages.front, 1);
    EXPECT_STREQ(messages.msgs[1], " hello");
    receivepackets();
    EXPECT_EQ(player[1].ship.x, 6) << "the packet after the text is found where the text ends";
}

TEST_F(mail, LinesShowOnePerCheckOldestFirst)
{
    arrive("one");
    arrive("two");
    arrive("three");
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        checkmail();
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three", "(none)"}));
}

TEST_F(mail, NothingIsShownOrTakenWhileALineIsBeingTyped)
{
    arrive("wait");
    grafshowmail = 1;
    cctr = 3;
    checkmail();
    EXPECT_EQ(grafshowmail, 0);
    EXPECT_EQ(messages.rear, 0);
    cctr = 0;
    checkmail();
    EXPECT_EQ(shown(), "wait");
}

TEST_F(mail, TwelveLinesBetweenChecksAreLostAndThirteenShowTheNewest)
{
    for (int i = 0; i < 12; ++i)
        arrive("lost " + std::to_string(i));
    checkmail();
    EXPECT_EQ(shown(), "(none)");
    arrive("newest");
    checkmail();
    EXPECT_EQ(shown(), "newest");
    checkmail();
    EXPECT_EQ(shown(), "(none)");
}

TEST_F(mail, ErrorReportsShowLikeMailAndAreKeptShort)
{
    reporterr("Error in warp command.");
    checkmail();
    EXPECT_EQ(shown(), "Error in warp command.");

    std::memset(messages.msgs[2], 'x', sizeof messages.msgs[2]);
    reporterr(std::string(75, 'e').c_str());
    checkmail();
    EXPECT_EQ(shown(), std::string(69, 'e'));
}

// A line that hands over each byte once the machine's clock has reached its
// time: a peer trickling its text in.
struct trickleline : pc::serialline {
    std::deque<std::pair<double, uint8_t>> due;   // machine milliseconds, byte
    std::size_t send(const char *, std::size_t n) override { return n; }
    std::size_t recv(char *to, std::size_t room) override
    {
        std::size_t n = 0;
        for (; n < room && !due.empty() && due.front().first <= pc::machinems(); ++n) {
            to[n] = char(due.front().second);
            due.pop_front();
        }
        return n;
    }
    int waitfd() const override { return -1; }
};

class trickle : public mail {
protected:
    void SetUp() override
    {
        mail::SetUp();
        pc::settings().clock = pc::clockmode::fast;
        pc::setlinemaker([this](int) {
            auto l = std::make_unique<trickleline>();
            line = l.get();
            return std::unique_ptr<pc::serialline>(std::move(l));
        });
        myport = 1;
        ASSERT_EQ(asiopen(1, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1), 0);
        resettwoships();
        start = pc::machinems();
    }
    void TearDown() override
    {
        asiquit(1);
        pc::setlinemaker(nullptr);
        myport = 0;
        pc::settings().clock = pc::clockmode::real;
    }
    void at(double ms, const bytes &b)
    {
        for (uint8_t c : b)
            line->due.emplace_back(start + ms, c);
    }
    // Frames a tick apart until the machine's clock reaches `ms`: each call
    // of the packet layer must take no time at all.  How many frames.
    int framesuntil(double ms)
    {
        int frames = 0;
        while (pc::machinems() < start + ms) {
            delay(55);
            const int32_t before = biostime();
            receivepackets();
            EXPECT_EQ(biostime(), before) << "a frame waited at " << pc::machinems() - start << " ms";
            ++frames;
        }
        return frames;
    }
    trickleline *line = nullptr;
    double start = 0;
};

TEST_F(trickle, ATrickledTextEndsTenSecondsAfterItsHeader)
{
    // A header announcing 60 bytes, then one byte every 9 seconds: bytes of
    // value 1, which would each start a packet if they were read as such.
    // After the text, a vector packet.
    at(0, wire({8, PEERID, 60, 0}, 0));
    for (int i = 1; i <= 60; ++i)
        at(9000.0 * i, {1});
    at(9000.0 * 60 + 1, wire({1, PEERID, 77, 0, 0, 0, 0, 0}, 1));

    framesuntil(9900);
    EXPECT_EQ(messages.front, 0) << "the text is still awaited";
    framesuntil(10100);
    EXPECT_EQ(messages.front, 1);
    EXPECT_STREQ(messages.msgs[1], "\x01") << "the one byte that came in time is shown";

    // Frames go on; the rest of the text is dropped as it comes, and the
    // packet after it is run.
    framesuntil(9000.0 * 60 + 200);
    EXPECT_EQ(player[1].ship.x, 77);
    EXPECT_EQ(in_sequence, 2);
    EXPECT_EQ(messages.front, 1);
}

// A header every 10.3 s whose one byte of text comes just before the next:
// each text is given up ten seconds after its header, and not one frame
// waits for any of them.
TEST_F(trickle, AChainOfMailHeadersHoldsNoFrame)
{
    constexpr int HEADERS = 12;
    for (int k = 0; k < HEADERS; ++k) {
        at(10300.0 * k, wire({8, PEERID, 1, 0}, uint8_t(k)));
        at(10300.0 * (k + 1) - 10, {'x'});
    }
    at(10300.0 * HEADERS, wire({1, PEERID, 55, 0, 0, 0, 0, 0}, uint8_t(HEADERS)));
    const int32_t first = biostime();
    const int frames = framesuntil(10300.0 * HEADERS + 200);
    const int32_t ticks = tickselapsed(biostime(), first);
    EXPECT_GE(double(frames) / double(ticks), 0.98) << frames << " frames in " << ticks << " ticks";
    EXPECT_EQ(in_sequence, HEADERS + 1) << "every header and the packet after them ran";
    EXPECT_EQ(player[1].ship.x, 55);
    EXPECT_EQ(messages.front, 0) << "no text came within its ten seconds";
}

} // namespace
