// The recorder on the machine's inputs (--record FILE) and the replay that
// answers the same inputs from a recording (--replay FILE).  Each device
// taps its own input here: in a recording run the tap writes down what came
// in, in a replay it hands back what the recording says came in, so the
// game runs the same path without knowing.  Nothing in the game includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

bool recording();
bool replaying();

// Switching on: start writing FILE, or read FILE whole and check it (a
// recording that cannot be replayed ends the program here, status 2).
void startrecording(const std::string &file, const std::string &program, const std::vector<std::string> &args,
                    uint32_t starttick);
void startreplay(const std::string &file, const std::string &program);
uint32_t replaystarttick();
const std::vector<std::string> &replayargs();   // the recorded run's command line

// The place in the run: platform calls made so far, those inside the
// machine's own waits left out (they depend on how long a wait took).
uint64_t callsmade();
// The run proper begins: places count from here, whatever switching the
// machine on (and opening its window) took.
void beginrun();
struct waitscope {
    waitscope();
    ~waitscope();
};
bool inwait();

// Each platform call that services the machine: the replay hands in what
// came from outside up to this call; the recorder sees to its flushing.
void tapservice();

// Ticks that passed (the tick count the machine saw moving on).
void tapticks(int32_t ticks);
int32_t replayedticks();          // ticks since switch-on, as replayed
// A wait in the replay: what a real wait would have let in has come in at
// the last call; a recording that has run out ends here.
void replaywait();
// The status the recorded run ended with at this call, or -1.
int replayexitshere();
// The program asks for something the recording does not hold here: the
// replay stops with status 2.
[[noreturn]] void replaydiverged(const std::string &asked);

// A keystroke from outside (key script, window) entering the BIOS buffer.
// In a replay the window's keys steer the replay instead.
void tapkey(uint16_t key);
// For the window's title: the replay paused or at its speed, and the
// machine time it has reached ("" when not replaying).
std::string replaystate();
// The watcher stopped the replay with Esc: it leaves at once, holding no
// final screen.
bool replaystopped();

// Serial: bytes that arrived from a port's line; bytes appended to its
// transmit buffer (asked: how many the program gave, returns how many went
// in); whether its line opened.
void taparrived(int port, const char *bytes, std::size_t n);
std::size_t tapsent(int port, const char *bytes, std::size_t asked, std::size_t taken);
bool tapopened(int port, bool opened);

// The game port fired: whether a stick answered, its two timers and buttons.
struct stickreading { bool present = false, button1 = false, button2 = false; long x = 0, y = 0; };
stickreading tapstick(const stickreading &live);

// The random numbers' seed (--seed or the time of day).
uint64_t tapseed(uint64_t live);

// The devices that a replay hands its inputs to: the 1Ch interrupt for the
// ticks that passed, a keystroke into the BIOS buffer, bytes into a port's
// receive buffer.
void runticks();
void putkey(uint16_t key);
void linearrived(int port, const char *bytes, std::size_t n);

// A data file read: where its bytes came from (0 the file, 1 the built-in
// copy, 2 an error) and the bytes (or why it failed).  In a replay the
// recorded ones are handed back.
int tapfile(const std::string &name, int from, std::string &bytes);

// The end of the run: written down, or checked against the recording.
void tapexit(int code, bool fromoutside);

} // namespace pc
