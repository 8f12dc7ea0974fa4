// images.dat: the generated icons, and what a damaged file does.
#include "displaytest.h"

#include <gmock/gmock.h>

#include <string>

#include "world/builtin.h"
#include "platform/pc/screen.h"

namespace {

// Built with an explicit length, because the data contains zero bytes that would end a C string
// early.
const std::string builtin(reinterpret_cast<const char *>(builtin_images), builtin_images_size);

// Low byte first. The casts to uint8_t keep a byte above 0x7F from turning negative and spoiling
// the upper bits.
unsigned word(const std::string &s, size_t at) { return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8; }

void setword(std::string &s, size_t at, unsigned v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

// One icon in the file: an 8-byte header at offset at, then size bytes of image. xsize and ysize
// are width and height less one, so 24 stands for 25 pixels.
struct record { size_t at; unsigned xsize, ysize, size; };

// The records of a well-formed file, each checked to fit.
std::vector<record> records(const std::string &s)
{
    // Steps from header to header, each 8 + size bytes after the last, and stops at the first
    // record that does not fit.
    std::vector<record> r;
    size_t at = 0;
    while (at + 8 <= s.size()) {
        const record rec{at, word(s, at + 4), word(s, at + 6), imagesize(0, 0, word(s, at + 4), word(s, at + 6))};
        // 0xFFFF is how imagesize reports an image too large for the kit, not a length to step
        // over.
        if (rec.size == 0xFFFF || at + 8 + rec.size > s.size())
            break;
        r.push_back(rec);
        at += 8 + rec.size;
    }
    // An early stop leaves at short of the end, so a malformed file fails here as well as through
    // the number of records returned.
    EXPECT_EQ(at, s.size()) << "bytes that are no record";
    return r;
}

TEST(images, GeneratedFileHolds508RecordsInTheGamesOrder)
{
    const std::vector<record> r = records(builtin);
    // An assertion that ends the test, since the loops below index up to record 503: 8 teams x 16
    // directions x 3 scales make 384 ship icons, and 10 systems x 4 bodies x 3 scales make 120
    // more.
    ASSERT_EQ(r.size(), 508u);
    // Ships: three scales, larger for the closer views, square and odd-sided
    // so that each is centred on a pixel.
    for (int i = 0; i < 384; ++i) {
        // Even values mean odd widths: 25, 15 and 9 pixels.
        const unsigned sides[3] = {24, 14, 8};
        EXPECT_EQ(r[i].xsize, sides[i % 3]) << i;
        EXPECT_EQ(r[i].ysize, sides[i % 3]) << i;
    }
    // Bodies by the class the shipped galaxy gives each slot; Ristoal
    // (system 9, slot 2) is empty and gets the one-pixel icon.
    for (int s = 0; s < 10; ++s)
        for (int k = 0; k < 4; ++k) {
            // k is 0 for the star and 1 to 3 for planet slots 0 to 2. System 9 with k 3 starts at
            // 384 + 108 + 9 = 501, the empty slot.
            const record *b = &r[384 + 12 * s + 3 * k];
            const bool empty = s == 9 && k == 3;
            for (int scale = 0; scale < 3; ++scale) {
                EXPECT_EQ(b[scale].xsize == 0, empty) << s << " " << k;
                if (scale > 0 && !empty) {
                    EXPECT_LT(b[scale].xsize, b[scale - 1].xsize) << s << " " << k;
                }
            }
        }
}

using iconset = displaytest;

// The sizes are compared first, so memcmp never reads past the end of a shorter block.
bool same(const ICON &a, const ICON &b) { return a.size == b.size && std::memcmp(a.buf, b.buf, a.size) == 0; }

TEST_F(iconset, EveryRaceAndDirectionLooksDifferent)
{
    // Takes each pair of the 128 icons of a scale once: within a team e starts after d, and later
    // teams start at 0. The smallest scale is left out.
    for (int scale = 0; scale < 2; ++scale)
        for (int t = 0; t < 8; ++t)
            for (int d = 0; d < 16; ++d)
                for (int u = t; u < 8; ++u)
                    for (int e = u == t ? d + 1 : 0; e < 16; ++e)
                        EXPECT_FALSE(same(shipicon[t][scale][d], shipicon[u][scale][e]))
                            << "scale " << scale << ": " << t << "/" << d << " and " << u << "/" << e;
}

// An icon's pixels as drawn on a black page, row by row.
std::vector<uint8_t> iconpixels(const ICON &icon)
{
    // A clean page for each icon, so that no pixel of the one before is counted. The offsets are
    // half of the size less one, so an xoffset of 12 reads 25 columns, 88 to 112.
    cleardevice();
    puticon(100, 100, icon);
    const std::vector<uint8_t> page = drawnpixels();
    std::vector<uint8_t> px;
    for (int y = 100 - icon.yoffset; y <= 100 + icon.yoffset; ++y)
        for (int x = 100 - icon.xoffset; x <= 100 + icon.xoffset; ++x)
            px.push_back(page[size_t(y) * pc::GRAFW + x]);
    return px;
}

// Pixels that differ between a square icon turned by a quarter turn
// counter-clockwise and another.
int quarterturndiff(const std::vector<uint8_t> &from, const std::vector<uint8_t> &to, int side)
{
    // The pixel at column x, row y must turn up at column y, row side - 1 - x. With side 25 the
    // middle of the right edge (24, 12) lands at the middle of the top edge (12, 0).
    int n = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            n += from[size_t(y) * side + x] != to[size_t(side - 1 - x) * side + y];
    return n;
}

TEST_F(iconset, ShipsTurnCounterClockwiseWithTheirDirection)
{
    // Four of the sixteen directions make a quarter turn. d stops at 11 to keep d + 4 in the
    // table; the step from 12 back to 0 follows from the three turns before it.
    for (int t = 0; t < 8; ++t)
        for (int scale = 0; scale < 3; ++scale)
            for (int d = 0; d < 12; ++d) {
                const ICON &a = shipicon[t][scale][d], &b = shipicon[t][scale][d + 4];
                const int side = 2 * a.xoffset + 1;
                EXPECT_EQ(quarterturndiff(iconpixels(a), iconpixels(b), side), 0)
                    << "team " << t << " scale " << scale << " direction " << d;
            }
}

TEST_F(iconset, DirectionZeroPointsRight)
{
    // The arrowhead of the Deltans (team 3): its point is the rightmost
    // pixel, on the centre row.
    for (int scale = 0; scale < 3; ++scale) {
        cleardevice();
        puticon(100, 100, shipicon[3][scale][0]);
        const std::vector<uint8_t> page = drawnpixels();
        const box b = litbox(page);
        // The rightmost lit column must be lit on row 100, the row the icon is centred on.
        EXPECT_NE(page[100 * pc::GRAFW + b.right], 0) << scale;
        EXPECT_LT(b.right - 100, shipicon[3][scale][0].xoffset + 1);
        // The point may reach at most one pixel less to the right of the centre than the tail does
        // to the left.
        EXPECT_GT(b.right - 100, 100 - b.left - 2) << scale;
    }
}

TEST(images, MissingFileUsesTheBuiltInIconsAndSaysSoOnce)
{
    // With this style the child runs the program anew. A plain fork would inherit whatever earlier
    // tests in this process had already loaded and reported.
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh process: nothing said yet
    const auto once = [](const std::string &err) {
        const std::string text = "images.dat: not found, using the built-in icons\n";
        return err == text;
    };
    // The matcher compares the child's whole error output, so a second notice from the second
    // grafinit fails the test. The inner block ends before std::exit, which does not run the
    // destructors of locals, so the temporary folder is released first.
    EXPECT_EXIT(
        {
            bool builtinicons = false;
            {
                tempdir none;
                grafinit();
                grafinit();   // the user side's reload after the galaxy arrives
                builtinicons = shipicon[7][2][15].size == imagesize(0, 0, 8, 8);
            }
            std::exit(builtinicons ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(once));
}

TEST(images, ReloadReplacesTheIcons)
{
    tempdir dir;
    std::string changed = builtin;
    // The first record is a 25 x 25 ship icon, so its image ends at this offset, past the 8-byte
    // header.
    const size_t lastbyte = 8 + imagesize(0, 0, 24, 24) - 1;   // of the first ship icon
    // Flipping bits in the image alone leaves both size fields intact, so the changed file still
    // loads.
    changed[lastbyte] = char(changed[lastbyte] ^ 0x0F);
    writefile("images.dat", builtin);
    grafinit();
    // Copied out now, because the next grafinit replaces the icon.
    const uint8_t before = shipicon[0][0][0].buf[shipicon[0][0][0].size - 1];
    writefile("images.dat", changed);
    grafinit();
    EXPECT_EQ(shipicon[0][0][0].buf[shipicon[0][0][0].size - 1], uint8_t(before ^ 0x0F));
    EXPECT_EQ(cloak.size, imagesize(0, 0, 30, 30));
    writefile("images.dat", builtin);   // as the other tests expect them
    grafinit();
}

// One way to spoil a good file: make returns the spoiled copy, and message is a regular expression
// for the complete error output. what also names the test, so it must differ between entries.
struct damage {
    const char *what;
    std::string (*make)(const std::string &good);
    const char *message;
};

const damage damages[] = {
    {"empty", [](const std::string &) { return std::string(); },
     "^images.dat: record 1: the file ends inside the record header\n$"},
    {"short header", [](const std::string &g) { return g.substr(0, 5); },
     "^images.dat: record 1: the file ends inside the record header\n$"},
    {"ends inside an image",
     [](const std::string &g) {
         // r[2] is record 3, as messages count from 1. Its header and 10 bytes of its image are
         // kept.
         const std::vector<record> r = records(g);
         return g.substr(0, r[2].at + 8 + 10);
     },
     "^images.dat: record 3: an image of 9 x 9 pixels needs [0-9]+ bytes, the file has 10 left\n$"},
    {"size that does not fit",
     [](const std::string &g) {
         std::string s = g;
         // The last record has only its own image behind it, too few bytes for the 201 x 201
         // pixels that 200 stands for.
         const record last = records(g).back();
         setword(s, last.at + 4, 200);
         setword(s, last.at + 6, 200);
         return s;
     },
     "^images.dat: record 508: an image of 201 x 201 pixels needs [0-9]+ bytes, the file has [0-9]+ left\n$"},
    {"huge image",
     [](const std::string &g) {
         std::string s = g;
         setword(s, 4, 0xFFFF);
         setword(s, 6, 0xFFFF);
         return s;
     },
     "^images.dat: record 1: an image of 65536 x 65536 pixels is larger than the graphics kit allows\n$"},
    {"header that disagrees with its block",
     [](const std::string &g) {
         // The new image has exactly the length a 9 x 25 header calls for, so the file does not
         // run short; only the block's own contents disagree with the record.
         std::string s = g;
         const record r = records(g)[1];   // 15 x 15 on the system map
         setword(s, r.at + 4, 8);
         setword(s, r.at + 6, 24);
         return s.substr(0, r.at + 8) + std::string(imagesize(0, 0, 8, 24), '\0') +
                s.substr(r.at + 8 + r.size);
     },
     "^images.dat: record 2: the image block does not hold the 9 x 25 pixels of the record\n$"},
    {"trailing bytes", [](const std::string &g) { return g + "abc"; },
     "^images.dat: 3 bytes follow the last of the 508 records\n$"},
};

class damagedfile : public ::testing::TestWithParam<damage> {};

TEST_P(damagedfile, StopsWithTheRecordNamedAndStatus2)
{
    // Forked where it stands: the child that ends in grafinit leaves the
    // folder to this process to remove.
    GTEST_FLAG_SET(death_test_style, "fast");
    tempdir dir;
    // Written before the fork, so the child finds the file in the folder it inherits.
    writefile("images.dat", GetParam().make(builtin));
    EXPECT_EXIT(grafinit(), ::testing::ExitedWithCode(2), ::testing::ContainsRegex(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(images, damagedfile, ::testing::ValuesIn(damages), [](const auto &param) {
    // Test names may hold only letters, digits and underscores: "short header" becomes
    // short_header.
    std::string name = param.param.what;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
