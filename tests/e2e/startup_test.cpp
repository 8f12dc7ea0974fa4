// The programs from start-up: the title and the design dialogue as typed,
// flight, and the host's ten-minute save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

// The key file and state.json are relative names, looked up in the folder the program runs in.
// That is why the flight test passes ../still.keys from a subfolder, and the desktop test, whose
// program changes folder, passes an absolute path. The fixed seed and fast clock make two runs
// comparable.
std::vector<std::string> headless(const std::string &keys)
{
    return {"--headless", "--clock=fast", "--seed", "5", "--keys", keys, "--dump-state", "state.json"};
}

TEST(startup, TheTitleAndTheDesignDialogueAsTheyAre)
{
    for (const auto &[exe, role] : {std::pair{VX_HOSTPLAYER, "HOST"}, std::pair{VX_USERPLAYER, "USER"}}) {
        // A folder for each program, so that the state.json read below cannot be the one the other
        // program left.
        tempdir dir;
        // Three answers to the race question that are refused, one of them a
        // long line of junk.
        writekeys(dir.path() / "keys", "Enter \"0\" Enter \"9\" Enter x Enter \"" + std::string(300, 'y') +
                                           "\" Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @100 Esc Esc");
        program p(exe, dir.path(), headless("keys"));
        // The exit has to come first: the output is complete and the state written only once the
        // program has ended.
        ASSERT_EQ(p.wait(std::chrono::seconds(30)), 0) << p.output();
        const std::string out = p.output();
        for (const std::string &text : std::vector<std::string>{
                 "                             V e x t a r a !",
                 "                           A Space Ship Combat Game",
                 "                               EGA Version - 1.0",
                 std::string("                            ") + role + " Player System",
                 "                          Press <RETURN> to Start",
                 "You must select a team to join.  There are a total of 8\nraces represented in this galaxy:\n\n"
                 " 1. Terran\n 2. Orion\n 3. Alphan\n 4. Deltan\n 5. Omegan\n 6. Thetan\n 7. Centaurian\n"
                 " 8. Saurian\n\n",
                 "capable of attaining.  It may vary from warp 1 to warp 10.\n",
                 "may have in flight at one time.  It may vary from 1 to 20\n",
                 "Please enter the torp number for your ship (1-20): 10\n",
                 "weapons.  It may vary between 1 ms and 30 ms.\n",
                 "Please, enter the recharge time for your phasers (1-30): 15\n",
                 "Do you want to use a joystick? ",
             })
            EXPECT_NE(out.find(text), std::string::npos) << role << ": " << text;
        // Stepping on by one character after each match finds the next prompt. Four refused
        // answers and the accepted 1 make five prompts; a junk line split into several answers
        // would raise the count.
        size_t asked = 0;
        for (size_t at = 0; (at = out.find("Please enter the number of your team choice (1-8): ", at)) != std::string::npos;
             ++at)
            ++asked;
        EXPECT_EQ(asked, 5u) << "asked again after 0, 9, x and the junk";
        const auto ship = p.dump()["ships"][0];
        EXPECT_EQ(ship["id"], 0);
        EXPECT_EQ(ship["maxwarp"], 10);
    }
}

// In a folder without the data files each program says once for each file
// that its built-in copy stands in (the user side too reads its galaxy at
// the start, until the host's comes).
TEST(startup, WithoutItsDataFilesAProgramSaysOnceForEachThatTheBuiltInCopyStandsIn)
{
    const std::vector<std::string> notices = {"universe.dat: not found, using the built-in galaxy\n",
                                              "images.dat: not found, using the built-in icons\n",
                                              "keydefs.dat: not found, using the built-in function keys\n"};
    for (const char *exe : {VX_HOSTPLAYER, VX_USERPLAYER}) {
        SCOPED_TRACE(exe);
        tempdir dir;
        writekeys(dir.path() / "keys", "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @10 Esc Esc");
        program p(exe, dir.path(), headless("keys"));
        ASSERT_EQ(p.wait(std::chrono::seconds(30)), 0) << p.output();
        const std::string out = p.output();
        std::size_t said = 0;
        for (std::size_t at = 0; (at = out.find("not found", at)) != std::string::npos; ++at)
            ++said;
        EXPECT_EQ(said, notices.size()) << out;
        for (const std::string &notice : notices)
            EXPECT_NE(out.find(notice), std::string::npos) << notice << out;
    }
}

// Fly left at two du a tick: each frame of the fast clock is one tick.
TEST(startup, TheShipFliesByTheMotionLaw)
{
    // Both runs have the same design, seed and leaving tick, so the still ship is the baseline and
    // any difference in x comes from the flight keys alone.
    tempdir dir;
    const std::string design = "Enter \"3\" Enter \"5\" Enter \"1\" Enter \"1\" Enter n ";
    writekeys(dir.path() / "still.keys", design + "@50 Esc Esc");
    // Heading 180 points towards smaller x, and each Up adds one to the speed, hence velocity 2
    // and an unchanged y below.
    writekeys(dir.path() / "fly.keys", design + "@10 \"!h 180\" Enter Up Up @50 Esc Esc");
    program still(VX_HOSTPLAYER, dir.path() / "still", headless("../still.keys"));
    ASSERT_EQ(still.wait(std::chrono::seconds(30)), 0) << still.output();
    program fly(VX_HOSTPLAYER, dir.path() / "fly", headless("../fly.keys"));
    ASSERT_EQ(fly.wait(std::chrono::seconds(30)), 0) << fly.output();
    const auto a = still.dump()["ships"][0], b = fly.dump()["ships"][0];
    EXPECT_EQ(b["head"], 180);
    EXPECT_EQ(b["vel"], 2);
    EXPECT_EQ(b["y"], a["y"]);
    // Forty frames at -2 du each, give or take the frame in which the keys were read.
    const int moved = int(a["x"]) - int(b["x"]);
    // From tick 10 to tick 50 is 40 frames, 80 du at most; 76 allows for two frames lost to
    // reading the keys.
    EXPECT_GE(moved, 76);
    EXPECT_LE(moved, 80);
    // Whole frames at 2 du give an even distance. An odd one would mean a frame flown at speed 1,
    // between the two Ups.
    EXPECT_EQ(moved % 2, 0);
}

TEST(startup, TheHostSavesTheGalaxyEveryTenMinutes)
{
    tempdir dir;
    const std::string shipped = readfile(std::filesystem::path(VX_SOURCE_DIR) / "data/universe.dat");
    // Put in place before the start, so the host plays from known bytes that the backup can be
    // compared with.
    writefile(dir.path() / "universe.dat", shipped);
    // At about 18.2 ticks a second ten minutes are some 10,924 ticks, so 11,100 lies just past the
    // save and short of the eleventh minute, near 12,016. A later exit would let the planets move
    // on from what was saved, and the comparison at the end would fail.
    writekeys(dir.path() / "keys", "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @11100 Esc Esc");
    program p(VX_HOSTPLAYER, dir.path(), headless("keys"));
    ASSERT_EQ(p.wait(std::chrono::seconds(120)), 0) << p.output();

    EXPECT_EQ(readfile(dir.path() / "universe.bak"), shipped);
    const std::string saved = readfile(dir.path() / "universe.dat");
    std::istringstream in(saved);
    int lines = 0;
    // getline drops the LF and leaves the CR as the last character, so a bare LF ending fails
    // here.
    for (std::string l; std::getline(in, l); ++lines)
        EXPECT_TRUE(!l.empty() && l.back() == '\r') << "CR LF line ends";
    // Ten systems of one star and three planets each: 10 x (1 + 3) = 40 records, one to a line.
    EXPECT_EQ(lines, 40);
    EXPECT_NE(saved, shipped) << "ten minute steps have moved the planets";

    // The saved galaxy is the one the host was playing when it saved: a
    // program started on it reads it back whole.
    const auto systems = p.dump()["systems"];
    tempdir again;
    writefile(again.path() / "universe.dat", saved);
    // Leaves at tick 10, long before a minute has passed, so the planets still stand where the
    // file put them.
    writekeys(again.path() / "keys", "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @10 Esc Esc");
    program q(VX_HOSTPLAYER, again.path(), headless("keys"));
    ASSERT_EQ(q.wait(std::chrono::seconds(30)), 0) << q.output();
    const auto reread = q.dump()["systems"];
    for (int s = 0; s < 10; ++s)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(reread[s]["planets"][k]["x"], systems[s]["planets"][k]["x"]);
            EXPECT_EQ(reread[s]["planets"][k]["angle"], systems[s]["planets"][k]["angle"]);
        }
}

// XDG_DATA_HOME set for the length of a test.
struct xdgdatahome {
    std::string saved;
    bool had;
    explicit xdgdatahome(const std::filesystem::path &to)
    {
        const char *old = std::getenv("XDG_DATA_HOME");
        had = old != nullptr;
        saved = old ? old : "";
        setenv("XDG_DATA_HOME", to.c_str(), 1);
    }
    ~xdgdatahome()
    {
        if (had)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
};

// Started from the desktop, the host runs in the XDG data folder's vextara,
// made on the first run and given the shipped files, which later runs keep
// as the game left them.  Two starts of the desktop's start script, in the
// temporary folder dir.
void startstwice(const std::filesystem::path &start, const std::filesystem::path &dir)
{
    const auto folder = dir / "data" / "vextara";
    const xdgdatahome xdg(dir / "data");
    std::filesystem::create_directories(dir);
    writekeys(dir / "keys", "Enter \"1\" Enter \"5\" Enter \"10\" Enter \"15\" Enter n @10 Esc Esc");
    std::vector<std::string> args{"hostplayer"};
    for (const std::string &a : headless((dir / "keys").string()))
        args.push_back(a);
    for (int run = 0; run < 2; ++run) {
        program p(start.string(), dir / "desktop", args);
        ASSERT_EQ(p.wait(std::chrono::seconds(30)), 0) << start << ": " << p.output();
        EXPECT_EQ(p.output().find("not found"), std::string::npos) << "every file is in the folder: " << p.output();
        EXPECT_TRUE(std::filesystem::exists(folder / "state.json")) << "the host ran in the folder";
        if (run == 0) {
            for (const char *file : {"universe.dat", "keydefs.dat"})
                EXPECT_EQ(readfile(folder / file), readfile(std::filesystem::path(VX_SOURCE_DIR) / "data" / file));
            EXPECT_TRUE(std::filesystem::exists(folder / "images.dat"));
            writefile(folder / "keydefs.dat", "545 4471 14624 1589 7181");   // the player's own macros
        }
    }
    EXPECT_EQ(readfile(folder / "keydefs.dat"), "545 4471 14624 1589 7181") << "a later start keeps the files";
}

TEST(startup, TheDesktopStartKeepsTheFilesInAFolderOfItsOwn)
{
    tempdir dir;
    startstwice(std::filesystem::path(VX_HOSTPLAYER).parent_path() / "vextara-start", dir.path());
}

// The lines of a desktop entry whose key is Exec, in order.
std::vector<std::string> execlines(const std::filesystem::path &entry)
{
    std::vector<std::string> lines;
    std::istringstream in(readfile(entry));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("Exec=", 0) == 0)
            lines.push_back(l.substr(5));
    return lines;
}

// Installed under any prefix (a staging DESTDIR too), the start finds the
// programs and the shipped data where the install put them, and the desktop
// entry names it by its full path, quoted as the entry's Exec asks when the
// path holds a blank.
TEST(startup, AnInstallRunsWhereItIsPut)
{
    struct installcase {
        std::string prefix;        // under the test's folder unless absolute
        std::string destdir;       // under the test's folder, or none
        std::string quote;         // around the start's path in Exec
    };
    const installcase cases[] = {
        {"games", "", ""},
        {"my games", "", "\""},
        {"/opt/vextara", "stage", ""},
    };
    for (const installcase &c : cases) {
        SCOPED_TRACE(c.prefix);
        tempdir dir;
        const std::filesystem::path prefix = c.prefix[0] == '/' ? c.prefix : (dir.path() / c.prefix).string();
        std::vector<std::string> args{"--install", std::filesystem::path(VX_HOSTPLAYER).parent_path().string(),
                                      "--prefix", prefix.string()};
        std::filesystem::path root = prefix;
        if (!c.destdir.empty()) {
            args.insert(args.begin(), {"DESTDIR=" + (dir.path() / c.destdir).string(), VX_CMAKE});
            root = dir.path() / c.destdir / prefix.relative_path();
        }
        program install(c.destdir.empty() ? VX_CMAKE : "/usr/bin/env", dir.path() / "install", args);
        ASSERT_EQ(install.wait(std::chrono::seconds(60)), 0) << install.output();

        const std::string start = (prefix / "bin" / "vextara-start").string();
        EXPECT_EQ(execlines(root / "share/applications/vextara.desktop"),
                  (std::vector<std::string>{c.quote + start + c.quote + " hostplayer",
                                            c.quote + start + c.quote + " userplayer"}));
        startstwice(root / "bin" / "vextara-start", dir.path() / "run");
        // Through a link to it, as from a folder on the PATH.
        std::filesystem::create_directories(dir.path() / "onpath");
        std::filesystem::create_symlink(root / "bin" / "vextara-start", dir.path() / "onpath" / "vextara-start");
        startstwice(dir.path() / "onpath" / "vextara-start", dir.path() / "linked");
    }
}

} // namespace
