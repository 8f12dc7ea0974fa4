// A replay watched in the window: it plays to the same end as the run, and
// the window's keys steer the replay (Space pauses, Esc stops it) instead of
// reaching the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/programs.h"
#include "support/tempdir.h"
#include "window/xserver.h"

namespace {

std::string readall(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class windowreplay : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool"})
            if (!installed(tool))
                GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh --test installs it)";
        x = std::make_unique<xserver>();
        ASSERT_FALSE(x->name.empty()) << "Xvfb did not start";
        // A run of 200 ticks (11 seconds), recorded headless.
        writekeys(dir.path() / "keys",
                  "Enter \"1\" Enter \"5\" Enter \"1\" Enter \"10\" Enter n\n@20 \"!w 5\" Enter @60 KP* @200 Esc Esc\n");
        program run(VX_HOSTPLAYER, dir.path() / "run",
                    {"--headless", "--clock=fast", "--seed", "6", "--keys", (dir.path() / "keys").string(),
                     "--record", "run.vxr", "--dump-state", "state.json"});
        ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0) << run.output();
        setenv("DISPLAY", x->name.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        unsetenv("DISPLAY");
        unsetenv("SDL_AUDIODRIVER");
    }

    std::unique_ptr<program> watch(const std::string &clock)
    {
        auto p = std::make_unique<program>(
            VX_HOSTPLAYER, dir.path() / ("watch-" + clock),
            std::vector<std::string>{"--scale", "1", "--clock=" + clock, "--replay",
                                     (dir.path() / "run" / "run.vxr").string(), "--dump-state", "state.json"});
        id = x->findwindow("^hostplayer", std::chrono::seconds(30));
        EXPECT_FALSE(id.empty()) << p->output();
        return p;
    }

    tempdir dir;
    std::unique_ptr<xserver> x;
    std::string id;
};

// Watched at twenty times the speed, the replay ends as the run did.
// Paused at once, a replay of eleven seconds at the real clock is still
// there to be stopped by Esc, which leaves with status 0 as ESC twice would.
TEST_F(windowreplay, playsToTheSameEndAsTheRunAndSpacePausesAndEscStops)
{
    {
        auto p = watch("20");
        ASSERT_EQ(p->wait(std::chrono::seconds(60)), 0) << p->output();
        EXPECT_EQ(readall(dir.path() / "watch-20" / "state.json"), readall(dir.path() / "run" / "state.json"));
    }
    auto p = watch("1");
    ASSERT_FALSE(id.empty());
    x->type(id, "space");
    // Longer than the whole replay: paused, it has not ended.
    EXPECT_EQ(p->wait(std::chrono::seconds(13)), -1) << p->output();
    x->type(id, "Escape");
    ASSERT_EQ(p->wait(std::chrono::seconds(60)), 0) << p->output();
    EXPECT_NE(p->output().find("replay stopped"), std::string::npos) << p->output();
}

} // namespace
