// The PC speaker heard through the sound card: square waves rendered from the
// speaker's tones in machine time and queued to the audio device.
#pragma once

#include <SDL.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// The sound card's device, opened and closed on a thread of its own: either
// can take longer than a frame, and the game must not wait for it.  An
// opening is answered through a descriptor that becomes readable.
class audiodevice {
public:
    audiodevice();
    ~audiodevice();   // closes whatever it opened
    audiodevice(const audiodevice &) = delete;
    audiodevice &operator=(const audiodevice &) = delete;

    void open();                        // answered by take()
    void close(SDL_AudioDeviceID id);   // an open device handed back
    // The answer to the opening asked for, once there: true with the device
    // (0 with the error when it would not open); false while none is there.
    bool take(SDL_AudioDeviceID &id, std::string &error);
    int fd() const { return pipefds[0]; }

private:
    void run();

    std::mutex lock;
    std::condition_variable asked;
    std::deque<SDL_AudioDeviceID> jobs;   // 0: open one; else close that one
    bool stopping = false, answered = false;
    SDL_AudioDeviceID opened = 0;
    std::string failure;
    int pipefds[2] = {-1, -1};
    std::thread worker;
};

class speakerout {
public:
    // Silent when no audio device opens.  The device is open only while
    // there is sound to play: the card's thread wakes for every buffer it
    // plays, silence or not.  It opens at the first tone and closes again
    // after the span of silence given.
    explicit speakerout(double nowms, std::chrono::milliseconds rest = std::chrono::seconds(2));
    ~speakerout();
    speakerout(const speakerout &) = delete;
    speakerout &operator=(const speakerout &) = delete;

    void play(unsigned hz, double nowms);   // 0 for silence
    void catchup(double nowms);             // queue what has sounded until now
    void drain(double nowms);               // wait until the queued sound is heard
    // The descriptor that tells an opening is done (-1 when none is under
    // way): the program wakes for it and queues what sounded meanwhile.
    int wakefd() const;
    bool open() const { return device != 0; }   // the device is open now

private:
    void answer();   // takes the opening's answer, if there is one

    SDL_AudioDeviceID device = 0;
    bool sound = false;        // a device opened at the start, and opens still
    bool opening = false;      // asked for, not yet answered
    std::chrono::milliseconds rest;
    std::chrono::steady_clock::time_point heard;   // when the last tone queued has been heard
    double originms;
    int64_t rendered = 0;      // samples of the time line done since origin
    unsigned hz = 0;
    int64_t tonestart = 0;     // the sample at which the current tone began
    std::vector<int16_t> buffer;
    std::vector<int16_t> pending;   // what sounded while the device was opening
    std::unique_ptr<audiodevice> card;
};

} // namespace pc
