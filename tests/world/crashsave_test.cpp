// The galaxy save survives the host being killed in the middle of it: a
// child saves again and again, two galaxies in turn, and is killed at many
// moments; each time universe.dat and universe.bak are whole, each the one
// galaxy or the other, and read back as forty records.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/tempdir.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

// The galaxies the child saves in turn: the shipped one, and the same with
// one planet's armies changed.
void galaxy(int which)
{
    universereadin();
    systm[0].planet[0].armies = int16_t(which ? 99 : 12);
}

// The file that universebackup writes for that galaxy.
std::string saved(int which)
{
    tempdir scratch;
    writefile("universe.dat", readfile(VX_SOURCE_DIR "/data/universe.dat"));
    galaxy(which);
    universebackup();
    return readfile("universe.dat");
}

TEST(CrashSave, AKilledSaveLeavesTheOldOrTheNewGalaxyAndAWholeBackup)
{
    const std::string first = saved(0), second = saved(1);
    ASSERT_NE(first, second);
    tempdir dir;
    writefile("universe.dat", first);
    writefile("universe.bak", first);

    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pause(0, 4000);   // microseconds
    int killedmidway = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int which = 1;; which ^= 1) {
                systm[0].planet[0].armies = int16_t(which ? 99 : 12);
                universebackup();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        kill(child, SIGKILL);
        int status;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string dat = readfile("universe.dat"), bak = readfile("universe.bak");
        EXPECT_TRUE(dat == first || dat == second) << dat.size() << " bytes";
        EXPECT_TRUE(bak == first || bak == second) << bak.size() << " bytes";
        if (std::filesystem::exists("universe.dat.new") || std::filesystem::exists("universe.bak.new"))
            ++killedmidway;
    }
    // Some kills came while a file was being written.
    std::printf("%d of 200 kills left a save half done\n", killedmidway);
    EXPECT_GT(killedmidway, 0);

    // And what is left reads as the galaxy it says.
    universereadin();
    const int armies = systm[0].planet[0].armies;
    EXPECT_TRUE(armies == 12 || armies == 99) << armies;
    EXPECT_EQ(readfile("universe.dat"), saved(armies == 99));
}

} // namespace
