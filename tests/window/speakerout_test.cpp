// The square waves that the window's speaker renders, and how much silence
// it queues.
#include <gtest/gtest.h>

#include "platform/faces/window/speakerout.h"

namespace {

int crossings(const std::vector<int16_t> &s)
{
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

class squarewave : public testing::TestWithParam<unsigned> {};

// A second of the tone holds exactly hz periods, two edges each.
TEST_P(squarewave, holdsTheExactNumberOfPeriods)
{
    std::vector<int16_t> s;
    pc::squarewave(GetParam(), 0, s, pc::AUDIORATE);
    ASSERT_EQ(s.size(), size_t(pc::AUDIORATE));
    EXPECT_EQ(crossings(s), int(2 * GetParam() - 1));
    EXPECT_GT(s.front(), 0);
    EXPECT_LT(s.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(tones, squarewave, testing::Values(96u, 100u, 200u, 300u, 1000u, 3000u, 11025u));

TEST(squarewave, goesOnWhereItLeftOff)
{
    std::vector<int16_t> whole, pieces;
    pc::squarewave(3000, 0, whole, 1323);
    pc::squarewave(3000, 0, pieces, 500);
    pc::squarewave(3000, 500, pieces, 823);
    EXPECT_EQ(whole, pieces);
}

TEST(squarewave, isSilentAtZeroHertz)
{
    std::vector<int16_t> s;
    pc::squarewave(0, 77, s, 1000);
    EXPECT_EQ(s, std::vector<int16_t>(1000, 0));
}

struct silence {
    size_t due, queued, expected;
};

class silencetoqueue : public testing::TestWithParam<silence> {};

TEST_P(silencetoqueue, keepsTheQueueBetweenItsBounds)
{
    EXPECT_EQ(pc::silencetoqueue(GetParam().due, GetParam().queued, 100, 150), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(cases, silencetoqueue, testing::Values(
    silence{10, 110, 10},    // steady: what has passed
    silence{10, 95, 10},     // a little under the low mark is made up by the due part
    silence{10, 40, 60},     // drained: topped up to the low mark
    silence{0, 0, 100},      // at start: the low mark at once
    silence{500, 120, 30},   // a long rest while far ahead: only to the high mark
    silence{500, 0, 150},    // after a stall
    silence{10, 150, 0}, silence{10, 400, 0}));

} // namespace
