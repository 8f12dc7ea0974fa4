// A replay watched in the window: the window's keys steer the replay, not
// the game.  Space pauses the machine and sets it going again, + and -
// double and halve the speed, Esc stops the replay at once.  The title
// tells a watcher which, and the machine time the replay has reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/programs.h"
#include "support/tempdir.h"
#include "window/xserver.h"

namespace {

constexpr int RUNTICKS = 3000;   // the recorded run: about 165 s of machine time

// The machine time the title says the replay has reached, or -1.
double replayseconds(const std::string &title)
{
    const auto at = title.rfind(" at "), unit = title.rfind(" s");
    if (at == std::string::npos || unit == std::string::npos || unit < at || title.find(" replay ") == std::string::npos)
        return -1;
    return std::atof(title.substr(at + 4, unit - at - 4).c_str());
}

class windowreplay : public xtest {
protected:
    void SetUp() override
    {
        xtest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The run, recorded headless in the fast clock: the ship designed,
        // flying at warp 5 with a torpedo out, until ESC twice.
        writekeys(dir.path() / "keys", "Enter \"1\" Enter \"5\" Enter \"1\" Enter \"10\" Enter n\n@20 \"!w 5\" Enter "
                                       "@60 KP* @" + std::to_string(RUNTICKS) + " Esc Esc\n");
        program run(VX_HOSTPLAYER, dir.path() / "run",
                    {"--headless", "--clock=fast", "--seed", "6", "--keys", (dir.path() / "keys").string(),
                     "--record", "run.vxr", "--dump-state", "state.json"});
        ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0) << run.output();
        ASSERT_EQ(run.dump()["loop"]["ticks"], RUNTICKS);
        setenv("DISPLAY", x->name.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        unsetenv("DISPLAY");
        unsetenv("SDL_AUDIODRIVER");
    }

    // The replay (p) in the window (id) at --clock=clock, once it is under way.
    void watch(const std::string &clock)
    {
        p = std::make_unique<program>(
            VX_HOSTPLAYER, dir.path() / "watch",
            std::vector<std::string>{"--scale", "1", "--clock=" + clock, "--replay",
                                     (dir.path() / "run" / "run.vxr").string(), "--dump-state", "state.json"});
        id = x->findwindow("hostplayer", std::chrono::seconds(30));
        EXPECT_FALSE(id.empty()) << "no hostplayer window was mapped within 30 s: " << p->output();
        if (!id.empty()) {
            EXPECT_GT(replayseconds(awaitseconds([](double s) { return s > 0; })), 0)
                << "the replay did not get under way within 30 s: " << p->output();
        }
    }

    // The title, once the machine time it tells satisfies ok (30 s at most).
    template <typename F>
    std::string awaitseconds(F ok)
    {
        return x->awaittitle(id, [&](const std::string &t) { return ok(replayseconds(t)); }, std::chrono::seconds(30));
    }
    std::string awaitstate(const std::string &state)
    {
        const std::string prefix = "hostplayer - Vextara - " + state + " at ";
        return x->awaittitle(id, [&](const std::string &t) { return t.starts_with(prefix); },
                             std::chrono::seconds(30));
    }
    picture shoot() { return photograph(*x, id); }

    // Machine seconds the replay goes on for while wall seconds pass.
    double progress(std::chrono::milliseconds wall)
    {
        const double from = replayseconds(x->title(id));
        std::this_thread::sleep_for(wall);   // the stretch measured
        return replayseconds(x->title(id)) - from;
    }

    int stopwithesc();

    tempdir dir;
    std::string id;
    std::unique_ptr<program> p;   // the replay watched
};

// Paused, the machine stands: the title's machine time and the window's
// picture stay as they were; Space again sets it going.
TEST_F(windowreplay, SpacePausesTheMachineAndSpaceAgainSetsItGoing)
{
    watch("2");
    ASSERT_FALSE(id.empty());
    x->type(id, "space");
    const std::string paused = awaitstate("replay paused");
    ASSERT_TRUE(paused.starts_with("hostplayer - Vextara - replay paused at ")) << paused << p->output();
    const picture before = shoot();
    ASSERT_GT(before.width, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // it stands: this is what is tested
    EXPECT_EQ(x->title(id), paused);
    const picture after = shoot();
    EXPECT_TRUE(after.rgb == before.rgb) << "the picture moved while paused";

    x->type(id, "space");
    const double at = replayseconds(paused);
    const std::string going = awaitseconds([&](double s) { return s > at; });
    EXPECT_GT(replayseconds(going), at) << going;
    EXPECT_TRUE(going.starts_with("hostplayer - Vextara - replay \u00d72 at ")) << going;
    // The ship flies on: the picture changes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    picture now = shoot();
    while (now.rgb == before.rgb && std::chrono::steady_clock::now() < until)
        now = shoot();
    EXPECT_FALSE(now.rgb == before.rgb) << "the picture did not move within 30 s of going on";
}

// From x2, - twice gives x1/2 and + four times x8.  The replay never runs
// ahead of its speed, and a busy machine can only hold it back, so what is
// compared is the machine time each speed covers in the same wall time.
TEST_F(windowreplay, PlusGoesFasterThanMinus)
{
    watch("2");
    ASSERT_FALSE(id.empty());
    x->type(id, "minus minus");
    std::string t = awaitstate("replay \u00d71/2");
    ASSERT_TRUE(t.starts_with("hostplayer - Vextara - replay \u00d71/2 at ")) << t;
    const double slow = progress(std::chrono::milliseconds(2000));
    x->type(id, "plus plus plus plus");
    t = awaitstate("replay \u00d78");
    ASSERT_TRUE(t.starts_with("hostplayer - Vextara - replay \u00d78 at ")) << t;
    const double fast = progress(std::chrono::milliseconds(2000));
    std::printf("in 2 s of wall time: %.1f s of machine time at x1/2, %.1f s at x8\n", slow, fast);
    EXPECT_GE(slow, 0);
    EXPECT_GT(fast, 2 * slow);
    EXPECT_GT(fast, 2.0);
}

// Esc stops the replay where it is and leaves with status 0 without
// holding the window for a key; the state dumped is the machine's at that
// moment, long before the run's end.  Returns the ticks the game's loop ran.
int windowreplay::stopwithesc()
{
    x->type(id, "Escape");
    const int status = p->wait(std::chrono::seconds(20));
    EXPECT_EQ(status, 0) << "Esc did not end the replay: " << p->output();
    if (status != 0)
        return -1;
    EXPECT_NE(p->output().find("hostplayer: replay stopped"), std::string::npos) << p->output();
    const int ticks = p->dump()["loop"]["ticks"];
    EXPECT_LT(ticks, RUNTICKS / 2);
    return ticks;
}

TEST_F(windowreplay, EscStopsARunningReplayAtOnce)
{
    watch("4");
    ASSERT_FALSE(id.empty());
    EXPECT_GT(stopwithesc(), 0);
}

// Paused, it stops where it stands: to the title's tenth of a second, the
// tick being handed in and the few before the game's loop began.
TEST_F(windowreplay, EscStopsAPausedReplayWhereItStands)
{
    watch("4");
    ASSERT_FALSE(id.empty());
    awaitseconds([](double s) { return s > 2; });
    x->type(id, "space");
    const double at = replayseconds(awaitstate("replay paused"));
    ASSERT_GT(at, 0);
    EXPECT_NEAR(stopwithesc() / (1193180.0 / 65536.0), at, 0.25);
}

} // namespace
