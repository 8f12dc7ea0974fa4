// Mail: the header and its raw text on the line, the ring of waiting lines
// and their showing one per check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/status.h"
#include "input/keyboard.h"
#include "link/mail.h"
#include "link/peerline.h"
#include "link/twoships.h"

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
    EXPECT_EQ(player[1].ship.x, 9);   // the next packet is found where the text ends
}

TEST_F(mailline, TextThatNeverComesIsGivenUp)
{
    // Virtual time, so the ten seconds pass at once.
    pc::settings().clock = pc::clockmode::fast;
    line.feed(wire({8, PEERID, 20, 0}, 0) + bytes{'h', 'i'});
    receivepackets();
    pc::settings().clock = pc::clockmode::real;
    EXPECT_EQ(messages.front, 0);
    EXPECT_EQ(getrxcnt(0), 0u);

    // The link goes on with the next packet.
    line.feed(wire({1, PEERID, 4, 0, 0, 0, 0, 0}, 1));
    receivepackets();
    EXPECT_EQ(player[1].ship.x, 4);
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

} // namespace
