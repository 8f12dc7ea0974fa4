// The square waves that the window's speaker renders, and how much silence
// it queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

#include "platform/faces/window/speakerout.h"
#include "support/tempdir.h"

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

// The sound card's device is open only while there is sound: the program
// starts with it closed, opens it for a tone without losing any of it, and
// closes it again in silence.  SDL's disk driver stands for the card: it
// writes what it plays to a file, at the pace of a card, afresh at each
// opening.
struct toneplayed {
    const char *name;
    bool drainatonce;   // the program ends while the device is still opening
};

class speakerdevice : public testing::TestWithParam<toneplayed> {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir.path() / "card.raw").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    tempdir dir;
};

TEST_P(speakerdevice, opensForAToneThatIsHeardWholeAndClosesInSilence)
{
    std::vector<int16_t> heard;
    {
        pc::speakerout out(0.0, std::chrono::milliseconds(0));
        ASSERT_EQ(out.wakefd(), -1) << "the device is opening with no tone to play";
        EXPECT_FALSE(out.open()) << "the device stays open in silence";
        out.play(3000, 100.0);
        out.play(0, 130.0);   // thirty milliseconds of the tone
        if (!GetParam().drainatonce) {
            // Until the device has opened, as the window waits for it.
            pollfd p{out.wakefd(), POLLIN, 0};
            ASSERT_GE(p.fd, 0) << "no opening is under way for the tone";
            ASSERT_EQ(::poll(&p, 1, 30000), 1) << "the device did not open within 30 s";
            out.catchup(131.0);
            EXPECT_TRUE(out.open());
        }
        out.drain(140.0);
        // Once what it played has been heard, at the card's pace, silence
        // closes the device: the machine's time goes on a millisecond at a
        // time, as at the window's polls, until it has (30 s at most).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (double ms = 141; out.open() && std::chrono::steady_clock::now() < until; ++ms) {
            out.catchup(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(out.open()) << "the device stays open in silence after the tone";
        const std::string raw = readfile(dir.path() / "card.raw");
        heard.resize(raw.size() / 2);
        if (!heard.empty())
            std::memcpy(heard.data(), raw.data(), heard.size() * 2);
    }
    std::vector<int16_t> tone;
    pc::squarewave(3000, 0, tone, 1323);
    const auto first = std::find_if(heard.begin(), heard.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(first, heard.end()) << "nothing of the tone reached the card";
    const size_t at = size_t(first - heard.begin());
    ASSERT_GE(heard.size() - at, tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), first)) << "the tone is not whole from its first edge";
    EXPECT_TRUE(std::all_of(first + ptrdiff_t(tone.size()), heard.end(), [](int16_t v) { return v == 0; }))
        << "more than the tone was heard";
}

INSTANTIATE_TEST_SUITE_P(ends, speakerdevice,
                         testing::Values(toneplayed{"afterTheDeviceOpened", false}, toneplayed{"whileItOpens", true}),
                         [](const auto &c) { return std::string(c.param.name); });

} // namespace
