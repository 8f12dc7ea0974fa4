/*
 * Checks how the galaxy in systm is written to universe.dat and read back, which layouts the
 * reader accepts, and how it ends the program on a file it cannot use. The last test checks the
 * data of the shipped galaxy itself. Tests name their files relative to the current folder, so
 * each puts a tempdir in place before touching them. The galaxy is global and outlives a test, so
 * a test reads it afresh, and clears it first where old contents could pass for a successful read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "support/reset.h"
#include "support/tempdir.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

// Read once, before any test runs; tests write this text into their own folder, so the source file
// is never changed by a save.
const std::string shipped = readfile(VX_SOURCE_DIR "/data/universe.dat");

// Only the '\n' is cut off; a '\r' stays at the end of each line, so the expected text has to
// include it.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(Universe, WritesTheFixedColumnsOfTheFile)
{
    tempdir dir;
    writefile("universe.dat", shipped);
    universereadin();
    BODY &sol = systm[1].star.mass;
    std::strcpy(sol.name, "Sol");
    sol.id = 4, sol.cls = 3, sol.radius = 0, sol.angle = 0, sol.inc = 0, sol.x = -1200, sol.y = 350, sol.head = 0;
    systm[1].star.xc = -1200, systm[1].star.yc = 350;
    std::strcpy(systm[5].star.mass.name, "Epsilon-Indi");
    systm[5].star.mass.x = -32768;
    universebackup();

    const auto out = lines(readfile("universe.dat"));
    ASSERT_EQ(out.size(), 40u);
    // The name is right-aligned in 12 columns and each number takes 8: blanks or a minus sign,
    // then six digits. The minus uses up a blank, so -1200 and 350 keep the columns in line.
    EXPECT_EQ(out[4], "         Sol  000004  000003  000000  000000  000000 -001200  000350  000000 -001200  000350\r");
    // Exactly 12 letters, so this name fills its column with no padding.
    EXPECT_EQ(out[20].substr(0, 12), "Epsilon-Indi");
    EXPECT_NE(out[20].find(" -032768 "), std::string::npos);
    EXPECT_EQ(readfile("universe.bak"), shipped) << "the backup is the file as it was before the save";
}

TEST(Universe, ReadsBackWhatItWrote)
{
    tempdir dir;
    writefile("universe.dat", shipped);
    universereadin();
    universebackup();
    const std::string first = readfile("universe.dat");
    SYSTEM before[NSYSTEMS];
    std::memcpy(before, systm, sizeof systm);
    // Without this the comparison could pass on values still in memory from before the save.
    cleargalaxy();
    universereadin();
    for (int s = 0; s < NSYSTEMS; ++s) {
        EXPECT_EQ(std::memcmp(&before[s].star, &systm[s].star, sizeof(STAR)), 0) << "star " << s;
        for (int k = 0; k < 3; ++k) {
            // This pointer is no part of the text record, so the reader has to set it; it is
            // compared with the live array, not with the copy.
            EXPECT_EQ(systm[s].planet[k].body, &systm[s].star.mass);
            EXPECT_EQ(std::memcmp(&before[s].planet[k].mass, &systm[s].planet[k].mass, sizeof(BODY)), 0);
            EXPECT_EQ(before[s].planet[k].armies, systm[s].planet[k].armies);
            EXPECT_EQ(before[s].planet[k].armytype, systm[s].planet[k].armytype);
        }
    }
    // Saving what was just read must give the same bytes again, and the backup must then hold the
    // previous save, which is also first.
    universebackup();
    EXPECT_EQ(readfile("universe.bak"), first);
    EXPECT_EQ(readfile("universe.dat"), first);
}

TEST(Universe, RecordsMayBeSplitOrJoinedAcrossLines)
{
    tempdir dir;
    std::string joined;
    // This puts all records on one line, while split below puts every field on its own line, with
    // empty lines where several blanks stood together.
    for (char c : shipped)
        joined += (c == '\r') ? ' ' : (c == '\n' ? '\t' : c);
    std::string split;
    for (char c : shipped)
        split += (c == ' ') ? '\n' : c;
    writefile("universe.dat", shipped);
    universereadin();
    SYSTEM expect[NSYSTEMS];
    std::memcpy(expect, systm, sizeof systm);
    for (const std::string &text : {joined, split}) {
        cleargalaxy();
        writefile("universe.dat", text);
        universereadin();
        // Whole systems can be compared byte for byte, pointers included, since both reads fill
        // the same array and the planets point into it.
        EXPECT_EQ(std::memcmp(expect, systm, sizeof systm), 0);
    }
}

// The message is a regular expression that EXPECT_EXIT looks for in the error output, hence the
// escaped brackets in the cases.
struct damaged { std::string text; const char *message; };

TEST(Universe, AnUnusableFileEndsTheProgramWithStatus2)
{
    // The shipped first record lets a case get past record 1 and fail at record 2.
    const std::string first = shipped.substr(0, shipped.find('\n') + 1);
    // Records count from 1, and the name in brackets is the one expected at that place, not the
    // one read: "Vulkan" is reported as Vulcan. A record is a name and ten numbers, so the Vulcan
    // case with seven ends too early. 40000 is over the 32767 that a signed 16-bit number can
    // hold.
    const damaged cases[] = {
        {shipped.substr(0, shipped.size() / 2), "universe.dat: record 2[01] \\([A-Za-z'-]+\\): the file ends"},
        {"ThisNameIsTooLong 0 4 0 0 0 0 0 0 0 0\n", "universe.dat: record 1 \\(Eridani\\): name longer than 14"},
        {"Eridani 0 4 zero 0 0 0 0 0 0 0\n", "universe.dat: record 1 \\(Eridani\\): a field that is not a whole number"},
        {"Eridani 0 4 40000 0 0 0 0 0 0 0\n", "universe.dat: record 1 \\(Eridani\\): a number outside"},
        {first + "Vulcan 1 1 2000 30 2 5 5", "universe.dat: record 2 \\(Vulcan\\): the file ends inside"},
        {first + "Vulkan 1 1 2000 30 2 5 5 0 12 0\n", "universe.dat: record 2 \\(Vulcan\\): not the name of this body"},
        {first + "Vulcan 7 1 2000 30 2 5 5 0 12 0\n", "universe.dat: record 2 \\(Vulcan\\): an id that is not this body's place"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        writefile("universe.dat", c.text);
        // EXPECT_EXIT runs the read in a child process, so the exit does not end the test, and the
        // parent can look at the file afterwards.
        EXPECT_EXIT(universereadin(), testing::ExitedWithCode(2), c.message);
        EXPECT_EQ(readfile("universe.dat"), c.text) << "an unusable file is never overwritten";
    }
}

// Below what is wrong, what the player can do about it: the host keeps its
// last save in universe.bak.
TEST(Universe, TheMessageOfAnUnusableFileSaysWhatToDo)
{
    const char *const advice = "\nuniverse\\.bak holds the last save: copy it over, or delete universe\\.dat for "
                               "the built-in galaxy\n";
    // A folder in the file's place exists but cannot be read, which must be an error and not count
    // as a missing file, for which the built-in galaxy is used.
    for (const bool directory : {false, true}) {
        tempdir dir;
        if (directory)
            std::filesystem::create_directory("universe.dat");
        else
            writefile("universe.dat", "Eridani 0 4 zero 0 0 0 0 0 0 0\n");
        // [^\n]* stops at the end of the first line, so the advice must be the very next line.
        EXPECT_EXIT(universereadin(), testing::ExitedWithCode(2),
                    std::string("universe.dat: ") + (directory ? "cannot read" : "record 1") + "[^\n]*" + advice);
    }
}

TEST(Universe, AMissingFileGivesTheBuiltInGalaxy)
{
    tempdir dir;
    cleargalaxy();
    universereadin();
    EXPECT_STREQ(systm[1].star.mass.name, "Sol");
    EXPECT_STREQ(systm[9].planet[1].mass.name, "Varlox");
}

// The galaxy that ships with the programs is laid out for play.
TEST(Universe, TheShippedGalaxyIsPlayable)
{
    tempdir dir;
    writefile("universe.dat", shipped);
    universereadin();
    // The tables have to be filled before sine and cosine are used below.
    maketrigtables();
    int empty = 0;
    for (int s = 0; s < NSYSTEMS; ++s) {
        const STAR &st = systm[s].star;
        EXPECT_STREQ(st.mass.name, names[4 * s].name);
        EXPECT_EQ(st.mass.id, 4 * s);
        EXPECT_GE(st.mass.cls, 3);
        EXPECT_LE(st.mass.cls, 5);
        // The shift by 9 divides by 512: a table value of 256 at radius 2000 gives an offset of
        // 1000. The cast wraps the sum to 16 bits like the stored coordinate, so 32700 + 100
        // becomes -32736.
        EXPECT_EQ(st.mass.x, int16_t(st.xc + ((sine[st.mass.angle] * st.mass.radius) >> 9))) << st.mass.name;
        EXPECT_EQ(st.mass.y, int16_t(st.yc + ((cosine[st.mass.angle] * st.mass.radius) >> 9))) << st.mass.name;
        // Starting from the earlier stars only, each pair is measured once and no star against
        // itself.
        for (int t = 0; t < s; ++t) {
            const BODY &o = systm[t].star.mass;
            const double d = std::hypot(wrapdiff(st.mass.x, o.x), wrapdiff(st.mass.y, o.y));
            EXPECT_GT(d, 12000) << st.mass.name << " stands apart from " << o.name;
        }
        for (int k = 0; k < 3; ++k) {
            const PLANET &pl = systm[s].planet[k];
            EXPECT_STREQ(pl.mass.name, names[4 * s + k + 1].name);
            EXPECT_EQ(pl.mass.id, 4 * s + k + 1);
            // Class 0 marks an empty place: it must still carry its name and id, checked above,
            // but its armies and orbit are not looked at.
            if (pl.mass.cls == 0) {
                ++empty;
                continue;
            }
            EXPECT_TRUE(pl.mass.cls == 1 || pl.mass.cls == 2);
            // Systems 1 to 8 have the army type of their own number; the first and the last, 0 and
            // 9, have type 0.
            EXPECT_EQ(pl.armytype, s >= 1 && s <= 8 ? s : 0) << pl.mass.name;
            EXPECT_GT(pl.armies, 0);
            // The orbit stays on the system map around its star, which itself moves.
            EXPECT_LT(pl.mass.radius + st.mass.radius, 9000) << pl.mass.name;
        }
    }
    EXPECT_GE(empty, 1);
}

} // namespace
