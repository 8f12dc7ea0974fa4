// The sound card as the window opens it: where there is none, the program
// says so in its one line, and the sound library's own reports of the
// failed opening do not reach the terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/programs.h"
#include "support/tempdir.h"
#include "window/xserver.h"

namespace {

class sound : public xtest {};

TEST_F(sound, NoSoundIsOneLineOfTheProgramsOwn)
{
    // How many "no sound" lines: one, none, or at most one where it depends
    // on the machine.
    const struct { std::string setup; int nosound; } cases[] = {
        // ALSA with a configuration that names no device: the opening fails
        // on any machine, card or none; with ALSA's null device it succeeds.
        {"export SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=\"$PWD/nodevice.conf\"", 1},
        {"export SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=\"$PWD/null.conf\"", 0},
        // ALSA as the machine has it set up (with no card, the library
        // reports eight lines of its own), and SDL's own order of drivers.
        {"export SDL_AUDIODRIVER=alsa", -1},
        {"unset SDL_AUDIODRIVER", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup);
        tempdir dir;
        writefile(dir.path() / "nodevice.conf", "");
        writefile(dir.path() / "null.conf", "pcm.!default { type null }\n");
        writekeys(dir.path() / "keys", "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @100 Esc Esc");
        program p("/bin/sh", dir.path(),
                  {"-c", c.setup + "; export DISPLAY=" + x->name +
                             "; exec \"$0\" --scale 1 --clock=fast --keys keys 2>err.txt",
                   VX_HOSTPLAYER});
        ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output() << readfile(dir.path() / "err.txt");
        const std::string said = readfile(dir.path() / "err.txt");
        std::istringstream err(said);
        int nosound = 0;
        for (std::string line; std::getline(err, line);) {
            EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << line;
            nosound += line.starts_with("no sound: ");
        }
        if (c.nosound >= 0)
            EXPECT_EQ(nosound, c.nosound) << said;
        else
            EXPECT_LE(nosound, 1) << said;
    }
}

} // namespace
