// The six speaker effects.  Each plays to its end before it returns, so its
// length counts into the frame in which it was played.
#include "sound/effects.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace {

void tone(unsigned hz, unsigned ms)
{
    sound(hz);
    delay(ms);
}

void rest(unsigned ms)
{
    nosound();
    delay(ms);
}

// A burst of short tones, each followed by a rest.
void burst(int count, unsigned hz, unsigned ms, unsigned restms)
{
    for (int i = 0; i < count; ++i) {
        tone(hz, ms);
        rest(restms);
    }
}

constexpr int KNELLNOTES = 11;
const int16_t notes[KNELLNOTES] = {100, 100, 100, 100, 110, 105, 105, 100, 100, 96, 99};
const int16_t beats[KNELLNOTES] = {250, 250, 50, 250, 150, 150, 150, 150, 150, 150, 250};
const int16_t rests[KNELLNOTES] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};

} // namespace

void sndphasershot() { burst(3, 1000, 3, 3); }

void sndphaserhit() { burst(5, 300, 2, 3); }

void sndtorplaunch()
{
    tone(3000, 30);
    nosound();
}

void sndtorpblast()
{
    tone(200, 45);
    nosound();
}

void sndtorphit() { burst(10, 200, 2, 8); }

int snddeathknell()
{
    for (int i = 0; i < KNELLNOTES; ++i) {
        tone(unsigned(notes[i]), unsigned(beats[i]));
        rest(unsigned(rests[i]));
    }
    return 0;
}
