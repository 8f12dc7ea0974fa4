#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/faces/face.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/speaker.h"
#include "platform/speaker.h"
#include "support/tempdir.h"

namespace {

class Speaker : public testing::Test {
protected:
    void SetUp() override
    {
        pc::settings().clock = pc::clockmode::fast;
        nosound();
    }
    void TearDown() override { pc::settings().speakerwav.clear(); }
};

// Heard through the window: every change, and only changes.
struct ear : pc::face {
    std::vector<unsigned> heard;
    void poll() override {}
    void present() override {}
    void playtone(unsigned hz) override { heard.push_back(hz); }
};

TEST_F(Speaker, KeepsEachChangeOfToneWithItsTimes)
{
    const size_t from = pc::tonesplayed().size();
    const double start = pc::machinems();
    ear e;
    pc::setface(&e);
    sound(440);
    delay(20);
    sound(440);   // already sounding: no change
    delay(10);
    sound(880);
    delay(5);
    nosound();
    nosound();
    pc::setface(nullptr);
    const auto &tones = pc::tonesplayed();
    ASSERT_EQ(tones.size() - from, 3u);
    EXPECT_EQ(tones[from].hz, 440u);
    EXPECT_DOUBLE_EQ(tones[from].startms, start);
    EXPECT_DOUBLE_EQ(tones[from].ms, 30.0);
    EXPECT_EQ(tones[from + 1].hz, 880u);
    EXPECT_DOUBLE_EQ(tones[from + 1].ms, 5.0);
    EXPECT_EQ(tones[from + 2].hz, 0u);
    EXPECT_EQ(e.heard, (std::vector<unsigned>{440, 880, 0}));
}

// A reset silences the speaker and empties the log: the next tone is the
// first, and sounding the tone that played before the reset is a change.
TEST_F(Speaker, AResetForgetsWhatWasPlayed)
{
    ear e;
    pc::setface(&e);
    sound(700);
    pc::resetspeaker();
    EXPECT_TRUE(pc::tonesplayed().empty());
    sound(700);
    pc::setface(nullptr);
    ASSERT_EQ(pc::tonesplayed().size(), 1u);
    EXPECT_EQ(pc::tonesplayed()[0].hz, 700u);
    EXPECT_EQ(e.heard, (std::vector<unsigned>{700, 0, 700}));
    nosound();
}

TEST_F(Speaker, TheOpenToneLastsUntilNow)
{
    sound(1000);
    delay(12);
    EXPECT_DOUBLE_EQ(pc::tonesplayed().back().ms, 12.0);
    delay(3);
    EXPECT_DOUBLE_EQ(pc::tonesplayed().back().ms, 15.0);
    nosound();
}

uint32_t le(const std::string &s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(s[at + i]);
    return v;
}

TEST_F(Speaker, WritesWhatItPlayedAsAWaveFile)
{
    tempdir dir;
    // Start from a fresh file timeline: a long rest, then 10 ms at 441 Hz.
    delay(5000);
    sound(441);
    delay(10);
    nosound();
    pc::settings().speakerwav = (dir.path() / "speaker.wav").string();
    pc::speakerfinish();
    const std::string wav = readfile(dir.path() / "speaker.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(wav, 20, 2), 1u);        // PCM
    EXPECT_EQ(le(wav, 22, 2), 1u);        // mono
    EXPECT_EQ(le(wav, 24, 4), 44100u);
    EXPECT_EQ(le(wav, 34, 2), 16u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    const uint32_t bytes = le(wav, 40, 4);
    EXPECT_EQ(wav.size(), 44u + bytes);
    EXPECT_EQ(le(wav, 4, 4), 36u + bytes);

    // The 441 Hz tone is the last 441 samples before the final rest: 50
    // samples a half period, high first.
    const size_t samples = bytes / 2;
    const size_t tone = samples - 441 - size_t(pc::tonesplayed().back().ms > 1000 ? 44100 : pc::tonesplayed().back().ms * 44.1 + 0.5);
    auto sample = [&](size_t i) { return int16_t(le(wav, 44 + 2 * i, 2)); };
    EXPECT_EQ(sample(tone - 1), 0) << "silence before it";
    EXPECT_GT(sample(tone), 0);
    EXPECT_GT(sample(tone + 49), 0);
    EXPECT_LT(sample(tone + 50), 0);
    EXPECT_LT(sample(tone + 99), 0);
    EXPECT_GT(sample(tone + 100), 0);
    EXPECT_EQ(sample(tone), -sample(tone + 50));
    // No rest in the file is longer than a second.
    size_t run = 0, longest = 0;
    for (size_t i = 0; i < samples; ++i) {
        run = sample(i) == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 44100u + 1);
}

} // namespace
