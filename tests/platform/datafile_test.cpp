// The one reader of data files: the file's bytes, the built-in copy when
// nothing has the name, an error for anything else, and never a wait.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/datafile.h"
#include "support/tempdir.h"

namespace {

const std::string_view BUILTIN = "built in\n";

TEST(datafile, TheFileWholeOrTheBuiltInCopyWhenAbsent)
{
    tempdir dir;
    std::string big(200000, 'x');
    big[0] = '\0';   // bytes, not text: a zero goes through like any other
    big.back() = 'y';
    writefile("big.dat", big);
    writefile("empty.dat", "");

    const databytes whole = readdatafile("big.dat", &BUILTIN);
    EXPECT_EQ(whole.from, datafrom::file);
    EXPECT_EQ(whole.bytes, big);
    const databytes empty = readdatafile("empty.dat", &BUILTIN);
    EXPECT_EQ(empty.from, datafrom::file);
    EXPECT_EQ(empty.bytes, "");

    const databytes absent = readdatafile("absent.dat", &BUILTIN);
    EXPECT_EQ(absent.from, datafrom::builtin);
    EXPECT_EQ(absent.bytes, BUILTIN);
    // A dangling link names nothing either.
    std::filesystem::create_symlink("nowhere", "dangling.dat");
    EXPECT_EQ(readdatafile("dangling.dat", &BUILTIN).from, datafrom::builtin);

    // No built-in copy (a key script): absent is an error.
    const databytes noscript = readdatafile("absent.keys");
    EXPECT_EQ(noscript.from, datafrom::error);
    EXPECT_EQ(noscript.error, "No such file or directory");
}

TEST(datafile, AnythingButARegularFileIsAnErrorAtOnce)
{
    tempdir dir;
    ASSERT_EQ(mkfifo("fifo.dat", 0644), 0);   // no writer: a blocking open would wait for ever
    std::filesystem::create_directory("dir.dat");
    std::filesystem::create_symlink("/dev/zero", "device.dat");   // a read would never end
    std::filesystem::create_symlink("loop.dat", "loop.dat");
    const struct { const char *name, *error; } cases[] = {
        {"fifo.dat", "not a regular file"},
        {"dir.dat", "a directory, not a file"},
        {"device.dat", "not a regular file"},
        {"loop.dat", "Too many levels of symbolic links"},
    };
    for (const auto &c : cases) {
        const databytes got = readdatafile(c.name, &BUILTIN);
        EXPECT_EQ(got.from, datafrom::error) << c.name;
        EXPECT_EQ(got.error, c.error) << c.name;
        EXPECT_EQ(got.bytes, "") << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_fifo("fifo.dat"));
}

} // namespace
