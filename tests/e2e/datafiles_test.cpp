// Data files that are there but cannot be read: universe.dat and images.dat
// stop the program with status 2 and a message naming the file, leaving it
// as it was; keydefs.dat leaves the function keys empty and play goes on.
// A FIFO, a directory or a device under a data file's name is refused at
// once: nothing waits on it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

const std::string PLAY = "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @100 Esc Esc";

enum class thing { fifo, directory, device, symlinkloop, noreadpermission };

// Puts an unreadable thing of that kind under name; false when it cannot be
// made unreadable here (a file without read permission, to root).
bool make(thing what, const fs::path &name)
{
    switch (what) {
    case thing::fifo: return mkfifo(name.c_str(), 0644) == 0;
    case thing::directory: return fs::create_directory(name);
    case thing::device: fs::create_symlink("/dev/zero", name); return true;
    case thing::symlinkloop: fs::create_symlink(name.filename(), name); return true;
    case thing::noreadpermission:
        writefile(name, "the galaxy or the icons\n");
        fs::permissions(name, fs::perms::owner_write);
        return geteuid() != 0;
    }
    return false;
}

const char *nameof(thing what)
{
    switch (what) {
    case thing::fifo: return "a FIFO";
    case thing::directory: return "a directory";
    case thing::device: return "a device";
    case thing::symlinkloop: return "a link to itself";
    case thing::noreadpermission: return "a file without read permission";
    }
    return "";
}

// What the name holds, for "left as it was".
std::string lookat(const fs::path &name)
{
    const fs::file_status s = fs::symlink_status(name);
    std::string seen = std::to_string(int(s.type())) + " " + std::to_string(int(s.permissions()));
    if (s.type() == fs::file_type::regular) {
        fs::permissions(name, fs::perms::owner_read, fs::perm_options::add);
        seen += " " + readfile(name);
        fs::permissions(name, fs::perms::owner_read, fs::perm_options::remove);
    }
    return seen;
}

TEST(datafiles, AnUnreadableGalaxyOrIconFileEndsTheStartWithStatus2)
{
    for (const char *file : {"universe.dat", "images.dat"}) {
        for (const thing what : {thing::fifo, thing::directory, thing::device, thing::symlinkloop,
                                 thing::noreadpermission}) {
            SCOPED_TRACE(std::string(file) + " is " + nameof(what));
            tempdir dir;
            if (!make(what, dir.path() / file))
                continue;
            const std::string before = lookat(dir.path() / file);
            writekeys(dir.path() / "keys", PLAY);
            program p(VX_HOSTPLAYER, dir.path(), {"--headless", "--clock=fast", "--keys", "keys"});
            ASSERT_EQ(p.wait(std::chrono::seconds(30)), 2) << "it waited on the file, or played on";
            EXPECT_NE(p.output().find(std::string(file) + ": cannot read: "), std::string::npos) << p.output();
            EXPECT_EQ(lookat(dir.path() / file), before);
        }
    }
}

TEST(datafiles, AnUnreadableKeyFileLeavesTheFunctionKeysEmpty)
{
    for (const thing what : {thing::fifo, thing::directory, thing::device, thing::noreadpermission}) {
        SCOPED_TRACE(std::string("keydefs.dat is ") + nameof(what));
        tempdir dir;
        if (!make(what, dir.path() / "keydefs.dat"))
            continue;
        // F1 would be warp 1 with the built-in macros.
        writekeys(dir.path() / "keys", "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @20 F1 @100 Esc Esc");
        program p(VX_HOSTPLAYER, dir.path(), {"--headless", "--clock=fast", "--keys", "keys", "--dump-state",
                                              "state.json"});
        ASSERT_EQ(p.wait(std::chrono::seconds(30)), 0) << p.output();
        EXPECT_NE(p.output().find("keydefs.dat: cannot be read ("), std::string::npos) << p.output();
        EXPECT_NE(p.output().find("), the function keys are empty"), std::string::npos) << p.output();
        EXPECT_EQ(p.dump()["ships"][0]["vel"], 0);
    }
}

// Random bytes as keydefs.dat, control and escape bytes among them: the
// program says on standard error which file and what is wrong, in printable
// text only, and plays on.
TEST(datafiles, AGarbageKeyFileIsToldOfWithoutItsBytes)
{
    std::string garbage("\x1b[2J\x1b]0;owned\x07", 15);
    unsigned seed = 7;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245 + 12345;
        garbage += char(seed >> 16);
    }
    tempdir dir;
    writefile(dir.path() / "keydefs.dat", garbage);
    writekeys(dir.path() / "keys", PLAY);
    program p("/bin/sh", dir.path(),
              {"-c", std::string("exec \"$0\" --headless --clock=fast --keys keys 2>err.txt"), VX_HOSTPLAYER});
    ASSERT_EQ(p.wait(std::chrono::seconds(30)), 0) << p.output() << readfile(dir.path() / "err.txt");
    const std::string err = readfile(dir.path() / "err.txt");
    EXPECT_NE(err.find("keydefs.dat: word 1 is not a number; the macros stop there\n"), std::string::npos) << err;
    for (const char c : err)
        EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "byte " << int(static_cast<unsigned char>(c));
    EXPECT_EQ(readfile(dir.path() / "keydefs.dat"), garbage);
}

// A universe.dat that cannot be used: below what is wrong, what to do about
// it, for the host with its saves and for the user side without.
TEST(datafiles, AnUnusableGalaxyFileSaysWhatToDo)
{
    const struct { const char *exe, *advice; } cases[] = {
        {VX_HOSTPLAYER, "universe.bak holds the last save: copy it over, or delete universe.dat for the built-in galaxy"},
        {VX_USERPLAYER, "delete universe.dat for the built-in galaxy: the host's takes its place when you connect"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exe);
        tempdir dir;
        writefile(dir.path() / "universe.dat", "Eridani 0 4 zero 0 0 0 0 0 0 0\n");
        writekeys(dir.path() / "keys", PLAY);
        program p("/bin/sh", dir.path(),
                  {"-c", std::string("exec \"$0\" --headless --clock=fast --keys keys 2>err.txt"), c.exe});
        ASSERT_EQ(p.wait(std::chrono::seconds(30)), 2) << p.output();
        EXPECT_EQ(readfile(dir.path() / "err.txt"), std::string("universe.dat: record 1 (Eridani): a field that is not "
                                                               "a whole number\n") + c.advice + "\n");
        EXPECT_NE(p.output().find(std::string("a whole number\n") + c.advice + "\n"), std::string::npos)
            << "on the text screen too: " << p.output();
        EXPECT_EQ(readfile(dir.path() / "universe.dat"), "Eridani 0 4 zero 0 0 0 0 0 0 0\n");
    }
}

} // namespace
