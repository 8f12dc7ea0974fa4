// The window face under a virtual X display: the game played at its window
// with keys typed through X, its picture taken from the X server, its
// speaker recorded by SDL's disk audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "support/programs.h"
#include "support/tempdir.h"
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

class window : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "import"})
            if (!installed(tool))
                GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh --test installs it)";
        x = std::make_unique<xserver>();
        ASSERT_FALSE(x->name.empty()) << "Xvfb did not start";
    }

    // hostplayer at its window, designed and flying in the tactical view.
    std::unique_ptr<program> play(const std::map<std::string, std::optional<std::string>> &vars,
                                  std::vector<std::string> args = {})
    {
        auto all = vars;
        all["DISPLAY"] = x->name;
        environment env(all);
        args.insert(args.end(), {"--scale", "1", "--dump-state", "state.json"});
        auto p = std::make_unique<program>(VX_HOSTPLAYER, dir.path(), args);
        id = x->findwindow("^hostplayer", std::chrono::seconds(30));
        EXPECT_FALSE(id.empty()) << p->output();
        if (id.empty())
            return p;
        x->type(id, DESIGN);
        // The game's screen is up when the status line is; then "," picks
        // the tactical view.
        if (!await([&](const picture &pic) { return tactical(pic).statuswhite > 100; }))
            return p;
        x->type(id, "comma");
        await([](const picture &pic) { return tactical(pic).shown(); });
        return p;
    }

    template <typename F>
    bool await(F ready)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            shot = photograph(*x, id, dir.path() / "window.png");
            if (shot.width > 0 && ready(shot))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    tempdir dir;
    std::unique_ptr<xserver> x;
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

// Samples of the longest stretch without silence.
std::vector<int16_t> firsttone(const std::vector<int16_t> &s)
{
    size_t from = 0;
    while (from < s.size() && s[from] == 0)
        ++from;
    size_t to = from;
    while (to < s.size() && s[to] != 0)
        ++to;
    return {s.begin() + std::ptrdiff_t(from), s.begin() + std::ptrdiff_t(to)};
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x->type(id, "Escape Escape");
    ASSERT_EQ(p->wait(std::chrono::seconds(20)), 0) << p->output();

    const std::string raw = readfile(audio);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);   // 16-bit mono at 44100 Hz
    const std::vector<int16_t> tone = firsttone(samples);
    int crossings = 0;
    for (size_t i = 1; i < tone.size(); ++i)
        crossings += (tone[i - 1] < 0) != (tone[i] < 0);
    const double ms = double(tone.size()) * 1000.0 / 44100.0;
    const double hz = (crossings + 1) / 2.0 / (ms / 1000.0);
    EXPECT_NEAR(ms, 30.0, 1000.0 / 44100);
    EXPECT_NEAR(hz, 3000.0, 15.0);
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
