// Inside the stand-in PC: the machine itself as its devices and faces see
// it (the command line's options, the service every platform call runs, the
// run's end).  Nothing in the game includes the headers of this folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct residentoption;

namespace pc {

enum class clockmode { real, scaled, fast };

struct screenshotrequest {
    int32_t tick;        // ticks since the machine was switched on
    std::string file;
    bool taken = false;
};

struct options {
    std::string program;             // "hostplayer" or "userplayer"
    bool headless = false;
    clockmode clock = clockmode::real;
    double factor = 1.0;             // for clockmode::scaled
    std::string keys;                // key script, "-" for standard input
    bool seeded = false;
    unsigned seed = 0;
    std::vector<screenshotrequest> screenshots;
    std::string dumpstate;
    std::string speakerwav;
    std::string listen = "2323";     // [ADDR:]PORT of the virtual modem
    std::string web;                 // --web [ADDR:]PORT: the host serves the page there ("" for none)
    std::string webdir;              // --web-dir: where the page's files are ("" for the build's folder)
    bool router = true;              // the modem asks the home router to open its port
    std::string callcode;            // a caller's modem must give it ("" for none)
    std::string record, replay;      // --record FILE, --replay FILE
    std::string com[4];              // real serial devices behind ports 0-3
    bool fullscreen = false;
    int scale = 0;                   // 0: the face chooses
};
options &settings();

// Every platform call services the machine: the timer tick's 1Ch hook runs
// once per elapsed tick, the serial ports move bytes, the window is kept
// alive, due screenshots are taken.  Devices add their own service here.
void service();
void onservice(void (*fn)());
// Whether the machine is inside its service now (a wait there cannot
// service it, so only its deadline ends it).
bool servicing();

// Run at exit, last added first (the speaker's WAV file, closing ports).
void onexit(std::function<void()> fn);

// Waiting.  A tick read that directly follows another tick read, and a
// keyboard poll that finds nothing directly after another that found
// nothing, mean the program is only waiting: the machine then lets a tick
// pass (sleeping in the real clocks, advancing the fast clock).  service()
// forgets the previous call, so every other platform call breaks the run.
enum class waitcall { none, tickread, emptypoll };
waitcall previouscall();
void setpreviouscall(waitcall c);

// The resident program's options (resident.h) as the command line reads
// them: the one by that name (nullptr for none), its own switch ("" with
// none registered), the names kept in a replay or not ("--a, --b or --c"),
// its lines under --help, and the values given for the run.
const residentoption *findresident(const std::string &name);
std::string residentswitch();
std::string residentnames(bool kept);
void residenthelp();
void setresidentvalues(std::map<std::string, std::string> values);

} // namespace pc
