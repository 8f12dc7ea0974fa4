// Inside the stand-in PC: what its devices share with each other.  Nothing
// in the game includes this header; its devices and the faces do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    std::string com[4];              // real serial devices behind ports 0-3
    bool fullscreen = false;
    int scale = 0;                   // 0: the face chooses
};
options &settings();

// Ticks since the machine was switched on (the clock of the key script and
// of --screenshot).
int32_t tickssincestart();

// In the fast clock, virtual time moves only here: a wait of ms milliseconds.
// In the real clocks it sleeps.  Either way the PC's devices are serviced.
void passtime(unsigned ms);

// Every platform call services the machine: the timer tick's 1Ch hook runs
// once per elapsed tick, the serial ports move bytes, the window is kept
// alive, due screenshots are taken.  Devices add their own service here.
void service();
void onservice(std::function<void()> fn);

// Run at exit, last added first (the speaker's WAV file, closing ports).
void onexit(std::function<void()> fn);

// The text screen: 80 x 25 cells of character (code page 437) and attribute
// (background << 4 | foreground).
constexpr int TEXTCOLS = 80, TEXTROWS = 25;
struct textcell { uint8_t ch = ' '; uint8_t attr = 0x07; };
const textcell *textcells();           // TEXTROWS * TEXTCOLS, row-major
int cursorcol();                       // 0-based
int cursorrow();
void cursorshape(int &start, int &end);

// Which screen the display shows: the text screen or a graphics page.
bool graphicsmode();
void setgraphicsmode(bool on);

// The graphics pages, 640 x 350, one byte per pixel holding colour 0-15.
constexpr int GRAFW = 640, GRAFH = 350;
const uint8_t *visiblepage();          // nullptr unless in graphics mode

// What the screen shows now as 640 x 350 pixels of colour 0-15, whichever
// mode is active (the text screen in the 8 x 14 console font).
void renderscreen(std::vector<uint8_t> &pixels);
// The 16 colours as RGB.
extern const uint8_t egapalette[16][3];

// A window, when the machine has one: it shows renderscreen() and delivers
// keystrokes.  The headless face has none.
struct face {
    virtual ~face() = default;
    virtual void poll() = 0;                 // events, keys into the BIOS buffer
    virtual void present() = 0;              // show what the screen holds now
    virtual void playtone(unsigned hz) = 0;  // 0 for silence
};
void setface(face *f);
face *currentface();

// Keystrokes from the key script or the window enter the BIOS buffer here.
bool storekey(uint16_t key);

// Devices that the machine calls by name.
void takeduescreenshots();     // the --screenshot requests whose tick has come
void speakerfinish();          // at exit: the --speaker-wav file
void serialfinish();           // at exit: close every port

// The speaker's tones as played (kept by every face, for tests and the WAV).
struct tone {
    unsigned hz;               // 0: silence
    int32_t starttick;         // tickssincestart() when it began
    double startms;            // machine time in milliseconds when it began
    double ms;                 // how long it sounded (until the next change)
};
const std::vector<tone> &tonesplayed();
double machinems();            // milliseconds of machine time since switch-on

// The game port's stick: axes 0..1 (0 left/up), buttons pressed.  Without a
// source, or when it answers false, the port's timers never run out.
struct stickstate { double x = 0.5, y = 0.5; bool button1 = false, button2 = false; };
void setsticksource(std::function<bool(stickstate &)> source);

} // namespace pc
