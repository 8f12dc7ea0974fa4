// The machine as a whole: switching it on from the command line, servicing
// its devices at every platform call, and the one way out of the program.
#include "platform/machine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <string_view>

#include "platform/datafile.h"
#include "platform/recorder/keyscript.h"
#include "platform/line/callerscreen.h"
#include "platform/line/modem.h"
#include "platform/faces/face.h"
#include "platform/line/serialline.h"
#include "platform/pc/clock.h"
#include "platform/pc/gameport.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/random.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"
#include "platform/pc/wait.h"
#include "platform/recorder/recorder.h"
#include "platform/resident.h"
#include "platform/textscreen.h"
#include "platform/line/webhost.h"

namespace pc {

namespace {

// Null in a headless run, so each use checks it first. Nothing here deletes it: this is a plain
// pointer to what openwindow or openpage gave.
face *theface = nullptr;
std::vector<void (*)()> servicefns;   // the devices' own service, at every platform call
// Work for the end of the run, called by pcexit from the last registered to the first.
std::vector<std::function<void()>> exitfns;
// Asked for the state only in pcexit, and only when --dump-state named a file; null until
// setstatedumper is called.
std::string (*dumper)() = nullptr;
void (*exitcatcher)(int code) = nullptr;
// What the last platform call was, as far as waiting goes. The keyboard's emptypoll reads it
// before calling service(), which clears it, and sets it again afterwards, so two empty polls in a
// row can be recognised.
waitcall previous = waitcall::none;
// True from the start of service() to its end. It stops the machine from servicing itself
// recursively, and pcexit hands it to tapexit.
bool inservice = false;
int32_t tickserviced = 0;   // ticks whose 1Ch interrupt has run
std::string busywith;       // pcactivity's text
bool toldstderr = false;    // the ending's message is on standard error already
int32_t presentedtick = -1;   // the tick at which the face last looked for changes
std::chrono::steady_clock::time_point lastflip;

// On the fast clock the game may flip far faster than a window can show:
// a flip there is shown at most this often (the next wait shows the last).
constexpr auto fastflipperiod = std::chrono::milliseconds(15);

} // namespace

options &settings()
{
    // Made at the first call, so code that asks early still finds defaults. Callers share this one
    // object and get a reference to it; bootpc overwrites its contents rather than replacing it.
    static options o;
    return o;
}

const std::string &activity() { return busywith; }

void setface(face *f) { theface = f; }
face *currentface() { return theface; }

// The 1Ch interrupt once for every tick that has passed since the last time.
void runticks()
{
    // Read once: ticks that pass while the handlers below run are left for the next service.
    const int32_t now = tickssincestart();
    // The tap hears of the whole step before a handler runs. With 100 serviced and the clock at
    // 103 it is told 3, and then the vector runs at 101, 102 and 103.
    if (now > tickserviced)
        tapticks(now - tickserviced);
    if (!tickhooked())
        tickserviced = now;   // the BIOS's own handler does nothing
    // The count goes up before the handler is called, so ticksserviced() already gives the handler
    // its own tick. The keystroke record stamps a key typed by the handler with that number.
    while (tickserviced < now) {
        ++tickserviced;
        runtickvector();
    }
}

int32_t ticksserviced() { return tickserviced; }

// Functions run in the order they were registered, and there is no way to take one out. One must
// not be added from inside a service function, since service() is then walking this vector and
// growing it can move its elements.
void onservice(void (*fn)()) { servicefns.push_back(fn); }
void onexit(std::function<void()> fn) { exitfns.push_back(std::move(fn)); }

bool servicing() { return inservice; }

// Called when the program has flipped its picture. With no face there is nothing to show; on the
// real and scaled clocks each flip is presented.
void flipped()
{
    if (!theface)
        return;
    if (settings().clock == clockmode::fast) {
        const auto t = std::chrono::steady_clock::now();
        // Measured from the last flip that was shown, not the last one asked for. With flips at 0,
        // 5, 10 and 16 ms after a shown one at 0, those at 5 and 10 are passed over and the one at
        // 16 is presented. A steady clock is used so that a change of the system's time cannot
        // upset the spacing.
        if (t - lastflip < fastflipperiod)
            return;
        lastflip = t;
    }
    theface->present();
}

waitcall previouscall() { return previous; }
void setpreviouscall(waitcall c) { previous = c; }

// A platform call made by the machine's own work (a tick handler storing a
// key, a device's pump) does not service the machine again.
void service()
{
    // Without this a tick handler that stores a key through bioskeystore would come back here and
    // run the tick vector inside itself. The return stands before the reset of previous below, so
    // a nested call leaves that alone.
    if (inservice)
        return;
    // The destructor clears the flag on a normal return and on an exception alike. std::exit does
    // not unwind the stack, so when pcexit is called from within service the flag stays set
    // through the whole ending, and platform calls made by the exit work are not serviced.
    struct guard {
        guard() { inservice = true; }
        ~guard() { inservice = false; }
    } busy;
    // Any serviced platform call breaks a run of empty polls; only emptypoll marks itself again
    // once it has found nothing.
    previous = waitcall::none;
    tapservice();
    // Ticks go first, so that the devices, the face and the key script below all see the tick
    // count brought up to date.
    runticks();
    for (const auto &fn : servicefns)
        fn();
    if (theface) {
        theface->poll();
        // What a busy program changed shows by the next tick.
        if (tickserviced != presentedtick) {
            // Noted before presenting, and compared for difference rather than order: several
            // services within one tick present once, and a jump of many ticks also presents once.
            presentedtick = tickserviced;
            theface->present();
        }
    }
#ifndef VX_PAGE
    if (!settings().screenshots.empty())
        takeduescreenshots();
#endif
    // Last, because it goes by the tick last serviced: a key due at a tick that runticks has just
    // run enters the buffer in this same call, after that tick's handler.
    feedscriptkeys();
#ifdef VX_PAGE
    pageturn();
#endif
}

// The text screen's rows that hold anything, as text, each ending a line.
std::string screentext()
{
    std::string all;
    const pc::textcell *cells = pc::textcells();
    for (int r = 0; r < pc::TEXTROWS; ++r) {
        std::string row;
        for (int c = 0; c < pc::TEXTCOLS; ++c) {
            // Only printable ASCII survives; line-drawing and other characters become spaces. A
            // row made of nothing but a drawn border therefore counts as blank and is left out of
            // the text.
            const char32_t ch = pc::cp437(cells[r * pc::TEXTCOLS + c].ch);
            row += ch >= 0x20 && ch < 0x7F ? char(ch) : ' ';
        }
        // On a row of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased and the test below drops it.
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty())
            all += row + "\n";
    }
    return all;
}

} // namespace pc

namespace {

// Replaced by bootpc before the command line is read. Besides heading the messages it decides
// which options exist: --web and --web-dir are known only under the name hostplayer.
std::string progname = "vextara";

[[noreturn]] void usage(const std::string &what)
{
    std::fprintf(stderr, "%s: %s (try --help)\n", progname.c_str(), what.c_str());
    std::exit(2);
}

void help()
{
    std::printf(
        "usage: %s [options]\n"
        "  --headless              no window: the text screen goes to standard output\n"
        "  --clock=real|fast|N     real time, virtual time that moves only while waiting,\n"
        "                          or N times real time\n"
        "  --keys FILE             type the keys of a key script ('-' for standard input)\n"
        "  --seed N                seed the random numbers with N\n"
        "  --screenshot TICK:FILE  write the screen at that tick as a PNG (repeatable)\n"
        "  --dump-state FILE       write the game state as JSON at exit\n"
        "  --speaker-wav FILE      write what the speaker played as a WAV file at exit\n"
        "  --listen [ADDR:]PORT    where the modem answers calls (default 2323)\n"
        "  --no-router             do not ask the home router to open that port\n"
        "  --call-code WORD        answer only callers who dial ADDR:PORT#WORD\n"
        "  --record FILE           write everything that comes into the machine to FILE\n"
        "  --replay FILE           run again from a recording, at the speed of --clock\n"
        "  --com1 DEV ... --com4 DEV  a real serial device behind that port\n",
        progname.c_str());
    if (progname == "hostplayer")
        std::printf(
            "  --web [ADDR:]PORT       serve the page that plays the other side in a browser, and take\n"
            "                          its call, on that port\n"
            "  --web-dir DIR           where the page's files are (default: the build's build-web/web)\n");
    pc::residenthelp();
    std::printf(
        "  --fullscreen            start the window in full screen (Alt+Enter switches)\n"
        "  --scale N               the window at N times the screen's size\n"
        "  --help, --version\n"
        "The keys of the game: h shows them while you play; README.md, under Keys, has them all.\n");
}

template <typename T>
bool whole(std::string_view s, T &value)
{
    if (s.empty())
        return false;
    // from_chars skips no leading spaces and takes no plus sign, and it reports a number too large
    // for T as an error. The test of end refuses trailing text: for "12x" it stops at the x, short
    // of the end.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

void clockoption(const std::string &v, pc::options &o)
{
    if (v == "real") {
        o.clock = pc::clockmode::real;
        return;
    }
    if (v == "fast") {
        o.clock = pc::clockmode::fast;
        return;
    }
    char *end = nullptr;
    const double n = std::strtod(v.c_str(), &end);
    // An empty string has to be refused by itself, as strtod leaves end at its terminator just as
    // after a good number. strtod also reads "inf" and "nan", and nan would pass the test n <= 0,
    // hence isfinite. "0.5" is accepted and gives a factor of one half.
    if (v.empty() || *end != '\0' || !std::isfinite(n) || n <= 0)
        usage("--clock wants real, fast or a positive number, not '" + v + "'");
    o.clock = pc::clockmode::scaled;
    o.factor = n;
}

void screenshotoption(const std::string &v, pc::options &o)
{
    const auto colon = v.find(':');
    int32_t tick;
    // The order of the tests matters: tick has no value until whole() has succeeded, and the colon
    // must be known before the text is cut there. The cut is at the first colon, so "90:a:b.png"
    // means tick 90 and the file "a:b.png".
    if (colon == std::string::npos || !whole(std::string_view(v).substr(0, colon), tick) || tick < 0 ||
        colon + 1 == v.size())
        usage("--screenshot wants TICK:FILE, not '" + v + "'");
    o.screenshots.push_back({tick, v.substr(colon + 1)});
}

void listenoption(const std::string &v, pc::options &o)
{
    // The modem's own reading, so that what passes here it will listen on.
    std::string host, port;
    // An empty address before the colon is refused here separately, whatever parselisten makes of
    // it.
    if (!pc::modem::parselisten(v, host, port) || v.starts_with(':'))
        usage("--listen wants [ADDR:]PORT with a port from 1 to 65535 (an IPv6 ADDR in brackets), not '" + v + "'");
    o.listen = v;
}

// The resident program's options given (resident.h), by name.
using residentgiven = std::map<std::string, std::string>;

void parse(int argc, char **argv, pc::options &o, residentgiven &given)
{
    // For a replay bootpc runs this twice, first on the real command line and then on the recorded
    // one, so results go only into o and given. A repeated option overwrites the earlier one,
    // except --screenshot, which adds to its list.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        bool hasvalue = false;
        // Cut at the first equals sign only: "--keys=a=b" becomes "--keys" with the value "a=b".
        // An argument without the two dashes is never cut.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasvalue = true;
        }
        // The option's value: what followed the equals sign, even if empty, or else the next
        // argument, whatever it looks like. That second case moves i on, so an option must call
        // this once and keep the result.
        auto take = [&]() -> std::string {
            if (hasvalue)
                return value;
            if (i + 1 >= argc)
                usage(arg + " wants a value");
            return argv[++i];
        };
        auto file = [&] {
            std::string v = take();
            if (v.empty())
                usage(arg + " wants a file name");
            return v;
        };
        auto flag = [&] {
            if (hasvalue)
                usage(arg + " takes no value");
        };
        if (arg == "--help" || arg == "--version") {
            // Beside a replay, refused as any other option is: nothing of the
            // replay's run comes from its own command line.
            for (int j = 1; j < argc; ++j)
                if (std::string_view r = argv[j]; r == "--replay" || r.starts_with("--replay="))
                    usage(arg + " does not go with --replay");
        }
        if (arg == "--help") {
            flag();
            help();
            std::exit(0);
        } else if (arg == "--version") {
            flag();
            std::printf("%s %s\n", progname.c_str(), VX_VERSION);
            std::exit(0);
        } else if (arg == "--headless") {
            flag();
            o.headless = true;
        } else if (arg == "--fullscreen") {
            flag();
            o.fullscreen = true;
        } else if (arg == "--clock") {
            clockoption(take(), o);
        } else if (arg == "--keys") {
            o.keys = file();
        } else if (arg == "--seed") {
            const std::string v = take();
            if (!whole(v, o.seed))
                usage("--seed wants a whole number from 0 to 4294967295, not '" + v + "'");
            // Kept apart from the number, so that an explicit --seed 0 still counts as given when
            // a replay refuses a seed.
            o.seeded = true;
        } else if (arg == "--screenshot") {
#ifdef VX_PAGE
            usage("--screenshot has no file to write in a page");
#endif
            screenshotoption(take(), o);
        } else if (arg == "--dump-state") {
            o.dumpstate = file();
        } else if (arg == "--speaker-wav") {
            o.speakerwav = file();
        } else if (arg == "--record") {
            o.record = file();
        } else if (arg == "--replay") {
            o.replay = file();
        } else if (arg == "--listen") {
            listenoption(take(), o);
        } else if (arg == "--web" && progname == "hostplayer") {
            const std::string v = take();
            std::string host, port;
            if (!pc::modem::parselisten(v, host, port) || v.starts_with(':'))
                usage("--web wants [ADDR:]PORT with a port from 1 to 65535 (an IPv6 ADDR in brackets), not '" + v + "'");
            o.web = v;
        } else if (arg == "--web-dir" && progname == "hostplayer") {
            o.webdir = file();
        } else if (arg == "--no-router") {
            o.router = false;
        } else if (arg == "--call-code") {
            const std::string v = take();
            if (!pc::callerscreen::validcode(v))
                usage("--call-code wants a word of 1 to " + std::to_string(pc::callerscreen::CODEMAX) +
                      " letters, digits, '-' or '_', not '" + v + "'");
            o.callcode = v;
        } else if (arg.size() == 6 && arg.starts_with("--com") && arg[5] >= '1' && arg[5] <= '4') {
            // The digit picks the slot from zero: "--com3" gives '3' - '1' = 2. The length test
            // above makes sure that arg[5] is there and is the last character.
            o.com[arg[5] - '1'] = take();
            if (o.com[arg[5] - '1'].empty())
                usage(arg + " wants a device");
        } else if (const residentoption *r = pc::findresident(arg)) {
            // A resident option takes no value (0), needs one (1), or may have one. In the last
            // case only the "--name=value" form supplies it: the next argument is not consumed,
            // and without an equals sign v is empty.
            std::string v;
            if (r->takes == 0)
                flag();
            else if (r->takes == 1)
                v = take();
            else
                v = value;
            // check returns null for a good value, or else the words for what it wants, which
            // complete the message.
            if (const char *wants = r->check ? r->check(v.c_str()) : nullptr)
                usage(arg + " wants " + wants + ", not '" + v + "'");
            given[arg] = v;
        } else if (arg == "--scale") {
            const std::string v = take();
            if (!whole(v, o.scale) || o.scale < 1 || o.scale > 16)
                usage("--scale wants a whole number from 1 to 16, not '" + v + "'");
        } else {
            usage("unknown option '" + arg + "'");
        }
    }
    // A replay's inputs all come from its recording, and so does its
    // resident program: only what it keeps may be asked for (see bootpc).
    const std::string own = pc::residentswitch();
    if (!o.replay.empty()) {
        const bool ports = std::any_of(std::begin(o.com), std::end(o.com), [](const std::string &c) { return !c.empty(); });
        const bool ordered = std::any_of(given.begin(), given.end(), [](const auto &g) { return !pc::findresident(g.first)->kept; });
        // The listen address always holds something, so it is compared with that of a freshly made
        // options object; the other settings are empty or false when not given.
        if (!o.record.empty() || !o.keys.empty() || o.seeded || ports || o.listen != pc::options{}.listen || !o.web.empty() ||
            !o.webdir.empty() || ordered)
            usage("--replay takes its keys, seed, line and resident program from the recording: it goes with no "
                  "--record, --keys, --seed, --listen, --web, --comN" +
                  (own.empty() ? std::string() : ", " + pc::residentnames(false)));
        // Leaves before the test below, because in a replay the resident program's own switch
        // comes from the recording. bootpc makes that test once it has read the recorded
        // arguments.
        return;
    }
    if (!given.empty() && !given.count(own))
        usage(given.begin()->first + " goes with " + own + ": add " + own);
}

void loadkeys(const std::string &file)
{
    // The script is read whole and parsed before the machine starts, so an unreadable file or a
    // bad line ends the program with status 2 instead of failing in mid-run.
    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        databytes script = readdatafile(file);
        // readdatafile says where its bytes came from; anything but the file itself is refused.
        if (script.from != datafrom::file) {
            std::fprintf(stderr, "keys %s: cannot be read: %s\n", file.c_str(), script.error.c_str());
            std::exit(2);
        }
        text = std::move(script.bytes);
    }
    std::vector<pc::scriptkey> keys;
    pc::scripterror error;
    if (!pc::parsekeyscript(text, keys, error)) {
        std::fprintf(stderr, "keys %s: line %d: %s\n", file.c_str(), error.line, error.what.c_str());
        std::exit(2);
    }
    pc::usekeyscript(std::move(keys));
}

// The page and its call, from a thread beside the machine until the end.
void serveweb(const pc::options &o)
{
    std::string webhost, webport, modemhost, modemport;
    pc::modem::parselisten(o.web, webhost, webport);
    pc::modem::parselisten(o.listen, modemhost, modemport);
    // Checked before the web host is started, so a clash of the two ports leaves nothing running.
    if (webport == modemport)
        usage("--web wants a port of its own: the modem answers on " + modemport + " (--listen)");
    const std::filesystem::path dir = o.webdir.empty() ? pc::defaultwebdir() : std::filesystem::path(o.webdir);
    std::string why;
    if (!pc::startwebhost(o.web, dir, why)) {
        std::fprintf(stderr, "%s: cannot serve the page on %s: %s\n", progname.c_str(), o.web.c_str(), why.c_str());
        std::exit(2);
    }
    // Registered only after a successful start, so pcexit stops only a host that is running.
    pc::onexit(pc::stopwebhost);
    std::error_code ec;
    // The form with an error code does not throw on a path it cannot examine. A missing page is
    // only a warning, and the host goes on running.
    if (!std::filesystem::is_regular_file(dir / "index.html", ec))
        std::fprintf(stderr, "%s: the page is not built (no %s): build it with make web\n", progname.c_str(),
                     (dir / "index.html").c_str());
    std::fprintf(stderr, "%s: the page is served on port %d: a friend opens http://THIS-HOST:%d/\n",
                 progname.c_str(), pc::webhostport(), pc::webhostport());
}

} // namespace

// Nothing runs yet while the command line is read, so its errors leave
// straight away.
void bootpc(int argc, char **argv, const char *name)
{
    progname = name;
    pc::options &o = pc::settings();
    // Back to the defaults first, so that nothing from an earlier setting of the options carries
    // over.
    o = pc::options{};
    o.program = name;
    residentgiven given;
    parse(argc, argv, o, given);
    if (!o.replay.empty()) {
        pc::startreplay(o.replay, name);
        // The game plays as its run did: with the resident program it had,
        // and what that keeps of its own from this command line.
        std::vector<std::string> args = pc::replayargs();
        // parse starts at index 1, so argv[0] has to fill the first place. The other pointers lead
        // into the strings of args, which must stay alive and unchanged until parse is done.
        std::vector<char *> av{argv[0]};
        for (auto &a : args)
            av.push_back(a.data());
        // The recorded run's ordinary options are parsed only to get past them and are then
        // dropped; just its resident options, in ordered, are used.
        pc::options recorded;
        residentgiven ordered;
        parse(int(av.size()), av.data(), recorded, ordered);
        // Options marked kept belong to this command line, so the recorded ones go. erase returns
        // the next iterator, which keeps the loop valid after a removal.
        for (auto g = ordered.begin(); g != ordered.end();)
            g = pc::findresident(g->first)->kept ? ordered.erase(g) : std::next(g);
        if (!given.empty() && !ordered.count(pc::residentswitch()))
            usage(given.begin()->first + " goes with " + pc::residentswitch() + ": the recorded run had none");
        // insert does not overwrite a name already present. None can clash: parse let only kept
        // options through into given, and the loop above took the kept ones out of ordered.
        ordered.insert(given.begin(), given.end());
        given = std::move(ordered);
    }
    pc::setresidentvalues(given);

    // The resets come before the key script, the recording and the face are set up. Emptying the
    // script after loadkeys, for instance, would throw away the keys just read.
    pc::resetclock();
    pc::resetkeyboard();
    pc::resettextscreen();
    pc::resetgameport();
    pc::resetrandom();
    pc::setpreviouscall(pc::waitcall::none);
    pc::tickserviced = 0;
    pc::usekeyscript({});
    if (!o.keys.empty())
        loadkeys(o.keys);
    // The arguments go in without argv[0], and the clock has been reset by now, so its starting
    // time of day is there to be recorded.
    if (!o.record.empty())
        pc::startrecording(o.record, name, std::vector<std::string>(argv + 1, argv + argc), pc::starttickofday());

    if (!o.web.empty())
        serveweb(o);

    // Cleared first, so that a headless run has no face, and a build with neither window nor page
    // ends up at the message below.
    pc::setface(nullptr);
    if (!o.headless) {
#ifdef VX_WINDOW
        pc::setface(pc::openwindow(o));
#endif
#ifdef VX_PAGE
        pc::setface(pc::openpage(o));
#endif
        if (!pc::currentface()) {
            std::fprintf(stderr, "%s: no display: run with --headless (see --help)\n", name);
            std::exit(2);
        }
    }
    pc::beginrun();
}

namespace {

// An ending in a window whose screen says something stays until it is read.
// A script that has run out of keys (status 3) leaves at once: a scripted
// run never hangs.  Nor does a replay that its watcher stopped.
void holdfinalscreen(int code)
{
    // Nothing is held without a face, or when the face is already leaving.
    pc::face *f = pc::currentface();
    if (!f || f->leaving() || code == 3 || pc::replaystopped())
        return;
    const std::string text = pc::screentext();
    // A blank text screen has nothing to read. In graphics mode the picture is held even if there
    // is no text.
    if (text.empty() && !pc::graphicsmode())
        return;
    // After pcfatal the message is on standard error already, and the screen's text would repeat
    // it.
    if (!pc::toldstderr)
        std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    f->hold();
}

} // namespace

void pcactivity(const char *text)
{
    // The service runs first, so what it does still goes under the old activity. A null text
    // clears the activity.
    pc::service();
    pc::busywith = text ? text : "";
}

void pcfatal(int code, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // A message longer than 511 characters is cut off there, and the text is always terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text);
    pc::toldstderr = true;
    // On the text screen too, on a line of its own, for a player at the window.
    pc::setgraphicsmode(false);
    // The cursor is looked at only after the switch to text mode; the line break is needed only
    // when something already stands on the current line.
    if (pc::cursorcol() != 0)
        cputs("\r\n");
    std::string lines;
    // The text screen gets a carriage return with each line feed: "a\nb" becomes "a\r\nb".
    for (const char *c = text; *c; ++c)
        lines += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    // Passed as an argument and not as the format, so a percent sign in the message is printed as
    // it is.
    cprintf("%s\r\n", lines.c_str());
    pcexit(code);
}

void setstatedumper(std::string (*dump)()) { pc::dumper = dump; }

namespace {

void writestatedump(const std::string &path, const std::string &dump)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        // Reported and no more: the rest of the ending goes on and the exit status stays what it
        // was.
        std::fprintf(stderr, "%s: cannot write the state dump\n", path.c_str());
        return;
    }
    std::fwrite(dump.data(), 1, dump.size(), f);
    std::fclose(f);
}

} // namespace

void setexitcatcher(void (*catcher)(int code)) { pc::exitcatcher = catcher; }

void pcexit(int code)
{
    // Outside the guard below, so the catcher and the tap are called again if pcexit is entered a
    // second time.
    if (pc::exitcatcher)
        pc::exitcatcher(code);
    pc::tapexit(code, pc::inservice);
    static bool leaving = false;
    if (!leaving) {
        // Set before any of the work, because that work may itself call pcexit. The inner call
        // then skips this block, flushes and exits, instead of starting the ending over.
        leaving = true;
        const pc::options &o = pc::settings();
        if (pc::dumper && !o.dumpstate.empty())
            writestatedump(o.dumpstate, pc::dumper());
        pc::speakerfinish();
        pc::serialfinish();
        // The state dump, the speaker and the serial lines are dealt with before this, so they do
        // not wait on a window held open for its reader. The exit functions come after it, so what
        // they close is still open while the screen is held.
        holdfinalscreen(code);
        // Last registered, first called, so something set up later is taken down before what it
        // may rest on. An exit function must not call onexit: growing the vector could invalidate
        // this iterator.
        for (auto fn = pc::exitfns.rbegin(); fn != pc::exitfns.rend(); ++fn)
            (*fn)();
        pc::endtextcopy();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
