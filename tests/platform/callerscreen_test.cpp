// What the answering modem reads at the start of an incoming call: the call
// code's greeting, the caller's ship announcing itself, the galaxy's end.
#include <gtest/gtest.h>

#include "platform/line/callerscreen.h"

namespace {

namespace cs = pc::callerscreen;

// A packet as the game puts it on the line: message, sequence, checksum.
std::string packet(std::vector<unsigned> message, unsigned sequence)
{
    std::string p;
    unsigned sum = sequence;
    for (const unsigned b : message) {
        p += static_cast<char>(b);
        sum += b;
    }
    p += static_cast<char>(sequence);
    p += static_cast<char>(sum & 0xFF);
    return p;
}

TEST(callerscreen, CallCodes)
{
    for (const char *good : {"a", "s3cret", "My-Friend_2", "abcdefghijklmnopqrstuvwxyz012345"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(cs::validcode(good));
    }
    for (const char *bad : {"", "two words", "semi;colon", "abcdefghijklmnopqrstuvwxyz0123456", "caf\xc3\xa9", "a#b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cs::validcode(bad));
    }
}

TEST(callerscreen, TheOpeningOfACall)
{
    struct openingcase {
        std::string first;
        cs::opening want;
        std::size_t length;
        const char *code;
    };
    const std::string g = cs::greeting("s3cret");
    EXPECT_EQ(g, "VXCALL s3cret\n");
    for (const openingcase &c : {
             openingcase{"", cs::opening::more, 0, ""},
             {"VX", cs::opening::more, 0, ""},
             {"VXCALL ", cs::opening::more, 0, ""},
             {"VXCALL s3c", cs::opening::more, 0, ""},
             {g, cs::opening::greeting, g.size(), "s3cret"},
             {g + "\x09\x30\x00\x39", cs::opening::greeting, g.size(), "s3cret"},
             {"VXCALL s3cret\r\n", cs::opening::greeting, 15, "s3cret"},
             {"VXCALL \n", cs::opening::greeting, 8, ""},
             {"\x09\x30\x00\x39", cs::opening::none, 0, ""},
             {"VXCAL!", cs::opening::none, 0, ""},
             {"GET / HTTP/1.0\r\n", cs::opening::none, 0, ""},
             {"VXCALL " + std::string(40, 'a'), cs::opening::none, 0, ""},
         }) {
        SCOPED_TRACE(c.first);
        std::size_t length = 0;
        std::string code;
        EXPECT_EQ(cs::readopening(c.first, length, code), c.want);
        if (c.want == cs::opening::greeting) {
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST(callerscreen, ACallerJoinsWithItsShip)
{
    // The new-player message of ship 0x30 as sequence 5 is 09 30 05 3E.
    EXPECT_EQ(packet({9, 0x30}, 5), std::string("\x09\x30\x05\x3E", 4));
    EXPECT_TRUE(cs::joins(packet({9, 0x30}, 5)));
    // After a NACK and a preamble, as a caller asking for a damaged chunk sends.
    EXPECT_TRUE(cs::joins(std::string(14, '\xFF') + packet({16, 0x30, 7, 0}, 0) + packet({9, 0x61}, 0)));
    EXPECT_FALSE(cs::joins(""));
    EXPECT_FALSE(cs::joins(packet({16, 0x30, 7, 0}, 0)));
    std::string damaged = packet({9, 0x30}, 5);
    damaged[1] = 0x31;
    EXPECT_FALSE(cs::joins(damaged));
    EXPECT_FALSE(cs::joins(std::string("\x09\x30\x05", 3)));
    EXPECT_FALSE(cs::joins("GET / HTTP/1.0\r\n\r\n"));
}

TEST(callerscreen, TheGalaxyEndsWithItsEndMark)
{
    // The galaxy as the host sends it: 486 chunks of 6 bytes and one of 4,
    // all zero as much of a galaxy is, then the end mark; a torpedo fired
    // before the call took sequence 0.
    std::string sent;
    unsigned seq = 1;
    for (int i = 0; i < 487; ++i)
        sent += packet({15, i < 486 ? 6u : 4u, 0, 0x0F, 0, 0, 0, 0}, seq++ & 0xFF);
    EXPECT_EQ(cs::galaxyend(sent, 0), std::string::npos);
    sent += packet({15, 0, 0, 0x0F, 0, 0, 0, 0}, seq++ & 0xFF);
    EXPECT_EQ(cs::galaxyend(sent, 0), sent.size());
    // Looked for in what has come since a point a little before the end.
    EXPECT_EQ(cs::galaxyend(sent, sent.size() - 15), sent.size());
    const std::size_t end = sent.size();
    sent += packet({1, 0x30, 0, 0, 0, 0, 0, 0}, seq & 0xFF);
    EXPECT_EQ(cs::galaxyend(sent, 0), end);

    // An end mark out of its place is none: not numbered after the chunk,
    // not following a chunk, or damaged.
    const std::string chunk = packet({15, 6, 1, 2, 3, 4, 5, 6}, 40);
    EXPECT_EQ(cs::galaxyend(chunk + packet({15, 0, 0, 0, 0, 0, 0, 0}, 42), 0), std::string::npos);
    EXPECT_EQ(cs::galaxyend(packet({5, 0, 0, 0, 0, 0, 0, 0}, 40) + packet({15, 0, 0, 0, 0, 0, 0, 0}, 41), 0),
              std::string::npos);
    std::string damaged = chunk + packet({15, 0, 0, 0, 0, 0, 0, 0}, 41);
    damaged[15] = 1;
    EXPECT_EQ(cs::galaxyend(damaged, 0), std::string::npos);
    EXPECT_EQ(cs::galaxyend(chunk + packet({15, 0, 9, 9, 9, 9, 9, 9}, 41), 0), 2 * chunk.size());
}

} // namespace
