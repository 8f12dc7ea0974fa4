// Inside the stand-in PC: what its devices share with each other.  Nothing
// in the game includes this header; its devices and the faces do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wait.h"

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

// Ticks since the machine was switched on (the clock of the key script and
// of --screenshot).
int32_t tickssincestart();
// The ticks whose 1Ch interrupt has run: the count as the machine last saw
// it, which the BIOS count and --screenshot go by.
int32_t ticksserviced();
// The BIOS tick count at switch-on.
uint32_t starttickofday();

// In the fast clock, virtual time moves only here: a wait of ms milliseconds.
// In the real clocks it sleeps.  Either way the PC's devices are serviced.
void passtime(unsigned ms);

// Every platform call services the machine: the timer tick's 1Ch hook runs
// once per elapsed tick, the serial ports move bytes, the window is kept
// alive, due screenshots are taken.  Devices add their own service here.
void service();
void onservice(void (*fn)());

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
void waitnexttick();               // until the tick count next changes
// When on the host's clock the machine's next tick falls due; on the fast
// clock, whose time moves only as the program waits, a millisecond from now.
hostclock::time_point nexttickdue();
// Whether the machine is inside its service now (a wait there cannot
// service it, so only its deadline ends it).
bool servicing();
// A stretch of that many ticks in which the program makes no platform call
// (held up by the system, or busy): the fast clock jumps over it, the real
// clocks sleep it, and the next platform call catches up the ticks.
void holdup(int32_t ticks);
void waitforkey();                 // one step of a wait for a keystroke; may end the run (status 3)

// The timer tick's interrupt 1Ch: run its vector once; whether a program
// handler has replaced the BIOS's empty one.
void runtickvector();
bool tickhooked();
// Interrupt 16h as a resident program hooks it: its handler runs when the
// program asks the keyboard for a key (function 00h or 01h, or the DOS
// console status, which asks it), before the BIOS answers.  The BIOS's own
// service is the machine's; an empty vector is just that.
void runkeyboardvector();

// Setting the BIOS count (as the DOS TIME command does), for testing the
// midnight wrap.
void setbiostime(int32_t tick);

// Switching on: bootpc resets each device to its power-on state.
void resetclock();
void resetkeyboard();
void resettextscreen();
void resetgameport();
void resetrandom();
// The speaker silent with nothing played: the log of tones grows for as long
// as the machine runs, so a harness that plays the game again and again in
// one process starts each run with it empty.
void resetspeaker();

// The text screen: 80 x 25 cells of character (code page 437) and attribute
// (background << 4 | foreground).
constexpr int TEXTCOLS = 80, TEXTROWS = 25;
struct textcell { uint8_t ch = ' '; uint8_t attr = 0x07; };
const textcell *textcells();           // TEXTROWS * TEXTCOLS, row-major
int cursorcol();                       // 0-based
int cursorrow();
void cursorshape(int &start, int &end);
// The cursor shows unless bit 5 of its start line is set or the start line
// lies below the 14-line character cell.
bool cursorvisible();

// At exit: the headless copy of the text screen ends its last line.
void endtextcopy();

// The Unicode character that code page 437 shows for a character code.
char32_t cp437(uint8_t ch);

// Which screen the display shows: the text screen or a graphics page.
bool graphicsmode();
void setgraphicsmode(bool on);

// The graphics pages, 640 x 350, one byte per pixel holding colour 0-15.
constexpr int GRAFW = 640, GRAFH = 350;
const uint8_t *visiblepage();          // nullptr unless in graphics mode
// Whether outtextxy copies each string from its first drawing at that size
// (the kit's way, and how it starts) or strokes it afresh every time: tests
// compare the two.
void copytext(bool on);
int visualpage();                      // the page shown in graphics mode

// Change counts, bumped wherever the text memory (with the cursor and the
// mode) or a graphics page is written: a face redraws only when they move.
uint64_t textchanges();
uint64_t pagechanges(int page);
// The page shown has just changed (or been shown again): the face shows it.
void flipped();

// What the screen shows now as 640 x 350 pixels of colour 0-15, whichever
// mode is active (the text screen in the 8 x 14 console font).
void renderscreen(std::vector<uint8_t> &pixels);
// The 16 colours as RGB.
extern const uint8_t egapalette[16][3];

// A window, when the machine has one: it shows renderscreen() and delivers
// keystrokes.  The headless face has none.  service() polls it every time;
// it presents the screen after a flip, at a tick, and before the machine
// waits, and only when the change counts say the screen changed.
struct face {
    virtual ~face() = default;
    virtual void poll() = 0;                 // events, keys into the BIOS buffer
    virtual void present() = 0;              // show what the screen holds now, if it changed
    // The descriptors on which its events arrive, for the machine's wait;
    // true when events are waiting already.
    virtual bool wakeups(std::vector<wakeup> &) { return false; }
    virtual void playtone(unsigned hz) = 0;  // 0 for silence
    // At an ending with something on the screen: show it, the title saying
    // "press any key to close", until a key is pressed or the window is
    // closed.  Not when the ending is the window's closing (leaving()).
    virtual void hold() {}
    virtual bool leaving() const { return false; }
};
void setface(face *f);
face *currentface();
// The text screen's rows that hold anything, as text, each ending a line.
std::string screentext();

// The window face, in a build with SDL2 (VX_WINDOW): nullptr when no
// window can be opened, and the program then ends.
face *openwindow(const options &o);
// The page's face, in the build for a browser (VX_PAGE): a canvas, the
// page's keys and its audio.
face *openpage(const options &o);

// The window's title after the program's name: the state of the call on
// the serial line (waiting, dialling, connected, silent, dropped), or while
// the call is up and talking what the program said it is doing with it.
std::string titlestate();
// What pcactivity last said ("" for nothing).
const std::string &activity();
// The program waits for a line typed at the console: the lines behind the
// open ports hear of it (serialline::programwaits).
void waitingforline();

// The resident program's options (resident.h) as the command line reads
// them: the one by that name (nullptr for none), its own switch ("" with
// none registered), the names kept in a replay or not ("--a, --b or --c"),
// its lines under --help, and the values given for the run.
const residentoption *findresident(const std::string &name);
std::string residentswitch();
std::string residentnames(bool kept);
void residenthelp();
void setresidentvalues(std::map<std::string, std::string> values);

// Keystrokes from the key script or the window enter the BIOS buffer here,
// through a resident program's filter when one has the keyboard (resident.h).
bool storekey(uint16_t key);
// From now on every keystroke that enters the buffer is also written to
// the file, with its tick, as a key script (a resident program's record).
void recordkeys(const std::string &file);
// The key script's keys that have come due enter the buffer while it has
// room; the tick of the next key still to come, or -1 when none is left.
void feedscriptkeys();
int32_t nextscriptkey();

// Devices that the machine calls by name.
void takeduescreenshots();     // the --screenshot requests whose tick has come
void speakerfinish();          // at exit: the --speaker-wav file
void serialfinish();           // at exit: close every port

// Tests and fuzz targets put a line of their own behind the ports: while a
// maker is set, asiopen takes the port's line from it instead of opening
// the modem or a device (nullptr from it: the port cannot be opened).
class serialline;
void setlinemaker(std::function<std::unique_ptr<serialline>(int port)> make);

// Tests see a save's flushes to the disk: while a syncer is set, every
// flush of a data file or its folder that writedatafile makes calls it in
// place of fsync (it returns 0, or -1 with errno set).
void setsyncer(std::function<int(int fd)> sync);

// The speaker's tones as played (kept by every face, for tests and the WAV).
struct tone {
    unsigned hz;               // 0: silence
    int32_t starttick;         // tickssincestart() when it began
    double startms;            // machine time in milliseconds when it began
    double ms;                 // how long it sounded (until the next change)
};
const std::vector<tone> &tonesplayed();
double machinems();            // milliseconds of machine time since switch-on
int64_t machinetime();         // the same in the clock's own units, exactly
constexpr int64_t UNITSPERMS = 1193180;

// The game port's stick: axes 0..1 (0 left/up), buttons pressed.  Without a
// source, or when it answers false, the port's timers never run out.
struct stickstate { double x = 0.5, y = 0.5; bool button1 = false, button2 = false; };
void setsticksource(std::function<bool(stickstate &)> source);

} // namespace pc
