// Inside the speaker: the tones it has played, kept by every face for the
// tests and the WAV file.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

struct tone {
    unsigned hz;               // 0: silence
    int32_t starttick;         // tickssincestart() when it began
    double startms;            // machine time in milliseconds when it began
    double ms;                 // how long it sounded (until the next change)
};
const std::vector<tone> &tonesplayed();

void speakerfinish();          // at exit: the --speaker-wav file

// The speaker silent with nothing played: the log of tones grows for as long
// as the machine runs, so a harness that plays the game again and again in
// one process starts each run with it empty.
void resetspeaker();

} // namespace pc
