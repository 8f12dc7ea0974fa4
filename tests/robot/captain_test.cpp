// The robot captain in the game's own frames: the machine booted headless
// on the fast clock, the robot loaded on its vectors, our ship and the other
// machine's copy of its ship on the ring, and a galaxy of the few bodies a
// case needs.  Each case plays frames as the program does and looks at what
// the robot typed and what became of the ship.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/screen.h"
#include "display/status.h"
#include "input/fkeys.h"
#include "input/keyboard.h"
#include "link/mail.h"
#include "link/twoships.h"
#include "loop/mainloop.h"
#include "platform/clock.h"
#include "platform/core_boot.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"
#include "platform/textscreen.h"
#include "robot/crew.h"
#include "robot/robot.h"
#include "simulation/damage.h"
#include "simulation/motion.h"
#include "simulation/torpedoes.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

constexpr int16_t FAR = 30000;
constexpr int SECOND = 18;

VESSEL &me() { return player[0].ship; }
VESSEL &other() { return player[1].ship; }

class Captain : public testing::Test {
protected:
    void SetUp() override
    {
        // A seed, so that where a destroyed ship is rebuilt is the same on
        // every run rather than the time of day's.
        boot({"--headless", "--clock=fast", "--seed", "1"});
        maketrigtables();
        resettwoships();
        universereadin();
        grafinit();
        // Every body far off in a corner; a case sets the few it needs.
        for (SYSTEM &s : systm) {
            s.star.mass.x = s.star.mass.y = FAR;
            for (PLANET &pl : s.planet) {
                pl.mass.x = pl.mass.y = FAR;
                pl.armies = 0;
                pl.armytype = 0;
            }
        }
        me().home = &starbody(0);
        other().x = other().y = FAR;
        other().vel = 0;
        // The game's tasks from now: the minute's step of the planets along
        // their circles (which would move the case's bodies) is a minute off.
        starttime = startsec = starttensec = startmin = startten = biostime();
    }
    void TearDown() override
    {
        unloadrobot();
        freeplanettorps();
    }

    static void load(int level)
    {
        const robotorders orders = {level, {4, 8, 6, 10}, "127.0.0.1:2323", 5};
        loadrobot(orders);
        robot.nextcall = 1;   // connected: it never calls
    }

    // A planet of our race with armies, at (x, y), and its star beside it.
    static PLANET &ourplanet(int16_t x, int16_t y)
    {
        PLANET &pl = systm[0].planet[0];
        pl.mass.cls = 1;
        pl.mass.x = x, pl.mass.y = y;
        pl.armytype = raceof(me());
        pl.armies = 8;
        starbody(0).cls = 3;
        starbody(0).x = x, starbody(0).y = int16_t(y + 2000);
        return pl;
    }

    // In orbit, 400 du off a planet of ours at (5000, 5000).
    static PLANET &orbitours()
    {
        PLANET &pl = ourplanet(5000, 5000);
        me().x = 5000 - 400, me().y = 5000;
        tendorbiter(thisplayer);
        return pl;
    }

    // Frames as the game plays them; each calls back after its frame.
    template <class F> static void play(int32_t ticksplayed, F &&each)
    {
        const int32_t end = pc::tickssincestart() + ticksplayed;
        while (pc::tickssincestart() < end) {
            frame();
            each();
        }
    }
    static void play(int32_t ticksplayed)
    {
        play(ticksplayed, [] {});
    }
    // Hurt in orbit of a planet of ours and given a few seconds to turn to
    // mending there; false unless it is in orbit throughout.
    static bool mendinginorbit()
    {
        orbitours();
        if (!me().inorbit)
            return false;
        me().hstat = 1000, me().fuel = 20000;
        play(3 * SECOND);
        return me().inorbit == 1;
    }
    // Ticks from now until `happened` first holds after a frame, -1 if it
    // does not within `ticksplayed`.
    template <class F> static int32_t ticksuntil(int32_t ticksplayed, F &&happened)
    {
        const int32_t start = pc::tickssincestart();
        int32_t when = -1;
        play(ticksplayed, [&] {
            if (when < 0 && happened())
                when = pc::tickssincestart() - start;
        });
        return when;
    }

    // The robot's torpedoes from frame to frame: those launched, and those
    // gone since the last frame within `reach` du of the other ship on both
    // axes (gone off beside it).
    struct torpwatch {
        int reach;
        int launched = 0, met = 0;
        std::vector<TORP> flying{};
        static bool same(const TORP &a, const TORP &b) { return a.ltime == b.ltime && a.head == b.head; }
        bool flies(const TORP &t) const
        {
            for (int i = 0; i < me().torpsout; ++i)
                if (same(player[0].torps[i], t))
                    return true;
            return false;
        }
        void look()
        {
            for (const TORP &t : flying)
                met += !flies(t) && std::abs(wrapdiff(t.x, other().x)) <= reach &&
                       std::abs(wrapdiff(t.y, other().y)) <= reach;
            for (int i = 0; i < me().torpsout; ++i) {
                bool old = false;
                for (const TORP &t : flying)
                    old = old || same(player[0].torps[i], t);
                launched += !old;
            }
            flying.assign(player[0].torps, player[0].torps + me().torpsout);
        }
    };

    static double distance(int16_t x, int16_t y)
    {
        const double dx = wrapdiff(x, me().x), dy = wrapdiff(y, me().y);
        return std::sqrt(dx * dx + dy * dy);
    }
};

// The ship destroyed: through its death sequence (the torpedoes going off,
// the rebuilt ship hidden while the memorial stands) the robot types
// nothing, and the new ship is flown by what it is now: not cloaked, and in
// a fight at level 2 a cloak found on that close comes off and it fires.
TEST_F(Captain, TheDeathSequenceGetsNoKeysAndTheRebuiltShipIsLookedAtAfresh)
{
    load(2);
    me().x = 0, me().y = 0;
    play(2 * SECOND);
    me().lastbearing = 90;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(launchtorp(thisplayer), 1);
    for (int i = 0; i < 4; ++i)
        player[0].torps[i].x = int16_t(-20000 + 100 * i);
    me().sstat = 0, me().hstat = 10;
    robot.nextthought = 0;   // a look is due as the ship dies
    const int32_t before = pc::tickssincestart();
    damagesequence(500, TORPEDOBLAST, 1);
    ASSERT_EQ(me().losses, 1);
    ASSERT_GT(pc::tickssincestart() - before, 2 * SECOND) << "the knell took its time";
    EXPECT_EQ(bioskeycount(), 0) << "a key typed during the death sequence";
    play(3 * SECOND, [] { EXPECT_EQ(me().cloaked, 0); });

    // The other ship comes within reach of the new one, which is cloaked.
    other().x = int16_t(me().x + 2500), other().y = me().y;
    me().cloaked = 1;
    const int16_t fuel = me().fuel;
    bool fired = false;
    play(6 * SECOND, [&] { fired = fired || me().torpsout > 0 || me().lastshot != 0; });
    EXPECT_EQ(me().cloaked, 0);
    EXPECT_TRUE(fired) << "fuel " << fuel << " -> " << me().fuel;
}

// A dialled number found busy or unanswered is dialled again by the modem
// for two minutes: the robot waits that out before it gives the call up
// with ESC.  A number that cannot be reached at all it gives up at once.
TEST_F(Captain, ABusyCallIsWaitedOutWhileTheModemDialsAgain)
{
    struct answer {
        const char *said;
        int32_t givenupafter;   // ticks until the ESC
    };
    for (const answer &a : {answer{"Busy.", 125 * SECOND}, answer{"No answer.", 125 * SECOND}, answer{"Error?!", 0}}) {
        load(2);
        restorecrtmode();
        clrscr();
        cprintf("Number to dial? 127.0.0.1:1\n\r%s\n\r", a.said);
        robot.dialling = 1;   // as when it typed the number
        robot.unanswered = -1;
        int32_t ticks = 0;
        while (bioskeycount() == 0 && ticks <= 200 * SECOND) {
            robottick();
            ++ticks;
        }
        ASSERT_EQ(bioskeycount(), 1) << a.said;
        EXPECT_EQ(bioskeyread(), KEYESC) << a.said;
        EXPECT_GE(ticks - 1, a.givenupafter) << a.said;
        EXPECT_LE(ticks - 1, a.givenupafter + SECOND) << a.said;
        unloadrobot();
    }
}

// The ship each level builds, answered at the prompts: level 3's is the
// one whose tank goes furthest in a fight, a phaser shot of no more than
// 2,400 fuel (the torpedoes give twice the harm for their fuel) and
// torpedoes small and fast enough to be hard to leave behind.
TEST_F(Captain, LevelThreeBuildsAShipThatSparesItsTank)
{
    // What it types at a prompt, as a number.
    auto answer = [](const char *prompt) {
        restorecrtmode();
        clrscr();
        cprintf("%s ", prompt);
        int n = 0;
        for (int ticks = 0; ticks < 3 * SECOND; ++ticks)
            robottick();
        while (bioskeycount() > 0) {
            const int c = bioskeyread() & 0xFF;
            if (c >= '0' && c <= '9')
                n = n * 10 + (c - '0');
        }
        return n;
    };
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        for (int level : {2, 3}) {
            loadrobot({level, {0, 0, 0, 0}, "127.0.0.1:2323", seed});
            const int torps = answer("Please enter the torp number for your ship (1-20):");
            const int phaser = answer("Please, enter the recharge time for your phasers (1-30):");
            ASSERT_GE(torps, 1);
            ASSERT_GE(phaser, 1);
            if (level == 3) {
                EXPECT_LE(170 * phaser, 2400) << "phaser " << phaser;
                EXPECT_GE(torps, 8);
            }
            unloadrobot();
        }
    }
}

// Mending at a low tank with the other ship in sight (level 3 would keep
// its cloak): the ship flies to the planet at a speed that moves it, on a
// course (north-east) on which speed 1 does not move at all.
TEST_F(Captain, CloakedMendingOnALowTankStillGetsThere)
{
    load(3);
    const PLANET &home = ourplanet(8000, 8000);
    me().x = 3000, me().y = 3000, me().head = 45;
    me().fuel = 6000, me().hstat = 1500;
    me().cloaked = 1;
    other().x = 1000, other().y = 1000;   // in sight, behind
    const double start = distance(home.mass.x, home.mass.y);
    int slowticks = 0;
    play(20 * SECOND, [&] {
        slowticks += me().vel == 1 && !me().inorbit;
        other().x = int16_t(me().x - 2500), other().y = int16_t(me().y - 2500);   // it follows
    });
    EXPECT_LT(distance(home.mass.x, home.mass.y), start - 400);
    EXPECT_LT(slowticks, 3 * SECOND) << "travelling at speed 1";
}

// In orbit of its planet to mend, the other ship near: the cloak is not
// flapped, and the ship stays in orbit.
TEST_F(Captain, InOrbitWithTheEnemyNearTheCloakDoesNotFlap)
{
    load(3);
    PLANET &home = orbitours();
    ASSERT_EQ(me().inorbit, 1);
    me().hstat = 1000, me().fuel = 20000;
    other().x = 5000 + 3000, other().y = 5000;
    int toggles = 0, exits = 0;
    int16_t cloaked = me().cloaked, inorbit = me().inorbit;
    std::vector<int32_t> when;
    play(30 * SECOND, [&] {
        if (me().cloaked != cloaked) {
            ++toggles;
            when.push_back(pc::tickssincestart());
        }
        exits += inorbit && !me().inorbit;
        cloaked = me().cloaked, inorbit = me().inorbit;
        me().hstat = std::min<int16_t>(me().hstat, 2000);   // still mending
    });
    EXPECT_LE(toggles, 2);
    int quick = 0;
    for (size_t i = 1; i < when.size(); ++i)
        quick += when[i] - when[i - 1] < 2 * SECOND;
    EXPECT_EQ(quick, 0) << "toggles within two seconds of the one before";
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(me().body, &home.mass);
}

// A torpedo's hit sounds between the shields' loss and the hull's: the
// robot, looking only when the game asks for a key, tells the hit as the
// frame left it, never the shields below nothing.
TEST_F(Captain, AHitIsReadWholeNotHalfCounted)
{
    load(2);
    me().x = 0, me().y = 0;
    other().x = 5000, other().y = 0;
    play(SECOND);
    other().torpsout = 1;   // on its way
    player[1].torps[0].x = 2500, player[1].torps[0].y = 0;
    me().sstat = 300;
    testing::internal::CaptureStderr();
    damagesequence(800, TORPEDOBLAST, 1);
    play(SECOND);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("robot: hit (shields 0, hull 3596)"), std::string::npos) << told;
    EXPECT_EQ(told.find("shields -"), std::string::npos) << told;
}

// Level 1 after a ship beyond stars that lie on the line between them (one
// star, or two either side of the line): it goes round them by one side
// and gets past them, and does not turn from one side to the other before.
TEST_F(Captain, StarsAheadArePassedByOneSide)
{
    struct layout {
        const char *name;
        int16_t stars[2][2];
        int count;
    };
    const layout layouts[] = {
        {"one star on the line", {{0, 4500}, {0, 0}}, 1},
        {"two stars either side of it", {{700, 4000}, {-900, 4300}}, 2},
    };
    for (const layout &c : layouts) {
        SCOPED_TRACE(c.name);
        SetUp();
        load(1);
        for (int i = 0; i < c.count; ++i) {
            starbody(1 + i).cls = 3;
            starbody(1 + i).x = c.stars[i][0], starbody(1 + i).y = c.stars[i][1];
        }
        me().x = 0, me().y = 0, me().head = 0;
        other().x = 0, other().y = 9000;
        std::vector<int16_t> courses;
        play(60 * SECOND, [&] {
            if (courses.empty() || angleoff(courses.back(), me().head) > 30)
                courses.push_back(me().head);
        });
        int swings = 0;   // a turn of more than 90 degrees back the other way
        for (size_t i = 2; i < courses.size(); ++i)
            swings += angleoff(courses[i], courses[i - 2]) < 30 && angleoff(courses[i], courses[i - 1]) > 90;
        EXPECT_LE(swings, 1);
        EXPECT_GT(me().y, 5000) << "past the stars";
        EXPECT_EQ(me().losses, 0);
        TearDown();
    }
}

// Levels 2 and 3 after a ship far off, a star near on the way: they fly to
// the star's side and jump from there; but not on a tank that the jump
// would leave with too little for the fight at its end.
TEST_F(Captain, AFarShipIsReachedByAJumpFromAStarNearby)
{
    struct kase {
        int level;
        int16_t fuel;
        int jumps;
    };
    for (const kase c : {kase{2, 32000, 1}, kase{3, 32000, 1}, kase{2, 18000, 0}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", fuel " << c.fuel);
        SetUp();
        load(c.level);
        starbody(1).cls = 3;
        starbody(1).x = 1500, starbody(1).y = -300;
        me().x = 0, me().y = 0;
        me().fuel = c.fuel;
        other().x = 22000, other().y = 0;
        int jumps = 0;
        int16_t x = me().x, y = me().y;
        play(90 * SECOND, [&] {
            jumps += std::abs(wrapdiff(me().x, x)) + std::abs(wrapdiff(me().y, y)) > 3000;
            x = me().x, y = me().y;
        });
        EXPECT_EQ(jumps, c.jumps);
        if (c.jumps) {
            EXPECT_LT(distance(other().x, other().y), 12000);
        }
        EXPECT_EQ(me().losses, 0);
        TearDown();
    }
}

// Level 1 against a ship that does nothing: its torpedoes meet it (go off
// within their fuse of it) often enough to destroy it in a few minutes;
// the hits themselves are the other machine's to count.
TEST_F(Captain, LevelOneHitsAShipThatDoesNothing)
{
    load(1);
    me().x = 0, me().y = 0;
    other().x = 3000, other().y = 1000;
    // Within the fuse of the other ship: it went off beside it.
    torpwatch torps{150};
    play(60 * SECOND, [&] { torps.look(); });
    EXPECT_GE(torps.met, 6);
}

// A ship that has sat still in sight a while and never fired: levels 2
// and 3 fight it on with their shields down (the tank fills twice as fast)
// and on a tank they would turn for home on against a ship that moves, or
// one that has fired before and may only be waiting.
TEST_F(Captain, AShipThatDoesNothingIsFoughtOnWithShieldsDown)
{
    struct kase {
        const char *name;
        int level;
        int16_t othervel;
        bool firedfirst;
        bool retreats, shieldsdown;
    };
    const kase cases[] = {
        {"level 2, the other ship still", 2, 0, false, false, true},
        {"level 3, the other ship still", 3, 0, false, false, true},
        {"level 2, the other ship moving", 2, 3, false, true, false},
        {"level 2, the other ship still, having fired", 2, 0, true, true, false},
    };
    for (const kase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load(c.level);
        ourplanet(-15000, 0);
        me().x = 0, me().y = 0;
        other().x = 3000, other().y = 0;
        if (c.firedfirst) {
            other().torpsout = 1;   // far off, on its way elsewhere
            player[1].torps[0].x = -20000, player[1].torps[0].y = 20000;
            play(SECOND);
            other().torpsout = 0;
        }
        play(22 * SECOND, [&] { other().vel = c.othervel; });
        me().fuel = 7000;
        testing::internal::CaptureStderr();
        play(6 * SECOND, [&] { other().vel = c.othervel; });
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.find("robot: retreat") != std::string::npos, c.retreats) << told;
        EXPECT_EQ(me().sstat < 1000, c.shieldsdown) << "shields " << me().sstat;
        TearDown();
    }
}

// The other ship in sight and moving: level 2 keeps its shields up within a
// torpedo's long run of it, and lowers them (its engines then run twice as
// fast for nothing) only far beyond it, or nearer while its engines are
// hot, which the shields' raising would heat further.
TEST_F(Captain, ShieldsComeDownForALongWayOnlyFarFromTheOtherShip)
{
    struct kase {
        const char *name;
        int16_t away;
        int32_t heat;
        bool down;
    };
    const kase cases[] = {
        {"far beyond a torpedo's run", 25000, 0, true},
        {"within a torpedo's long run", 12000, 0, false},
        {"as near, the engines hot", 12000, 12000, true},
    };
    for (const kase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load(2);
        me().x = 0, me().y = 0;
        me().etmp = c.heat;
        auto follow = [&] {
            other().x = int16_t(me().x + c.away), other().y = me().y;
            other().vel = 3;
        };
        follow();
        play(8 * SECOND, follow);
        EXPECT_EQ(me().sstat < 1000, c.down) << "shields " << me().sstat;
        TearDown();
    }
}

// Engines let cool after a hot stretch run at full again once well cooled,
// not only when cold: a long way is not flown at the cooling speed.
TEST_F(Captain, CooledEnginesRunAtFullAgainBeforeTheyAreCold)
{
    load(2);
    me().x = 0, me().y = 0;
    auto follow = [] {
        other().x = int16_t(me().x + 25000), other().y = me().y;
        other().vel = 3;
    };
    follow();
    me().etmp = 12000;
    play(3 * SECOND, follow);
    ASSERT_EQ(robot.cooling, 1);
    ASSERT_LE(me().vel, heatlimit(me()));
    me().etmp = 6500;
    int16_t fastest = 0;
    play(3 * SECOND, [&] {
        follow();
        fastest = std::max(fastest, me().vel);
    });
    EXPECT_EQ(fastest, hulllimit(me()));
}

// Closing on a ship that moves, with a tank that holds little more than
// the fight: the last of the way goes at a speed the tank nearly holds.
TEST_F(Captain, OnALowTankTheLastOfTheWayIsFlownSparingly)
{
    load(2);
    me().x = 0, me().y = 0;
    me().fuel = 15000;
    auto follow = [] {
        other().x = int16_t(me().x + 6000), other().y = me().y;
        other().vel = 3;
    };
    follow();
    play(2 * SECOND, follow);   // under way, the other ship seen
    int fastticks = 0;
    play(6 * SECOND, [&] {
        follow();
        fastticks += me().vel > fuellimit(me()) + 1;
    });
    EXPECT_LT(fastticks, SECOND);
}

// Level 2 on a low tank with the other ship close: it turns for home in
// time, its shields up against the threat on the way.
TEST_F(Captain, ARetreatOnALowTankGoesWithItsShieldsUp)
{
    load(2);
    const PLANET &home = ourplanet(-9000, 0);
    me().x = 0, me().y = 0;
    me().fuel = 6000, me().sstat = 1200;
    other().x = 2500, other().y = 0;
    const double start = distance(home.mass.x, home.mass.y);
    play(10 * SECOND, [] { other().x = int16_t(me().x + 2500), other().y = me().y; });
    EXPECT_GT(me().sstat, 2000);
    EXPECT_LT(distance(home.mass.x, home.mass.y), start - 300);
}

// A resident program reads the game's tables and types: around its tick
// and its look, everything of the game's is as it was (the ships, the
// galaxy, the link's counters and rings, the mail, the command line, the
// text screen), and only the BIOS keyboard buffer has changed.
TEST_F(Captain, ItsLookChangesNothingOfTheGameButTheKeyboardBuffer)
{
    struct span {
        const char *name;
        const void *at;
        size_t size;
    };
    const span spans[] = {
        {"player", player, sizeof player},
        {"systm", systm, sizeof systm},
        {"pmap", pmap, sizeof pmap},
        {"playercnt", &playercnt, sizeof playercnt},
        {"thisplayer", &thisplayer, sizeof thisplayer},
        {"crntplayer", &crntplayer, sizeof crntplayer},
        {"torplist", &torplist, sizeof torplist},
        {"connected", &connected, sizeof connected},
        {"ticks", &ticks, sizeof ticks},
        {"perspect", &perspect, sizeof perspect},
        {"pointmode", &pointmode, sizeof pointmode},
        {"editing", &editing, sizeof editing},
        {"command", command, sizeof command},
        {"fkeys", fkeys, sizeof fkeys},
        {"grafstats", grafstats, sizeof grafstats},
        {"grafmailline", grafmailline, sizeof grafmailline},
        {"out_sequence", &out_sequence, sizeof out_sequence},
        {"out_packs", out_packs, sizeof out_packs},
        {"mailtextowed", &mailtextowed, sizeof mailtextowed},
        {"textscreen", pc::textcells(), sizeof(pc::textcell) * pc::TEXTROWS * pc::TEXTCOLS},
    };
    auto snapshot = [&] {
        std::vector<std::vector<unsigned char>> all;
        for (const span &sp : spans) {
            const auto *b = static_cast<const unsigned char *>(sp.at);
            all.emplace_back(b, b + sp.size);
        }
        return all;
    };
    struct situation {
        const char *name;
        int level;
        int16_t otherx, hull, fuel;
    };
    const situation cases[] = {
        {"a fight at level 1", 1, 2000, 4096, 32000},
        {"a fight at level 3", 3, 1500, 4096, 32000},
        {"a beginner's fight", ROBOTBEGINNER, 2000, 4096, 32000},
        {"a retreat at level 2", 2, 3000, 1000, 6000},
        {"a hunt from afar at level 3", 3, 20000, 4096, 32000},
    };
    for (const situation &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ourplanet(-8000, 0);
        load(c.level);
        me().x = 0, me().y = 0;
        other().x = c.otherx, other().y = 300;
        me().hstat = c.hull, me().fuel = c.fuel;
        me().head = 90;   // off every course it wants
        int typed = 0;
        for (int look = 0; look < 12; ++look) {
            const auto before = snapshot();
            const int keys = bioskeycount();
            robot.nextthought = 0;
            robottick();
            robotlook();
            const auto after = snapshot();
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_TRUE(before[i] == after[i]) << spans[i].name << " changed at look " << look;
            typed += bioskeycount() - keys;
            frame();   // the game takes the keys
        }
        EXPECT_GT(typed, 0) << "it typed nothing";
        TearDown();
    }
}

// A torpedo's reckoning: how near a torpedo launched now on a bearing
// comes to a ship on its course within its life.
TEST_F(Captain, ATorpedoIsReckonedToMeetOrMissTheShipOnItsCourse)
{
    load(2);
    me().x = 0, me().y = 0;   // torpedoes at 16 du a tick
    struct shot {
        const char *name;
        int16_t x, y, head, vel, bearing;
        bool meets;
    };
    const shot shots[] = {
        {"a still ship straight on", 3000, 0, 0, 0, 0, true},
        {"a still ship 20 degrees off", 3000, 0, 0, 0, 20, false},
        {"a ship flying away, straight after it", 3000, 0, 0, 8, 0, true},
        {"a ship crossing fast, aimed where it is", 3000, 0, 90, 10, 0, false},
        {"a ship crossing fast, aimed ahead of it", 3000, 0, 90, 10, 0, true},   // bearing set below
        {"a still ship beyond the torpedo's run", 12000, 0, 0, 0, 0, false},
    };
    for (const shot &c : shots) {
        SCOPED_TRACE(c.name);
        other().x = c.x, other().y = c.y, other().head = c.head, other().vel = c.vel;
        int16_t b = c.bearing;
        if (std::string(c.name).find("ahead") != std::string::npos)
            b = leadbearing(other(), 1);
        EXPECT_EQ(torpmiss(other(), b) <= 100, c.meets) << torpmiss(other(), b) << " at bearing " << b;
    }
}

// A torpedo goes when it would meet the other ship, not by the clock: of
// those fired at a ship crossing the robot's bow most go off beside it (by
// its fuse, or set off by the robot within the blast's reach).  Level 1,
// which aims where the ship is, holds its fire at a ship crossing fast.
TEST_F(Captain, TorpedoesGoWhenTheyWouldMeetTheShip)
{
    struct kase {
        int level;
        int16_t x, y;   // where the other ship starts
        int reach;      // gone within this of it: met (level 1 sets off none itself)
        int fewest;
    };
    for (const kase &c : {kase{1, 2200, -800, 150, 0}, kase{2, 3500, -2000, 300, 3}, kase{3, 3500, -2000, 300, 3}}) {
        SCOPED_TRACE(c.level);
        SetUp();
        load(c.level);
        me().x = 0, me().y = 0;
        other().x = c.x, other().y = c.y, other().head = 90, other().vel = 6;
        torpwatch torps{c.reach};
        play(40 * SECOND, [&] { torps.look(); });
        EXPECT_GE(torps.launched, c.fewest);
        EXPECT_GE(torps.met * 3, torps.launched * 2) << torps.met << " of " << torps.launched << " met it";
        TearDown();
    }
}

// A ship coming out of its cloak close by is seen after the level's
// moment of surprise, not at the first look: nothing is fired at it before,
// and it is fired at soon after.
TEST_F(Captain, AShipComingIntoViewIsSeenAfterAMoment)
{
    struct kase {
        int level;
        int32_t soonest;
    };
    for (const kase &c : {kase{1, 16}, kase{2, 9}, kase{3, 5}}) {
        SCOPED_TRACE(c.level);
        SetUp();
        load(c.level);
        me().x = 0, me().y = 0, me().head = 0;
        other().x = 1000, other().y = 0, other().cloaked = 1;
        me().lastbearing = 0;
        play(3 * SECOND);
        EXPECT_EQ(me().torpsout, 0);
        other().cloaked = 0;
        const int16_t fuel = me().fuel;
        const int32_t fired = ticksuntil(6 * SECOND, [&] { return me().torpsout > 0 || me().fuel < fuel - 100; });
        EXPECT_GE(fired, c.soonest) << "fired before it could have seen the ship";
        EXPECT_GE(fired, 0) << "never fired";
        EXPECT_LT(fired, 4 * SECOND);
        TearDown();
    }
}

// Mail as a person types it: a greeting soon after the call is made, and
// now and then a line after a kill or a death, each M, a few plain
// characters and RETURN, short enough for the keyboard buffer to take it
// whole.
TEST_F(Captain, ItGreetsByMailAndNowAndThenAfterAKill)
{
    load(2);
    me().x = 0, me().y = 0;
    other().x = 20000, other().y = 0;
    std::vector<std::string> lines;
    std::string typing;
    bool open = false;
    auto watch = [&](int32_t ticksplayed) {
        for (int32_t i = 0; i < ticksplayed; ++i) {
            robottick();
            robotlook();
            int n = bioskeycount();
            std::vector<uint16_t> keys;
            while (n-- > 0)
                keys.push_back(bioskeyread());
            for (const uint16_t k : keys) {
                if (!open && k == keystrokeof('M'))
                    open = true, typing.clear();
                else if (open && k == KEYRETURN)
                    open = false, lines.push_back(typing);
                else if (open) {
                    const char ch = char(k & 0xFF);
                    EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == ' ' || ch == '.' || ch == '?') << std::hex << k;
                    EXPECT_EQ(k, keystrokeof(ch)) << "as the keyboard gives it";
                    typing += ch;
                }
            }
            EXPECT_FALSE(open) << "a line left open in the buffer";
        }
    };
    watch(8 * SECOND);
    ASSERT_EQ(lines.size(), 1u) << "the greeting";
    EXPECT_GE(lines[0].size(), 2u);
    EXPECT_LE(lines[0].size() + 2, 15u);
    for (int kill = 0; kill < 15; ++kill) {
        ++me().wins;
        watch(10 * SECOND);
    }
    EXPECT_GT(lines.size(), 2u) << "a word now and then";
    EXPECT_LT(lines.size(), 12u) << "not after every kill";
}

// The automatic level: a step toward an even score after each ship
// destroyed, larger the further the score is from even, from a little
// below level 1 up to level 3.
TEST_F(Captain, TheAutomaticLevelStepsTowardAnEvenScore)
{
    struct step {
        double skill;
        int wins, losses;
        double after;
    };
    const step steps[] = {
        {2.0, 0, 0, 2.0},  {2.0, 0, 1, 2.25}, {2.0, 1, 0, 1.75}, {2.0, 3, 1, 1.5},
        {2.0, 0, 6, 2.75}, {2.9, 0, 2, 3.0},  {1.1, 4, 0, 0.35}, {0.1, 4, 0, 0.0}, {1.5, 5, 5, 1.5},
    };
    for (const step &c : steps)
        EXPECT_DOUBLE_EQ(stepskill(c.skill, c.wins, c.losses), c.after)
            << c.skill << " at " << c.wins << "-" << c.losses;

    // In play: begun at 2, up after a loss, down after two kills.
    const robotorders orders = {ROBOTAUTO, {4, 8, 6, 10}, "127.0.0.1:2323", 5};
    loadrobot(orders);
    robot.nextcall = 1;
    me().x = 0, me().y = 0;
    EXPECT_DOUBLE_EQ(robot.skill, 2.0);
    ++me().losses;
    play(2 * SECOND);
    EXPECT_DOUBLE_EQ(robot.skill, 2.25);
    me().wins = 2;
    play(2 * SECOND);
    EXPECT_DOUBLE_EQ(robot.skill, 2.0);
}

// Level 3 in a fight it could leave: mending in orbit with the other ship
// in reach it fights back with torpedoes, where level 2 only mends; and on
// a low tank it presses a ship that its screen shows nearly spent (its
// shields down), where level 2 turns for home.
TEST_F(Captain, LevelThreeFightsBackWhileMendingAndPressesASpentShip)
{
    struct kase {
        const char *name;
        int level;
        bool inorbit;
        int16_t othershields;
        bool torpedoes, retreats;
    };
    const kase cases[] = {
        {"level 3 mending", 3, true, 4096, true, true},
        {"level 2 mending", 2, true, 4096, false, true},
        {"level 3 on a low tank, the other ship spent", 3, false, 600, true, false},
        {"level 2 on a low tank, the other ship spent", 2, false, 600, false, true},
        {"level 3 on a low tank, the other ship not", 3, false, 4096, true, true},
    };
    for (const kase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load(c.level);
        if (c.inorbit) {
            orbitours();
            ASSERT_EQ(me().inorbit, 1);
        } else {
            ourplanet(5000, 5000);
            me().x = 0, me().y = 0;
        }
        // The other ship in sight a while; then the hull or the tank drops.
        other().x = int16_t(me().x + 3000), other().y = me().y, other().sstat = c.othershields;
        auto follow = [] { other().x = int16_t(me().x + 3000), other().y = me().y; };
        play(SECOND, follow);
        if (c.inorbit)
            me().hstat = 1500, me().fuel = 20000;
        else
            me().fuel = 7000;
        testing::internal::CaptureStderr();
        torpwatch torps{0};
        torps.look();   // those already flying
        torps.launched = 0;
        play(6 * SECOND, [&] {
            torps.look();
            follow();
        });
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(torps.launched > 0, c.torpedoes);
        EXPECT_EQ(told.find("robot: retreat") != std::string::npos, c.retreats) << told;
        TearDown();
    }
}

} // namespace

// Level 3 lowers its shields to spare its tank only while the other ship
// is out of sight (cloaked): in sight beyond the reach of a threat they
// stay up, for raised again from nothing they would come too late for a
// torpedo already on its way.
TEST_F(Captain, LevelThreeLowersItsShieldsOnlyWithTheOtherShipOutOfSight)
{
    for (const int16_t cloaked : {0, 1}) {
        SCOPED_TRACE(cloaked ? "out of sight" : "in sight");
        SetUp();
        load(3);
        me().x = 0, me().y = 0;
        me().fuel = 20000;   // too low a tank to cloak for the approach
        other().x = 9000, other().y = 9000;
        other().cloaked = cloaked;
        play(SECOND);   // the moment before a ship in sight is seen
        int16_t lowest = me().sstat;
        play(8 * SECOND, [&] {
            lowest = std::min(lowest, me().sstat);
            other().x = int16_t(me().x + 9000), other().y = int16_t(me().y + 9000);
        });
        if (cloaked)
            EXPECT_LT(lowest, 1000);
        else
            EXPECT_GE(lowest, 3600);
        TearDown();
    }
}

// Mending in orbit, the other ship comes: a ship mended enough goes out to
// meet it rather than sit on the orbit's circle under its fire; one still
// hurt stays (as in the case of the cloak in orbit).
TEST_F(Captain, MendedEnoughItLeavesTheOrbitWhenTheOtherShipComes)
{
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        SetUp();
        load(level);
        ASSERT_TRUE(mendinginorbit());
        me().hstat = 3600, me().fuel = 16000;   // mended, not yet full
        other().x = 5000 + 1500, other().y = 5000;
        const int32_t left = ticksuntil(6 * SECOND, [] { return !me().inorbit; });
        EXPECT_GE(left, 0) << "still in orbit";
        EXPECT_LT(left, 3 * SECOND);
        TearDown();
    }
}

// Level 2 cloaks to hide its approach to a ship far off, and comes out of
// the cloak to fight it, pressing C seldom.
TEST_F(Captain, LevelTwoCloaksOnItsApproachAndUncloaksToFight)
{
    load(2);
    me().x = 0, me().y = 0;
    other().x = 10000, other().y = 0;
    bool hidden = false, shownclose = false;
    int toggles = 0;
    int16_t cloaked = me().cloaked;
    play(90 * SECOND, [&] {
        toggles += me().cloaked != cloaked;
        cloaked = me().cloaked;
        hidden = hidden || me().cloaked;
        shownclose = shownclose || (hidden && !me().cloaked && distance(other().x, other().y) < 4500);
    });
    EXPECT_TRUE(hidden) << "never cloaked";
    EXPECT_TRUE(shownclose) << "not out of the cloak close by";
    EXPECT_LE(toggles, 4);
}

// A planet to take nearby and the other ship in sight farther off the other
// way: with a tank for the fight it goes for the ship first, at a speed
// that spares the tank, and beams up no armies on the way.
TEST_F(Captain, AShipInSightIsGoneForBeforeAPlanet)
{
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        SetUp();
        load(level);
        ourplanet(-3000, 0);
        me().x = 0, me().y = 0;
        other().x = 0, other().y = 12000;
        const double start = distance(other().x, other().y);
        int fastticks = 0;
        play(40 * SECOND, [&] { fastticks += me().vel > fuellimit(me()) + 3; });
        EXPECT_LT(distance(other().x, other().y), start - 2500);
        EXPECT_EQ(me().armies, 0) << "went for the planet";
        EXPECT_LT(fastticks, 5 * SECOND) << "the tank spent on the way";
        TearDown();
    }
}

// Close to the other ship with too little fuel left for the phaser: it
// opens the range to where its torpedoes arm and fires them, rather than
// sit beside the ship with nothing to fire.
TEST_F(Captain, TooLowForThePhaserItBacksOutToTorpedoRange)
{
    load(1);
    me().x = 0, me().y = 0;
    me().fuel = 5200;
    other().x = 400, other().y = 200;
    torpwatch torps{150};
    play(25 * SECOND, [&] { torps.look(); });
    EXPECT_GE(torps.launched, 2);
}

// Sound but short of fuel to fight, the other ship in sight far off and a
// planet to fetch armies from the other way: it waits for its tank where it
// stands (which fills it fastest) rather than fly off on the fuel's speed,
// which fills nothing.
TEST_F(Captain, ShortOfFuelItWaitsForItsTankInsteadOfFlyingOff)
{
    load(1);
    ourplanet(-9000, 0);
    me().x = 0, me().y = 0;
    me().fuel = 5000;
    other().x = 0, other().y = 15000;
    play(30 * SECOND);
    EXPECT_LT(distance(0, 0), 600);
    EXPECT_GT(me().fuel, 6500);
}

// Sent home by its tank alone, sound and with nothing near, the planet
// far: it fills the tank standing still instead of flying there on the
// fuel's speed, which fills nothing.
TEST_F(Captain, ARetreatForFuelAloneFillsTheTankWhereItStands)
{
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        SetUp();
        load(level);
        ourplanet(-15000, 0);
        me().x = 0, me().y = 0;
        me().fuel = 7000;
        other().x = 0, other().y = 20000;
        play(20 * SECOND);
        EXPECT_LT(distance(0, 0), 600);
        EXPECT_GT(me().fuel, 7400);
        TearDown();
    }
}

// Out of a retreat for its tank, the shields down while the other ship
// was out of sight: when it shows again the shields' raising and the first
// shots do not send the ship home again before it has come to the other
// ship.
TEST_F(Captain, BackFromARetreatForFuelItComesToTheFight)
{
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        SetUp();
        load(level);
        ourplanet(-15000, 0);
        me().x = 0, me().y = 0;
        me().fuel = 7500, me().sstat = 0;
        other().x = 9000, other().y = 0;
        other().cloaked = 1;
        const int32_t end = pc::tickssincestart() + 240 * SECOND;
        while (me().vel == 0 && pc::tickssincestart() < end)
            frame();
        ASSERT_GT(me().vel, 0) << "never out of the retreat";
        other().x = int16_t(me().x + 9000), other().y = me().y;
        other().cloaked = 0;
        double nearest = distance(other().x, other().y);
        play(90 * SECOND, [&] {
            robot.shotat = 1;   // a ship that has fought
            nearest = std::min(nearest, distance(other().x, other().y));
        });
        EXPECT_LT(nearest, 3000) << "fuel " << me().fuel;
        TearDown();
    }
}

// Close by the other ship on a tank too low for the phaser, about the
// distance at which it backs out to torpedo range: it turns out and in
// again no more than once in a few seconds, not at every look.
TEST_F(Captain, BackingOutToTorpedoRangeItDoesNotTurnAtEveryLook)
{
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        SetUp();
        load(level);
        me().x = 0, me().y = 0;
        other().x = 1250, other().y = 0;
        int reversals = 0;
        int16_t head = me().head;
        play(12 * SECOND, [&] {
            me().fuel = 9800;   // above the retreat, below the phaser's spare
            reversals += angleoff(me().head, head) > 90;
            head = me().head;
        });
        EXPECT_LE(reversals, 5);
        TearDown();
    }
}

// Hurt and chased, home beyond the other ship, a star close by on the far
// side and a tank that holds a jump: it jumps away, and comes out far from
// the other ship.  Short of fuel for one it flies on without.
TEST_F(Captain, HurtAndChasedItJumpsAwayFromAStarNearby)
{
    struct chase {
        int level;
        int16_t fuel;
        bool jumps;
    };
    for (const chase &c : {chase{2, 24000, true}, chase{3, 24000, true}, chase{3, 11000, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", fuel " << c.fuel);
        SetUp();
        load(c.level);
        ourplanet(6000, 0);
        starbody(1).cls = 3;
        starbody(1).x = -1500, starbody(1).y = 0;
        me().x = 0, me().y = 0;
        me().hstat = 1200, me().fuel = c.fuel;
        other().x = 2500, other().y = 0;
        bool jumped = false;
        int16_t x = me().x, y = me().y;
        play(30 * SECOND, [&] {
            jumped = jumped || std::abs(wrapdiff(me().x, x)) > 2000 || std::abs(wrapdiff(me().y, y)) > 2000;
            x = me().x, y = me().y;
            if (!jumped)   // it follows at a distance
                other().x = int16_t(me().x + 2500), other().y = me().y;
        });
        EXPECT_EQ(jumped, c.jumps);
        if (c.jumps) {
            EXPECT_GT(distance(other().x, other().y), 6000);
        }
        TearDown();
    }
}

// Mending in orbit with the other ship close by and firing nothing at it
// (as a ship mending at the same planet): level 3 does not spend the tank
// on shots that the other ship mends as fast as they hit; it fills the tank
// and goes out to meet it.
TEST_F(Captain, MendingBesideTheOtherShipItFillsItsTankAndGoesOut)
{
    load(3);
    ASSERT_TRUE(mendinginorbit());
    me().hstat = 4096, me().fuel = 9500;   // mended, the tank low
    other().x = 5000 + 1500, other().y = 5000;
    const int32_t left = ticksuntil(60 * SECOND, [] { return !me().inorbit; });
    EXPECT_GE(left, 0) << "still in orbit, fuel " << me().fuel;
}
