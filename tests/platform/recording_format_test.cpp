// The recording's file format: every kind of event written into a block
// reads back with every one of its fields, whatever follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recorder/recording.h"

namespace {

pc::recordevent event(pc::recordkind kind, uint64_t place, uint32_t value, uint8_t port, uint32_t x, uint32_t y,
                      std::string bytes = {})
{
    pc::recordevent e;
    e.kind = kind;
    e.place = place;
    e.value = value;
    e.port = port;
    e.x = x;
    e.y = y;
    e.bytes = std::move(bytes);
    return e;
}

TEST(recordingformat, EveryKindOfEventReadsBackWhole)
{
    using k = pc::recordkind;
    // Places a call apart and far apart (a gap of 15 or more is a number of
    // its own); every field that a kind carries is set, and differs from the
    // others, so that a field left out or read in another's place shows.
    const std::vector<pc::recordevent> events = {
        event(k::seed, 3, 0x89ABCDEF, 0, 0x01234567, 0),
        event(k::file, 4, 1, 0, 0, 0, std::string("universe.dat\0galaxy", 19)),
        event(k::opened, 6, 1, 2, 0, 0),
        event(k::tick, 7, 0, 0, 0, 0),
        event(k::stick, 9, 5, 0, 412, 70000),
        event(k::samestick, 40, 0, 0, 0, 0),
        event(k::stick, 41, 6, 0, 0, 1000),
        event(k::ticks, 300, 32767, 0, 0, 0),
        event(k::key, 301, 0x011B, 0, 0, 0),
        event(k::arrived, 302, 0, 1, 0, 0, "\x02hello"),
        event(k::sent, 1000000, 9, 3, 0, 0, "ATDT"),
        event(k::exit, 1000003, 2, 0, 1, 0),
    };
    pc::recordheader header{"hostplayer", {"--headless", "--record", "run.vxr"}, 123456};
    std::string payload;
    uint64_t place = 0;
    for (const auto &e : events) {
        pc::appendevent(payload, e, place);
        place = e.place;
    }
    const std::string file = pc::recordingstart(header) + pc::recordblock(payload);

    pc::recordfile r;
    std::string error;
    ASSERT_TRUE(pc::readrecording(file, r, error)) << error;
    EXPECT_EQ(r.header.program, header.program);
    EXPECT_EQ(r.header.args, header.args);
    EXPECT_EQ(r.header.starttick, header.starttick);
    EXPECT_EQ(r.blocks, 2u);
    EXPECT_FALSE(r.cut);
    ASSERT_EQ(r.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto &a = events[i], &b = r.events[i];
        SCOPED_TRACE(std::string(pc::recordkindname(a.kind)) + " at " + std::to_string(a.place));
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.place, a.place);
        EXPECT_EQ(b.value, a.value);
        EXPECT_EQ(b.port, a.port);
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
        EXPECT_EQ(b.bytes, a.bytes);
        EXPECT_EQ(b.block, 1u);
    }
}

// A recording of two blocks of events after the header, the run's end last.
std::string tworecordblocks(std::string &first, std::string &second)
{
    using k = pc::recordkind;
    first.clear(), second.clear();
    pc::appendevent(first, event(k::seed, 1, 7, 0, 0, 0), 0);
    pc::appendevent(first, event(k::tick, 3, 0, 0, 0, 0), 1);
    pc::appendevent(second, event(k::key, 5, 0x011B, 0, 0, 0), 3);
    pc::appendevent(second, event(k::exit, 9, 0, 0, 0, 0), 5);
    return pc::recordingstart({"hostplayer", {}, 0}) + pc::recordblock(first) + pc::recordblock(second);
}

// The length of a block has a check of its own: a flipped bit there is
// damage, not a file cut short, even where the length would run past the end.
TEST(recordingformat, AFlippedLengthBitIsDamageAndACutFileIsCutShort)
{
    std::string first, second;
    const std::string good = tworecordblocks(first, second);
    const std::size_t lastblock = good.size() - second.size() - 8;
    for (int bit = 0; bit < 32; ++bit) {
        std::string bad = good;
        bad[lastblock + std::size_t(bit / 8)] = char(bad[lastblock + std::size_t(bit / 8)] ^ (1 << (bit % 8)));
        pc::recordfile r;
        std::string error;
        EXPECT_FALSE(pc::readrecording(bad, r, error)) << "bit " << bit;
        EXPECT_EQ(error.rfind("block 2 is damaged", 0), 0u) << "bit " << bit << ": " << error;
    }
    for (const std::size_t keep : {good.size() - 1, lastblock + 4, lastblock + 8}) {
        pc::recordfile r;
        std::string error;
        ASSERT_TRUE(pc::readrecording(std::string_view(good).substr(0, keep), r, error)) << keep << ": " << error;
        EXPECT_TRUE(r.cut) << keep;
        EXPECT_EQ(r.blocks, 2u) << keep;
        EXPECT_EQ(r.events.size(), 2u) << keep;
    }
}

// Recordings of format version 1 (no check of a block's length) still read.
TEST(recordingformat, AVersion1RecordingStillReads)
{
    std::string first, second;
    const std::string v2 = tworecordblocks(first, second);
    const std::string start = pc::recordingstart({"hostplayer", {"--headless"}, 99});
    const std::string header = start.substr(18);
    auto v1block = [](const std::string &payload) {
        std::string b;
        for (const uint32_t w : {uint32_t(payload.size()), pc::crc32(payload)})
            for (int i = 0; i < 4; ++i)
                b.push_back(char(w >> (8 * i)));
        return b + payload;
    };
    const std::string v1 = start.substr(0, 8) + std::string("\x01\x00", 2) + v1block(header) + v1block(first) +
                           v1block(second);
    pc::recordfile r;
    std::string error;
    ASSERT_TRUE(pc::readrecording(v1, r, error)) << error;
    EXPECT_EQ(r.header.args, std::vector<std::string>{"--headless"});
    EXPECT_EQ(r.header.starttick, 99u);
    EXPECT_EQ(r.events.size(), 4u);
    EXPECT_FALSE(r.cut);
    ASSERT_NE(v1, v2);
}

// The clock moves on by a day at most in one event, and by fewer than 2^31
// ticks in a whole recording.
TEST(recordingformat, ARecordingsClockStaysWithinWhatItCanCount)
{
    using k = pc::recordkind;
    const struct { uint32_t events, ticks; bool reads; } cases[] = {
        {1, pc::MAXTICKSEVENT, true}, {1, pc::MAXTICKSEVENT + 1, false}, {1, 0x7FFFFFF0, false},
        {1, UINT32_MAX, false}, {1365, pc::MAXTICKSEVENT, true}, {1366, pc::MAXTICKSEVENT, false},
    };
    for (const auto &c : cases) {
        std::string payload;
        for (uint32_t i = 0; i < c.events; ++i)
            pc::appendevent(payload, event(k::ticks, 2 * i + 2, c.ticks, 0, 0, 0), 2 * i);
        const std::string file = pc::recordingstart({"hostplayer", {}, 0}) + pc::recordblock(payload);
        pc::recordfile r;
        std::string error;
        EXPECT_EQ(pc::readrecording(file, r, error), c.reads) << c.events << " x " << c.ticks << ": " << error;
        if (!c.reads) {
            EXPECT_EQ(error.rfind("block 1 is damaged", 0), 0u) << error;
        }
    }
}

} // namespace
