// The window face under a virtual X display: the game played at its window
// with keys typed through X, its picture taken from the X server, its
// speaker recorded by SDL's disk audio driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "platform/graphics.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "platform/pc/speaker.h"
#include "platform/textscreen.h"
#include "platform/faces/window/window.h"
#include "support/programs.h"
#include "support/tempdir.h"
#include "support/webrelay.h"
#include "window/xserver.h"

namespace {

// Variables set for the programs started while it lives.
class environment {
public:
    environment(const std::map<std::string, std::optional<std::string>> &vars)
    {
        for (const auto &[name, value] : vars) {
            const char *old = std::getenv(name.c_str());
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ~environment()
    {
        for (const auto &[name, value] : saved)
            set(name, value);
    }
    environment(const environment &) = delete;
    environment &operator=(const environment &) = delete;

private:
    static void set(const std::string &name, const std::optional<std::string> &value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved;
};

// Title, race 1, warp 5, 10 torpedoes, phaser 10, no joystick.
const std::string DESIGN = "Return 1 Return 5 Return 1 0 Return 1 0 Return n";

bool coloured(const uint8_t *p) { return p[0] != p[1] || p[1] != p[2]; }
bool white(const uint8_t *p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

// What the tactical view must show at --scale 1 (640 x 350 stretched to
// 640 x 480): the status line's text at y 330, the local ship at the
// centre, a black sky.
struct tactical {
    int statuswhite = 0, centrecoloured = 0, colouredelsewhere = 0, black = 0, pixels = 0;

    explicit tactical(const picture &p)
    {
        const int statustop = 325 * p.height / 350, statusbottom = 340 * p.height / 350;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t *px = p.at(x, y);
                ++pixels;
                black += px[0] == 0 && px[1] == 0 && px[2] == 0;
                if (y >= statustop && y < statusbottom && white(px))
                    ++statuswhite;
                const bool centre = std::abs(x - p.width / 2) < 40 && std::abs(y - p.height / 2) < 40;
                if (coloured(px))
                    ++(centre ? centrecoloured : colouredelsewhere);
            }
    }
    bool shown() const { return statuswhite > 100 && centrecoloured > 20; }
};

// Where a line of text stands on the window's picture: the text cell (row
// and column) at which the picture's lit pixels best match the text drawn
// in the console font, and the share of the text's pixels that match there.
// The picture is sampled at the middle of each of the 640 x 350 screen
// pixels it shows.
struct textmatch {
    int row = -1, col = -1;
    double share = 0;
};
textmatch findtext(const picture &p, const std::string &text)
{
    const int len = int(text.size()), w = len * 8;
    if (len == 0 || len > pc::TEXTCOLS || p.width <= 0)
        return {};
    pc::resettextscreen();
    cputs(text.c_str());
    std::vector<uint8_t> want;
    pc::renderscreen(want);
    pc::resettextscreen();
    std::vector<uint8_t> lit(size_t(pc::GRAFW) * pc::GRAFH);
    for (int y = 0; y < pc::GRAFH; ++y) {
        const int shown = int((double(y) + 0.5) * p.height / pc::GRAFH);
        for (int x = 0; x < pc::GRAFW; ++x) {
            const uint8_t *px = p.at(int((double(x) + 0.5) * p.width / pc::GRAFW), shown);
            lit[size_t(y) * pc::GRAFW + size_t(x)] = px[0] + px[1] + px[2] > 3 * 96;
        }
    }
    textmatch best;
    for (int row = 0; row < pc::TEXTROWS; ++row)
        for (int col = 0; col + len <= pc::TEXTCOLS; ++col) {
            int same = 0;
            for (int y = 0; y < 14; ++y) {
                const uint8_t *on = lit.data() + size_t(row * 14 + y) * pc::GRAFW + size_t(col) * 8;
                const uint8_t *drawn = want.data() + size_t(y) * pc::GRAFW;
                for (int x = 0; x < w; ++x)
                    same += on[x] == (drawn[x] != 0);
            }
            const double share = double(same) / (w * 14);
            if (share > best.share)
                best = {row, col, share};
        }
    return best;
}

// Whether the window shows that text somewhere, as the game writes it.
auto showing(const std::string &text)
{
    return [text](const picture &p) { return findtext(p, text).share > 0.97; };
}

// The title screen is up, and the program waits for RETURN.
const std::string TITLEPROMPT = "Press <RETURN> to Start";

using variables = std::map<std::string, std::optional<std::string>>;

class window : public xtest {
protected:
    // hostplayer or userplayer at its window (id); true once the title
    // screen is up.
    bool open(std::unique_ptr<program> &p, const std::string &name, const variables &vars,
              const std::vector<std::string> &args)
    {
        auto all = vars;
        all["DISPLAY"] = x->name;
        environment env(all);
        p = std::make_unique<program>(name == "userplayer" ? VX_USERPLAYER : VX_HOSTPLAYER, dir.path(), args);
        id = x->findwindow(name, std::chrono::seconds(30));
        EXPECT_FALSE(id.empty()) << "no " << name << " window was mapped within 30 s: " << p->output();
        if (id.empty())
            return false;
        if (!await(showing(TITLEPROMPT))) {
            ADD_FAILURE() << "the title screen did not come within 30 s: " << p->output();
            return false;
        }
        return true;
    }

    // The program at its window, designed and flying in the tactical view.
    std::unique_ptr<program> play(const variables &vars, std::vector<std::string> args = {},
                                  const std::string &name = "hostplayer")
    {
        args.insert(args.end(), {"--scale", "1", "--dump-state", "state.json"});
        std::unique_ptr<program> p;
        if (!open(p, name, vars, args))
            return p;
        x->type(id, DESIGN);
        // The game's screen is up when the status line is; then "," picks
        // the tactical view.
        if (!await([&](const picture &pic) { return tactical(pic).statuswhite > 100; })) {
            ADD_FAILURE() << "the game's screen did not come within 30 s: " << p->output();
            return p;
        }
        x->type(id, "comma");
        if (!await([](const picture &pic) { return tactical(pic).shown(); }))
            ADD_FAILURE() << "the tactical view did not come within 30 s: " << p->output();
        return p;
    }

    template <typename F>
    bool await(F ready)
    {
        return awaiton(id, ready);
    }
    // Until the picture of that window satisfies ready (30 s at most).
    template <typename F>
    bool awaiton(const std::string &win, F ready)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            shot = photograph(*x, win);
            if (shot.width > 0 && ready(shot))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    tempdir dir;
    std::string id;
    picture shot;
};

TEST_F(window, showsTheTacticalViewAndClosingItLeavesAsEscDoes)
{
    auto p = play({{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const tactical view(shot);
    EXPECT_GT(view.statuswhite, 100);
    EXPECT_GT(view.centrecoloured, 20);     // the local ship
    EXPECT_GT(view.colouredelsewhere, 20);  // stars and planets
    EXPECT_GT(view.black, view.pixels * 9 / 10);

    x->closewindow(id);
    EXPECT_EQ(p->wait(std::chrono::seconds(20)), 0) << p->output();
    EXPECT_EQ(p->dump()["role"], "host");
}

// What the sound device has written so far: 16-bit mono at 44100 Hz.
std::vector<int16_t> samplesin(const std::filesystem::path &audio)
{
    const std::string raw = std::filesystem::exists(audio) ? readfile(audio) : std::string();
    std::vector<int16_t> samples(raw.size() / 2);
    if (!samples.empty())   // the card's file is empty while the device opens again
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// How many samples the first tone of that pitch lasts, and how many half
// periods of its square wave it holds (0, 0 when there is none): the first
// run of half periods of the pitch's length.  It is found by its pitch, not
// as the first sound: when the fast clock runs ahead of the sound device
// the speaker's rests are not queued, and a tone may follow another without
// silence between them.
struct tonefound {
    size_t samples = 0, halfperiods = 0;
};

tonefound firsttoneof(const std::vector<int16_t> &s, double hz)
{
    const double half = 44100.0 / (2 * hz);
    tonefound t;
    for (size_t at = 0; at < s.size();) {
        size_t end = at;
        while (end < s.size() && s[end] == s[at])
            ++end;
        const bool fits = s[at] != 0 && std::abs(double(end - at) - half) <= 1.0;
        if (fits) {
            t.samples += end - at;
            ++t.halfperiods;
        } else if (t.halfperiods >= 10) {
            return t;
        } else {
            t = {};
        }
        at = end;
    }
    return t.halfperiods >= 10 ? t : tonefound{};
}

TEST_F(window, aTorpedoLaunchSoundsThreeThousandHertzForThirtyMilliseconds)
{
    const auto audio = dir.path() / "speaker.raw";
    // In the fast clock the launch's delay lasts exactly its 30 ms of machine
    // time, to the sample.
    auto p = play({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio.string()}}, {"--clock=fast"});
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(tactical(shot).shown());
    x->type(id, "KP_Multiply");
    // The tone has been played once the sound device has had it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (firsttoneof(samplesin(audio), 3000).samples == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(firsttoneof(samplesin(audio), 3000).samples, 0u) << "no 3000 Hz tone reached the sound device within 30 s";
    x->type(id, "Escape Escape");
    ASSERT_EQ(p->wait(std::chrono::seconds(20)), 0) << p->output();

    const tonefound tone = firsttoneof(samplesin(audio), 3000);
    const double ms = double(tone.samples) * 1000.0 / 44100.0;
    const double hz = double(tone.halfperiods) / 2.0 / (ms / 1000.0);
    EXPECT_NEAR(ms, 30.0, 1000.0 / 44100);
    EXPECT_NEAR(hz, 3000.0, 15.0);
}

// A port that cannot be opened ends the program, but the window stays with
// the message until a key is pressed.
TEST_F(window, AFailedOpeningStaysOnScreenUntilAKeyAndEndsWithStatus1)
{
    auto p = play({{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_FALSE(id.empty());
    x->type(id, "ctrl+d");
    x->type(id, "1 Return 0 Return");
    const std::string closing = "hostplayer - Vextara - press any key to close";
    const std::string title = x->awaittitle(id, [&](const std::string &t) { return t == closing; },
                                            std::chrono::seconds(30));
    ASSERT_EQ(title, closing) << p->output();
    std::this_thread::sleep_for(std::chrono::seconds(1));   // it stays: this is what is tested
    shot = photograph(*x, id);
    const textmatch m = findtext(shot, "Open Failure");
    EXPECT_GT(m.share, 0.97) << "\"Open Failure\" is not on the window (best row " << m.row << ", column " << m.col
                             << ")";
    EXPECT_EQ(x->title(id), closing);
    EXPECT_EQ(p->wait(std::chrono::seconds(0)), -1) << "the program waits for a key";

    x->type(id, "space");
    EXPECT_EQ(p->wait(std::chrono::seconds(20)), 1) << p->output();
    const std::string out = p->output();
    EXPECT_NE(out.find("Open Failure"), std::string::npos) << out;
    EXPECT_NE(out.find("the kit offers no speed of 0 bits per second; it offers 50, 75, 110"), std::string::npos)
        << out;
}

// A host that never answers, on a port of the loopback: its queue of calls
// is full, so a call stays unanswered while it lives.
struct deafhost {
    deafhost()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(listener, 0) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) == 0 &&
            connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            number = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    }
    ~deafhost()
    {
        close(filler);
        close(listener);
    }
    deafhost(const deafhost &) = delete;
    deafhost &operator=(const deafhost &) = delete;

    const int listener = socket(AF_INET, SOCK_STREAM, 0), filler = socket(AF_INET, SOCK_STREAM, 0);
    std::string number;   // its HOST:PORT, empty if it could not be set up
};

const std::string GIVESUP = " \u2014 ESC gives up";

// The title tells the line's state at each stage of a call: the host
// waiting, the user dialling a host that does not answer, giving up, then
// calling the host, receiving the galaxy, connected, the line silent, the
// line dropped.
TEST_F(window, TheTitleTellsTheLineAtEachStage)
{
    const int hostport = freeport();
    auto host = play({{"SDL_AUDIODRIVER", "dummy"}}, {"--clock=10", "--listen", "127.0.0.1:" + std::to_string(hostport)});
    ASSERT_FALSE(id.empty());
    const std::string hostwin = id;
    EXPECT_EQ(x->title(hostwin), "hostplayer - Vextara");
    x->type(hostwin, "ctrl+d");
    x->type(hostwin, "1 Return 2400 Return");
    auto is = [](const std::string &want) { return [want](const std::string &t) { return t == want; }; };
    auto starts = [](const std::string &want) { return [want](const std::string &t) { return t.starts_with(want); }; };
    const std::string &dash = GIVESUP;
    const std::string waiting = "hostplayer - Vextara - waiting for a call on port " + std::to_string(hostport) + dash;
    EXPECT_EQ(x->awaittitle(hostwin, is(waiting), std::chrono::seconds(30)), waiting);

    auto deaf = std::make_unique<deafhost>();
    ASSERT_FALSE(deaf->number.empty()) << "no deaf host";
    const std::string deafnumber = deaf->number;

    std::unique_ptr<program> user;
    {
        environment env({{"DISPLAY", x->name}, {"SDL_AUDIODRIVER", "dummy"}});
        user = std::make_unique<program>(VX_USERPLAYER, dir.path() / "user",
                                         std::vector<std::string>{"--scale", "1", "--clock=10"});
    }
    const std::string userwin = x->findwindow("userplayer", std::chrono::seconds(30));
    ASSERT_FALSE(userwin.empty()) << "no userplayer window was mapped within 30 s: " << user->output();
    ASSERT_TRUE(awaiton(userwin, showing(TITLEPROMPT))) << "the title screen did not come within 30 s: " << user->output();
    x->type(userwin, DESIGN);
    ASSERT_TRUE(awaiton(userwin, [](const picture &pic) { return tactical(pic).statuswhite > 100; }))
        << "the user's game screen did not come within 30 s";
    EXPECT_EQ(x->title(userwin), "userplayer - Vextara");
    // The dialogue up to the number to dial, the number once it is asked for.
    auto dial = [&](const std::string &number) {
        x->type(userwin, "ctrl+d");
        x->type(userwin, "1 Return 2400 Return");
        ASSERT_TRUE(awaiton(userwin, showing("Number to dial?")))
            << "the user's modem set-up did not end within 30 s";
        x->typetext(userwin, number);
        x->type(userwin, "Return");
    };
    dial(deafnumber);
    const std::string dialling = "userplayer - Vextara - dialling " + deafnumber + dash;
    EXPECT_EQ(x->awaittitle(userwin, is(dialling), std::chrono::seconds(30)), dialling) << user->output();
    x->type(userwin, "Escape");
    EXPECT_EQ(x->awaittitle(userwin, is("userplayer - Vextara"), std::chrono::seconds(30)), "userplayer - Vextara");
    deaf.reset();

    dial("127.0.0.1:" + std::to_string(hostport));
    const std::string receiving = "userplayer - Vextara - receiving the galaxy: ";
    std::string t = x->awaittitle(
        userwin, [&](const std::string &s) { return s.starts_with(receiving) && s.compare(receiving.size(), 2, "0 ") != 0; },
        std::chrono::seconds(60));
    ASSERT_TRUE(t.starts_with(receiving)) << t;
    EXPECT_TRUE(t.ends_with(" of 2,920 bytes")) << t;
    const std::string hostconnected = "hostplayer - Vextara - connected to 127.0.0.1";
    EXPECT_EQ(x->awaittitle(hostwin, is(hostconnected), std::chrono::seconds(30)), hostconnected);
    const std::string connected = "userplayer - Vextara - connected to 127.0.0.1:" + std::to_string(hostport);
    EXPECT_EQ(x->awaittitle(userwin, is(connected), std::chrono::seconds(60)), connected);

    // The host stops (nothing more comes), then is gone.
    kill(host->pid, SIGSTOP);
    const std::string silent = "userplayer - Vextara - the line has been silent for ";
    t = x->awaittitle(userwin, starts(silent), std::chrono::seconds(60));
    EXPECT_TRUE(t.starts_with(silent) && t.ends_with(" s")) << t;
    kill(host->pid, SIGKILL);
    kill(host->pid, SIGCONT);
    const std::string dropped = "userplayer - Vextara - the line has dropped";
    EXPECT_EQ(x->awaittitle(userwin, is(dropped), std::chrono::seconds(60)), dropped);

    x->type(userwin, "Escape Escape");
    EXPECT_EQ(user->wait(std::chrono::seconds(20)), 0) << "a confirmed ESC leaves at once: " << user->output();
}

// A page's call (here the user's program through a relay that carries its
// line as a browser's page does) is named in the host's title.
TEST_F(window, TheTitleNamesThePageThatCalled)
{
    const int listenport = freeport(), webport = freeport();
    auto host = play({{"SDL_AUDIODRIVER", "dummy"}}, {"--clock=10", "--listen", "127.0.0.1:" + std::to_string(listenport),
                                                      "--web", "127.0.0.1:" + std::to_string(webport)});
    ASSERT_FALSE(id.empty());
    const std::string hostwin = id;
    x->type(hostwin, "ctrl+d");
    x->type(hostwin, "1 Return 2400 Return");
    const std::string waiting = "hostplayer - Vextara - waiting for a call on port " + std::to_string(listenport) + GIVESUP;
    ASSERT_EQ(x->awaittitle(hostwin, [&](const std::string &t) { return t == waiting; }, std::chrono::seconds(30)), waiting);

    const relay line(webport);
    writekeys(dir.path() / "user.keys", "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n"
                                        "@100 C-d \"1\" Enter \"2400\" Enter \"127.0.0.1:" +
                                            std::to_string(line.port()) + "\" Enter\n@100000 Esc Esc\n");
    program user(VX_USERPLAYER, dir.path() / "user",
                 {"--headless", "--clock=10", "--keys", (dir.path() / "user.keys").string()});
    const std::string connected = "hostplayer - Vextara - connected to page from 127.0.0.1";
    EXPECT_EQ(x->awaittitle(hostwin, [&](const std::string &t) { return t == connected; }, std::chrono::seconds(60)),
              connected)
        << user.output();
}

// The window's name is one that X clients of every kind read, in the C
// locale too: WM_NAME in a type of the X conventions (xdotool finds the
// window by it), _NET_WM_NAME the title exactly, the dash included.
TEST_F(window, XToolsFindTheWindowByItsNameInTheCLocale)
{
    const int port = freeport();
    const variables c = {{"SDL_AUDIODRIVER", "dummy"}, {"LANG", "C"}, {"LC_ALL", "C"}, {"LC_CTYPE", std::nullopt}};
    auto p = play(c, {"--clock=10", "--listen", "127.0.0.1:" + std::to_string(port)});
    ASSERT_FALSE(id.empty());
    const std::string xdotool = "LANG=C LC_ALL=C xdotool ";
    const auto named = [&](const std::string &title) {
        const std::string type = x->nametype(id);
        EXPECT_TRUE(type == "STRING" || type == "COMPOUND_TEXT" || type == "UTF8_STRING")
            << "WM_NAME is of type \"" << type << "\"";
        EXPECT_EQ(x->run(xdotool + "search --name '^" + title + "$'"), id + "\n") << title;
        EXPECT_EQ(x->run(xdotool + "getwindowname " + id), title + "\n");
    };
    named("hostplayer - Vextara");
    x->type(id, "ctrl+d");
    x->type(id, "1 Return 2400 Return");
    const std::string waiting = "hostplayer - Vextara - waiting for a call on port " + std::to_string(port) + GIVESUP;
    ASSERT_EQ(x->awaittitle(id, [&](const std::string &t) { return t == waiting; }, std::chrono::seconds(30)), waiting);
    EXPECT_EQ(x->run(xdotool + "search --name 'waiting for a call on port " + std::to_string(port) + "'"), id + "\n");
    EXPECT_EQ(x->run(xdotool + "getwindowname " + id), waiting + "\n");
    x->type(id, "Escape");   // the call given up
    EXPECT_EQ(x->awaittitle(id, [](const std::string &t) { return t == "hostplayer - Vextara"; }, std::chrono::seconds(30)),
              "hostplayer - Vextara");
    x->type(id, "Escape Escape");
    EXPECT_EQ(p->wait(std::chrono::seconds(20)), 0) << p->output();
}

// Keys typed while the program sets up the modem wait for room in the BIOS
// buffer instead of being lost: from the speed's RETURN on, the whole number
// and its RETURN typed at 50 ms a key, without waiting for the question,
// dial that number.
TEST_F(window, KeysTypedWhileTheModemIsSetUpAreKept)
{
    deafhost deaf;
    ASSERT_FALSE(deaf.number.empty()) << "no deaf host";
    auto p = play({{"SDL_AUDIODRIVER", "dummy"}}, {}, "userplayer");
    ASSERT_FALSE(id.empty());
    x->run("xdotool windowfocus " + id + " mousemove --window " + id + " 5 5 key --delay 40 ctrl+d 1 Return 2 4 0 0 Return "
           "type --delay 50 '" + deaf.number + "'");   // type takes the rest of the line as text
    x->type(id, "Return");
    const std::string dialling = "userplayer - Vextara - dialling " + deaf.number + GIVESUP;
    EXPECT_EQ(x->awaittitle(id, [&](const std::string &t) { return t == dialling; }, std::chrono::seconds(30)), dialling)
        << p->output();
    x->type(id, "Escape");
    EXPECT_EQ(x->awaittitle(id, [](const std::string &t) { return t == "userplayer - Vextara"; }, std::chrono::seconds(30)),
              "userplayer - Vextara");
    x->type(id, "Escape Escape");
    EXPECT_EQ(p->wait(std::chrono::seconds(20)), 0) << p->output();
}

// Under a window manager on a small screen the window, its title bar and
// borders included, lies inside the screen, still 4:3 and as large as fits.
class framedwindow : public window {
protected:
    framedwindow() { screen = "1366x768x24"; }
    void SetUp() override
    {
        if (!installed("openbox"))
            GTEST_SKIP() << "openbox is not installed (tools/install-deps.sh --test installs it)";
        window::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(x->startwm(std::chrono::seconds(30))) << "the window manager did not start within 30 s";
    }
};

// Whether the window and its frame lie inside a screen of that size; what
// does not, said.
testing::AssertionResult inside(const xserver::placing &w, int width, int height)
{
    const int left = w.x - int(w.left), top = w.y - int(w.top);
    const int right = w.x + w.width + int(w.right), bottom = w.y + w.height + int(w.bottom);
    if (left >= 0 && top >= 0 && right <= width && bottom <= height)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window " << w.width << " x " << w.height << " at " << w.x << ", " << w.y
                                       << " with a frame of " << w.left << ", " << w.right << ", " << w.top << ", "
                                       << w.bottom << " (left, right, top, bottom) reaches from " << left << ", " << top
                                       << " to " << right << ", " << bottom << " on a screen of " << width << " x "
                                       << height;
}

TEST_F(framedwindow, TheWindowAndItsFrameFitTheScreen)
{
    std::unique_ptr<program> p;
    // The window has its size and place once the title screen is up (a
    // window partly off the screen cannot be photographed: that too fails).
    const bool titled = open(p, "hostplayer", {{"SDL_AUDIODRIVER", "dummy"}}, {});
    ASSERT_FALSE(id.empty());
    const xserver::placing w = x->placed(id);
    ASSERT_TRUE(w.framed) << "the window manager framed no window";
    EXPECT_GT(w.top, 0) << "a title bar";
    EXPECT_TRUE(inside(w, 1366, 768));
    EXPECT_EQ(w.width * 3, w.height * 4) << w.width << " x " << w.height;
    EXPECT_GE(w.height + w.top + w.bottom, 768 - 3) << "as large as fits";   // whole steps of 4 x 3
    ASSERT_TRUE(titled);

    // The title bar tells how to have the screen full while the title
    // screen waits; Alt+Enter fills the screen and gives the window back.
    const std::string hint = std::string("hostplayer - Vextara - ") + pc::FULLSCREENHINT;
    EXPECT_EQ(x->title(id), hint);
    const auto awaitplaced = [&](auto ok) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        xserver::placing now = x->placed(id);
        while (!ok(now) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = x->placed(id);
        }
        return now;
    };
    x->type(id, "alt+Return");
    const xserver::placing full =
        awaitplaced([](const xserver::placing &now) { return now.width == 1366 && now.height == 768; });
    EXPECT_EQ(full.width, 1366);
    EXPECT_EQ(full.height, 768);
    EXPECT_EQ(x->title(id), "hostplayer - Vextara");
    x->type(id, "alt+Return");
    const xserver::placing back = awaitplaced([&](const xserver::placing &now) { return now.width == w.width; });
    EXPECT_EQ(back.width, w.width);
    EXPECT_EQ(back.height, w.height);
    EXPECT_TRUE(inside(back, 1366, 768));

    x->closewindow(id);
    EXPECT_EQ(p->wait(std::chrono::seconds(20)), 0) << p->output();
}

// A window of this test's own, named and scaled so, on the graphics screen
// with white to draw in.
struct graphicswindow {
    static pc::options named(const std::string &program, int scale)
    {
        pc::options o;
        o.program = program;
        o.scale = scale;
        return o;
    }
    graphicswindow(const xserver &x, const std::string &program, int scale)
        : env({{"DISPLAY", x.name}, {"SDL_AUDIODRIVER", "dummy"}}), w(named(program, scale))
    {
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        setcolor(15);
    }
    environment env;
    pc::window w;
};

// Every EGA row comes out alike at any window height: the screen of
// alternate white and black rows, shown 960 pixels high (2.74 pixels a
// row), gives each white row the same brightness in all (to within a
// tenth), heights that differ by at most one pixel, and edges shaded by the
// last, filtered step.
TEST_F(window, EveryEgaRowIsShownAlike)
{
    graphicswindow g(*x, "stripes", 2);   // 1280 x 960
    pc::window &w = g.w;
    ASSERT_TRUE(w.ok()) << SDL_GetError();
    for (int y = 0; y < pc::GRAFH; y += 2)
        line(0, y, pc::GRAFW - 1, y);
    w.present();
    id = x->findwindow("stripes", std::chrono::seconds(30));
    ASSERT_FALSE(id.empty()) << "the window was not mapped within 30 s";
    // The picture is there once its first row is lit.
    ASSERT_TRUE(await([&](const picture &p) {
        w.poll();
        w.present();
        return p.height == 960 && p.at(640, 1)[0] > 128;
    })) << "the picture did not come within 30 s";
    restorecrtmode();

    const double rowheight = 960.0 / pc::GRAFH;
    std::vector<double> brightness;
    std::vector<int> heights;
    int shaded = 0;
    for (int y = 0; y < shot.height; ++y) {
        const int v = shot.at(640, y)[0];
        shaded += v > 40 && v < 215;
    }
    for (int r = 0; r < pc::GRAFH; r += 2) {
        const int top = int(std::floor(r * rowheight - 0.5)), bottom = int(std::ceil((r + 1) * rowheight + 0.5));
        double sum = 0;
        int lit = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y) {
            const int v = shot.at(640, y)[0];
            sum += v / 255.0;
            lit += v > 127;
        }
        brightness.push_back(sum);
        heights.push_back(lit);
    }
    const auto [lo, hi] = std::minmax_element(brightness.begin(), brightness.end());
    const auto [shortest, tallest] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_LT(*hi - *lo, 0.1 * rowheight) << "rows from " << *lo << " to " << *hi << " pixels of white";
    EXPECT_LE(*tallest - *shortest, 1);
    EXPECT_GT(shaded, 100) << "the edges are smooth";
}

// A page drawn anew each frame, as the game draws it, shows only what this
// frame drew: what a frame before drew elsewhere is gone from the window,
// wherever on the screen it was (the window compares and copies only where
// the pages have been drawn on).  Each frame is a set of white boxes on the
// page the frame flips to; the window is looked at in the middle of every
// box of every frame.
struct box {
    int x, y, w, h;
};

TEST_F(window, EachFrameShowsOnlyWhatItDrew)
{
    const std::vector<std::vector<box>> frames = {
        {{0, 0, 40, 40}, {600, 310, 40, 40}},     // two corners
        {{300, 150, 60, 30}},                      // both gone, the middle lit
        {{0, 0, 40, 40}, {300, 150, 60, 30}},      // a corner back beside it
        {{0, 160, 640, 20}},                       // a band across, nothing else
        {},                                        // a black page
        {{410, 20, 10, 300}, {600, 310, 40, 40}},  // a narrow upright, a corner
    };
    graphicswindow g(*x, "frames", 1);   // 640 x 480
    pc::window &w = g.w;
    ASSERT_TRUE(w.ok()) << SDL_GetError();
    for (size_t f = 0; f < frames.size(); ++f) {
        const int page = int(f % 2);
        setactivepage(page);
        cleardevice();
        for (const box &b : frames[f])
            for (int y = b.y; y < b.y + b.h; ++y)
                line(b.x, y, b.x + b.w - 1, y);
        setvisualpage(page);
        w.present();
        if (f == 0) {
            id = x->findwindow("frames", std::chrono::seconds(30));
            ASSERT_FALSE(id.empty()) << "the window was not mapped within 30 s";
        }
        // Lit in the middle of this frame's boxes, black in the middle of
        // every other frame's that this frame does not cover.
        const auto lit = [&](const box &b) {
            for (const box &c : frames[f])
                if (b.x + b.w / 2 >= c.x && b.x + b.w / 2 < c.x + c.w && b.y + b.h / 2 >= c.y && b.y + b.h / 2 < c.y + c.h)
                    return true;
            return false;
        };
        std::string wrong;
        const bool shown = await([&](const picture &p) {
            w.poll();
            w.present();
            wrong.clear();
            for (const auto &other : frames)
                for (const box &b : other) {
                    const uint8_t *px = p.at(b.x + b.w / 2, (b.y + b.h / 2) * p.height / pc::GRAFH);
                    if ((px[0] > 128) != lit(b))
                        wrong += " (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ")";
                }
            return p.height == 480 && wrong.empty();
        });
        EXPECT_TRUE(shown) << "frame " << f << ": wrong in the middle of the boxes at" << wrong;
    }
    restorecrtmode();
}

struct nodisplaycase {
    const char *name;
    std::optional<std::string> display;
};

class nodisplay : public testing::TestWithParam<nodisplaycase> {};

TEST_P(nodisplay, tellsHowToRunHeadlessAndFailsWithStatus2)
{
    tempdir dir;
    environment env({{"DISPLAY", GetParam().display}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
    program p(VX_HOSTPLAYER, dir.path(), {});
    EXPECT_EQ(p.wait(std::chrono::seconds(20)), 2);
    EXPECT_EQ(p.output(), "hostplayer: no display: run with --headless (see --help)\n");
}

INSTANTIATE_TEST_SUITE_P(cases, nodisplay,
                         testing::Values(nodisplaycase{"unset", std::nullopt},
                                         nodisplaycase{"unreachable", ":4093"}),
                         [](const testing::TestParamInfo<nodisplaycase> &p) { return std::string(p.param.name); });

} // namespace
