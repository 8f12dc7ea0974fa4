// The recording's file format: every kind of event written into a block
// reads back with every one of its fields, whatever follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recording.h"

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

} // namespace
