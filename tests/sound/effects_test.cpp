/*
 * Runs each sound effect on the fast clock and checks the tones it leaves in the speaker's log.
 * play cuts one effect's share out of that log, and expectsteps compares it with a list written
 * out or built by repeat. In both lists an hz of 0 is a rest and an ms of -1 marks the last step,
 * whose length is open.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/speaker.h"
#include "sound/effects.h"

namespace {

struct step { unsigned hz; double ms; };

// What one effect played: every tone and rest, with the final silence
// (which lasts until something else sounds) left open.
std::vector<step> play(const std::function<void()> &effect)
{
    pc::settings().clock = pc::clockmode::fast;
    // The log still holds what earlier effects played, so only entries from this index on belong
    // to this one.
    const size_t from = pc::tonesplayed().size();
    effect();
    const auto &tones = pc::tonesplayed();
    std::vector<step> steps;
    for (size_t i = from; i < tones.size(); ++i)
        steps.push_back({tones[i].hz, i + 1 < tones.size() ? tones[i].ms : -1});
    return steps;
}

std::vector<step> repeat(int n, step tone, step rest)
{
    std::vector<step> s;
    for (int i = 0; i < n; ++i) {
        s.push_back(tone);
        s.push_back(rest);
    }
    // The final rest is open, as play reports it; n must be at least 1, since back() needs an
    // element.
    s.back().ms = -1;
    return s;
}

void expectsteps(const std::vector<step> &got, const std::vector<step> &want, const char *name)
{
    // A wrong count ends this comparison, which keeps got[i] within range below.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].hz, want[i].hz) << name << " step " << i;
        EXPECT_DOUBLE_EQ(got[i].ms, want[i].ms) << name << " step " << i;
    }
}

TEST(Effects, EachPlaysItsFixedSequence)
{
    expectsteps(play(sndphasershot), repeat(3, {1000, 3}, {0, 3}), "phaser shot");
    expectsteps(play(sndphaserhit), repeat(5, {300, 2}, {0, 3}), "phaser hit");
    expectsteps(play(sndtorplaunch), {{3000, 30}, {0, -1}}, "torpedo launch");
    expectsteps(play(sndtorpblast), {{200, 45}, {0, -1}}, "torpedo blast");
    expectsteps(play(sndtorphit), repeat(10, {200, 2}, {0, 8}), "torpedo hit");
}

TEST(Effects, TheDeathKnell)
{
    const unsigned notes[] = {100, 100, 100, 100, 110, 105, 105, 100, 100, 96, 99};
    const double beats[] = {250, 250, 50, 250, 150, 150, 150, 150, 150, 150, 250};
    std::vector<step> want;
    for (int i = 0; i < 11; ++i) {
        want.push_back({notes[i], beats[i]});
        want.push_back({0, 50});
    }
    pc::settings().clock = pc::clockmode::fast;
    const double start = pc::machinems();
    int result = -1;
    const auto got = play([&] { result = snddeathknell(); });
    EXPECT_EQ(result, 0);
    // The tones add up to 1950 ms and the eleven rests of 50 ms to 550, so 2500 includes the last
    // rest, which the step list leaves open.
    EXPECT_DOUBLE_EQ(pc::machinems() - start, 2500.0);
    double tone = 0;
    for (const step &s : got)
        if (s.hz != 0)
            tone += s.ms;
    EXPECT_DOUBLE_EQ(tone, 1950.0);
    want.back().ms = -1;
    expectsteps(got, want, "death knell");
}

TEST(Effects, APhaserShotThatHitsLasts43Milliseconds)
{
    pc::settings().clock = pc::clockmode::fast;
    const double start = pc::machinems();
    sndphasershot();
    sndphaserhit();
    // Three pulses of 3 + 3 ms make 18, five of 2 + 3 make 25: 43 together.
    EXPECT_DOUBLE_EQ(pc::machinems() - start, 43.0);
}

} // namespace
