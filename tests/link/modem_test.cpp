// What each side makes of the modem's numeric result codes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <unistd.h>

#include "link/connection.h"
#include "link/peerline.h"
#include "platform/line/modem.h"
#include "platform/textscreen.h"
#include "platform/line/serialline.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "support/programs.h"

namespace {

// The text screen's rows, trailing blanks dropped, one line each.
std::string screentext()
{
    // The cells form one flat array, row after row, so a cell is found at r * TEXTCOLS + c.
    std::string text;
    const pc::textcell *cells = pc::textcells();
    for (int r = 0; r < pc::TEXTROWS; ++r) {
        std::string row;
        for (int c = 0; c < pc::TEXTCOLS; ++c)
            row += char(cells[r * pc::TEXTCOLS + c].ch);
        // On a blank row the search returns npos, and adding 1 wraps to 0, so the whole row is
        // erased. Blank rows are then left out, and the tests do not see at which height a text
        // stands.
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty())
            text += row + "\n";
    }
    return text;
}

TEST(modemanswer, EachSideReadsTheFirstByteByItsOwnTable)
{
    peerline line;
    ASSERT_TRUE(line.open());
    // Only the first byte counts: "2\r1\r" prints Ring and does not connect, although a 1 follows.
    // An empty line gives 0 and prints nothing.
    const struct {
        const char *said;
        int userside;
        const char *printed;
        int connected;
    } cases[] = {
        {"1\r", 0, "Connected!\n", 1}, {"1\r", 1, "Connected!\n", 1}, {"5\r", 0, "Connected!\n", 1},
        {"2\r", 0, "Ring\n", 0},       {"2\r", 1, "Error?!\n", 0},    {"3\r", 0, "", 0},
        {"3\r", 1, "Error?!\n", 0},    {"4\r", 0, "", 0},             {"4\r", 1, "Error?!\n", 0},
        {"7\r", 0, "Busy.\n", 0},      {"8\r", 1, "No answer.\n", 0}, {"0\r", 1, "", 0},
        {"", 0, "", 0},                {"2\r1\r", 0, "Ring\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.said << "\" on the " << (c.userside ? "user" : "host") << " side");
        // Line and screen are both cleared for each row, so neither bytes nor text of the row
        // before can pass for this one's.
        line.drain();
        const std::string said = c.said;
        line.feed(bytes(said.begin(), said.end()));
        clrscr();
        EXPECT_EQ(modemanswer(c.userside), c.connected);
        EXPECT_EQ(screentext(), c.printed);
        // The rest of the answer is taken off the line too, so it cannot be read as a new code at
        // the next call.
        EXPECT_EQ(getrxcnt(0), 0u);
    }
}

TEST(modemanswer, ReadsAtMostFortyBytesAtATime)
{
    peerline line;
    ASSERT_TRUE(line.open());
    line.drain();
    // Of the 50 bytes one call takes 40 and leaves 10 waiting. An x is no result code, so the
    // answer is 0.
    line.feed(bytes(50, 'x'));
    EXPECT_EQ(modemanswer(0), 0);
    EXPECT_EQ(getrxcnt(0), 10u);
}

// The user's wait for the dialled answer, a result read each second as the
// dialogue reads it, on the virtual modem set up as the user sets it up: a
// number that is busy at first prints "Busy." once; the modem dials again by
// itself and the dialogue takes the CONNECT that comes of it.  The modem's
// real time moves a second with each second of the wait.
TEST(modemanswer, TheUserSideTakesTheConnectOfADialMadeAgain)
{
    using std::chrono::steady_clock;
    for (std::string &dev : pc::settings().com)
        dev.clear();
    pc::settings().clock = pc::clockmode::fast;
    steady_clock::time_point now = steady_clock::now();
    pc::setlinemaker([&](int) { return std::make_unique<pc::modem>(pc::settings().listen, [&] { return now; }); });
    myport = 0;
    ASSERT_EQ(asiopen(0, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1), 0);
    hayessetup(0, 0);

    const int there = freeport();   // nothing answers there until the host below listens
    const std::string number = "127.0.0.1:" + std::to_string(there);
    clrscr();
    ASSERT_EQ(hmdial(0, number.c_str()), 0);
    int host = -1, connected = 0, seconds = 0;
    for (; seconds < 60 && !connected; ++seconds) {
        waitsecs(1);
        now += std::chrono::seconds(1);
        connected = modemanswer(1);
        if (seconds == 2)
            host = listenonport(there);
    }
    EXPECT_EQ(connected, 1);
    EXPECT_LE(seconds, 7) << "the dial made again five seconds after the first";
    EXPECT_EQ(screentext(), "Busy.\nConnected!\n");
    asiquit(0);
    close(host);
    pc::setlinemaker(nullptr);
    pc::settings().clock = pc::clockmode::real;
}

} // namespace
