// The PC speaker heard through the sound card: square waves rendered from the
// speaker's tones in machine time and queued to the audio device.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

namespace pc {

constexpr int AUDIORATE = 44100;

// Samples of a square wave of hz hertz (silence for 0), counted from the
// start of the tone so that every tone begins on the same edge and lasts its
// exact number of periods.
void squarewave(unsigned hz, int64_t fromsample, std::vector<int16_t> &out, size_t count);

// A tone is queued in full.  Silence is elastic: as much as keeps the queue
// between low and high samples deep, so the speaker is heard a steady short
// time after it plays even when the program has stalled or its clock runs
// faster than real time.
size_t silencetoqueue(size_t due, size_t queued, size_t low, size_t high);

class speakerout {
public:
    explicit speakerout(double nowms);   // silent when no audio device opens
    ~speakerout();
    speakerout(const speakerout &) = delete;
    speakerout &operator=(const speakerout &) = delete;

    void play(unsigned hz, double nowms);   // 0 for silence
    void catchup(double nowms);             // queue what has sounded until now
    void drain(double nowms);               // wait until the queued sound is heard

private:
    SDL_AudioDeviceID device = 0;
    double originms;
    int64_t rendered = 0;      // samples of the time line done since origin
    unsigned hz = 0;
    int64_t tonestart = 0;     // the sample at which the current tone began
    std::vector<int16_t> buffer;
};

} // namespace pc
