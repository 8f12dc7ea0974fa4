// The graphics kit copies a string it has drawn before instead of stroking it
// again: every string the game draws, at every size and anywhere on (and
// off) the page, must come out exactly as its strokes do, over whatever the
// page already shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "display/status.h"
#include "display/tactical.h"
#include "platform/graphics.h"
#include "platform/pc/screen.h"
#include "support/reset.h"
#include "support/tempdir.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

constexpr int W = pc::GRAFW, H = pc::GRAFH;

struct textsize {
    int size, multx, divx, multy, divy;
};

// The game's text, the star names' and the normal size, then each fixed size.
std::vector<textsize> everysize()
{
    std::vector<textsize> sizes = {{USER_CHAR_SIZE, 14, 10, 11, 10}, {USER_CHAR_SIZE, 9, 10, 9, 10},
                                   {USER_CHAR_SIZE, 1, 1, 1, 1}};
    for (int size = 1; size <= 10; ++size)
        sizes.push_back({size, 1, 1, 1, 1});
    return sizes;
}

const textsize GAMESIZE = {USER_CHAR_SIZE, 14, 10, 11, 10};

void use(const textsize &s)
{
    settextstyle(SMALL_FONT, HORIZ_DIR, s.size);
    setusercharsize(s.multx, s.divx, s.multy, s.divy);
}

struct textcopies : ::testing::Test {
    static void SetUpTestSuite()
    {
        tempdir none;   // the built-in galaxy and icons
        testing::internal::CaptureStderr();
        grafinit();
        resetgame();
        maketrigtables();
        universereadin();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        pc::copytext(true);
        setactivepage(0);
        setvisualpage(0);
        use(GAMESIZE);
    }

    // What was on the page before: stripes of every colour under the text.
    static void background(int x, int y)
    {
        static const std::vector<uint8_t> stripes = [] {
            const int w = 300, h = 24;
            std::vector<uint8_t> b(size_t(4 + h * ((w + 1) / 2)));
            b[0] = uint8_t(w - 1), b[1] = uint8_t((w - 1) >> 8), b[2] = uint8_t(h - 1);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; col += 2)
                    b[size_t(4 + row * ((w + 1) / 2) + col / 2)] =
                        uint8_t(((row + col) % 16) << 4 | (row + col + 1) % 16);
            return b;
        }();
        const auto near = [](int v) { return int(std::clamp(v - 10LL, -1000LL, 1000LL)); };
        putimage(near(x), near(y + 4), stripes.data(), COPY_PUT);
    }

    // The text drawn on page 0 as copied and on page 1 as stroked: the two
    // pages must be alike.
    static ::testing::AssertionResult alike(const std::string &text, int x, int y, int colour)
    {
        for (const int p : {0, 1}) {
            setactivepage(p);
            cleardevice();
            background(x, y);
            pc::copytext(p == 0);
            setcolor(colour);
            outtextxy(x, y, text.c_str());
        }
        pc::copytext(true);
        setvisualpage(0);
        const uint8_t *copied = pc::visiblepage();
        setvisualpage(1);
        const uint8_t *stroked = pc::visiblepage();
        setvisualpage(0);
        if (std::memcmp(copied, stroked, size_t(W) * H) == 0)
            return ::testing::AssertionSuccess();
        for (int i = 0; i < W * H; ++i)
            if (copied[i] != stroked[i])
                return ::testing::AssertionFailure()
                       << '"' << text << "\" at (" << x << ", " << y << ") in colour " << colour << ": pixel ("
                       << i % W << ", " << i / W << ") copied " << int(copied[i]) << ", stroked " << int(stroked[i]);
        return ::testing::AssertionFailure();
    }
};

// Every name in the galaxy, of stars and planets, and the races'.
std::vector<std::string> names()
{
    std::vector<std::string> all;
    for (const SYSTEM &s : systm) {
        all.push_back(s.star.mass.name);
        for (const PLANET &p : s.planet)
            if (p.mass.name[0])
                all.push_back(p.mass.name);
    }
    for (const char *race : racenames)
        all.push_back(race);
    return all;
}

// The status line and the information lines as the game writes them, for
// ships in several states and every star and planet of the galaxy.
std::vector<std::string> gamelines()
{
    std::vector<std::string> all;
    player[0].ship = VESSEL{};
    player[1].ship = VESSEL{};
    thisplayer = &player[0];
    player[0].ship.next = &player[1];
    player[1].ship.next = &player[0];
    struct state {
        int16_t sstat, vel, head, fuel, etmp, hstat, armies, wins, losses;
    };
    const state states[] = {{4096, 0, 0, 32000, 0, 4096, 0, 0, 0},      {2048, 13, 270, 16000, 8000, 1024, 3, 3, 2},
                            {1, 199, 359, 1, 15999, 1, 999, 17, 3},     {4096, 20, 45, 31999, 120, 4095, 12, 0, 7},
                            {3000, 7, 181, 25000, 4000, 2000, 100, 1, 1}, {0, 0, 90, 0, 16000, 0, -5, 99, 1}};
    for (const state &s : states) {
        VESSEL &v = player[0].ship;
        v.sstat = s.sstat, v.vel = s.vel, v.head = s.head, v.fuel = s.fuel, v.etmp = s.etmp, v.hstat = s.hstat;
        v.armies = s.armies, v.wins = s.wins, v.losses = s.losses;
        putstats();
        all.push_back(grafstats);
        VESSEL &other = player[1].ship;
        other = v;
        other.x = v.x + 150 * s.vel - 900, other.y = v.y + 77 * s.head + 3;
        for (const int32_t scale : {4000, 20000}) {
            setperspect(scale);
            grafinfoline[0] = '\0';
            displayshipinfo(other);
            all.push_back(grafinfoline);
        }
    }
    setperspect(4000);
    for (const SYSTEM &s : systm) {
        displaystarinfo(s.star);
        all.push_back(grafinfoline);
        for (const PLANET &p : s.planet)
            if (p.mass.name[0]) {
                displayplanetinfo(p);
                all.push_back(grafinfoline);
            }
    }
    return all;
}

// Each printable character alone and all of them in a row, the digits, and
// what a player types on the command line and in mail.
std::vector<std::string> characters()
{
    std::vector<std::string> all;
    std::string every;
    for (char c = 32; c <= 126; ++c) {
        all.push_back(std::string(1, c));
        every += c;
    }
    all.push_back(every);
    all.insert(all.end(), {"0123456789", "-1.5", "99.00", "!w 5", "!t 12 300", "Meet me at Vega, 200 du. north!",
                           "", "   ", "A\x01\xc4\x7f" "B"});
    return all;
}

std::vector<std::string> everystring()
{
    std::vector<std::string> all = names(), lines = gamelines(), chars = characters();
    all.insert(all.end(), lines.begin(), lines.end());
    all.insert(all.end(), chars.begin(), chars.end());
    return all;
}

// On the page, at its edges, across them and far off, twice in one place.
const struct {
    int x, y;
} places[] = {{100, 100}, {100, 100}, {0, 330}, {40, 330}, {1, 340}, {317, 175}, {-37, 5},  {-1, 0},
              {3, -7},    {600, 100}, {633, 345}, {639, 20}, {640, 100}, {-300, 100}, {1000, 50}, {100, 350},
              {INT_MAX - 5, 0}, {INT_MIN, INT_MIN}, {-1000000, 200}, {1000000, 200}};

TEST_F(textcopies, EveryStringAtEverySizeAndPlaceIsCopiedAsItIsStroked)
{
    const std::vector<std::string> strings = everystring();
    ASSERT_GT(names().size(), 20u) << "the galaxy was read";
    int colour = 1;
    for (const textsize &size : everysize()) {
        use(size);
        SCOPED_TRACE("size " + std::to_string(size.size) + ", " + std::to_string(size.multx) + "/" +
                     std::to_string(size.divx) + " by " + std::to_string(size.multy) + "/" + std::to_string(size.divy));
        for (const std::string &s : strings)
            for (const auto &at : places) {
                ASSERT_TRUE(alike(s, at.x, at.y, colour));
                colour = (colour + 1) % 16;   // black too: text that erases
            }
    }
}

// The pen's x is a sum of fractions, so where a glyph point comes near a
// half its pixel may depend on where the line starts: the game's lines and
// names at every start across the screen.
TEST_F(textcopies, TheGameTextAtEveryColumn)
{
    const struct {
        textsize size;
        std::vector<std::string> strings;
        int y;
    } cases[] = {{{USER_CHAR_SIZE, 14, 10, 11, 10}, gamelines(), 330}, {{USER_CHAR_SIZE, 9, 10, 9, 10}, names(), 150}};
    for (const auto &c : cases) {
        use(c.size);
        for (const std::string &s : c.strings)
            for (int x = -30; x <= W + 10; ++x)
                ASSERT_TRUE(alike(s, x, c.y, 15));
    }
}

// More strings than the kit keeps copies of, and the first ones again.
TEST_F(textcopies, ManyMoreStringsThanItKeeps)
{
    use(GAMESIZE);
    char text[40];
    for (const int start : {0, 0}) {
        for (int n = start; n < start + 6000; ++n) {
            std::snprintf(text, sizeof text, "S:%d   V:%d.5", n, n % 97);
            ASSERT_TRUE(alike(text, 40 + n % 50, 330, 1 + n % 15));
        }
    }
}

} // namespace
