// The galaxy save survives the machine losing its power: each new file is on
// the disk before it is renamed over the old one, and the rename is on the
// disk (its folder flushed) before the save goes on.  A full or failing disk
// is named, and the old files are kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/pc/datafile.h"
#include "support/tempdir.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

const std::string shipped = readfile(VX_SOURCE_DIR "/data/universe.dat");

struct flush {
    bool folder;
    std::string dat, bak;      // the two files as they stood
    bool datnew, baknew;       // the files being written stood there
};

// A galaxy unlike the shipped one, saved over the shipped one with its copy.
class savesync : public testing::Test {
protected:
    void SetUp() override
    {
        writefile("universe.dat", shipped);
        universereadin();
        systm[0].planet[0].armies = 4321;
    }
    void TearDown() override { pc::setsyncer(nullptr); }
    tempdir dir;
};

TEST_F(savesync, EachFileIsOnTheDiskBeforeItReplacesTheOldAndTheRenameAfter)
{
    std::vector<flush> flushes;
    pc::setsyncer([&](int fd) {
        struct stat st;
        EXPECT_EQ(fstat(fd, &st), 0);
        flushes.push_back({S_ISDIR(st.st_mode), readfile("universe.dat"), readfile("universe.bak"),
                           fs::exists("universe.dat.new"), fs::exists("universe.bak.new")});
        return fsync(fd);
    });
    universebackup();
    const std::string saved = readfile("universe.dat");
    ASSERT_NE(saved, shipped);
    const std::vector<flush> expected = {
        {false, shipped, "", false, true},     // the backup written, not yet in place
        {true, shipped, shipped, false, false}, // the backup in place
        {false, shipped, shipped, true, false}, // the galaxy written, the old one still in place
        {true, saved, shipped, false, false},   // the galaxy in place
    };
    ASSERT_EQ(flushes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const flush &a = flushes[i], &b = expected[i];
        EXPECT_EQ(a.folder, b.folder) << i;
        EXPECT_EQ(a.dat == shipped, b.dat == shipped) << i;
        EXPECT_EQ(a.bak, b.bak) << i;
        EXPECT_EQ(a.datnew, b.datnew) << i;
        EXPECT_EQ(a.baknew, b.baknew) << i;
    }
}

TEST_F(savesync, AFullOrFailingDiskIsNamedAndTheOldFilesAreKept)
{
    writefile("universe.bak", "the backup before");
    for (const int error : {ENOSPC, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        pc::setsyncer([error](int fd) {
            struct stat st;
            fstat(fd, &st);
            if (S_ISDIR(st.st_mode))
                return fsync(fd);
            errno = error;
            return -1;
        });
        testing::internal::CaptureStderr();
        universebackup();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, std::string("universe.bak: cannot write the backup: ") + std::strerror(error) +
                            "\nuniverse.dat: cannot save the galaxy: " + std::strerror(error) + "\n");
        EXPECT_EQ(readfile("universe.dat"), shipped);
        EXPECT_EQ(readfile("universe.bak"), "the backup before");
        EXPECT_FALSE(fs::exists("universe.dat.new"));
        EXPECT_FALSE(fs::exists("universe.bak.new"));
    }
}

} // namespace
