// The machine: the command line, the exit path, the keyboard buffer and its
// waits, the timer tick's 1Ch hook and the game port.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core_boot.h"
#include "platform/clock.h"
#include "platform/gameport.h"
#include "platform/keyboard.h"
#include "platform/pc/clock.h"
#include "platform/pc/gameport.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/random.h"
#include "platform/textscreen.h"
#include "robot/robot.h"
#include "support/tempdir.h"

namespace {

using testing::ExitedWithCode;

// --- the command line -----------------------------------------------------

TEST(commandline, fillsTheSettings)
{
    // Options are mixed on purpose between "--name value" and "--name=value", because the parser
    // must take both spellings. --screenshot comes twice, and each use adds an entry instead of
    // replacing the last.
    boot({"--headless", "--clock=fast", "--seed", "42", "--screenshot", "18:a.png", "--screenshot=400:b.png",
          "--dump-state", "s.json", "--speaker-wav=t.wav", "--listen", "127.0.0.1:2424", "--com2", "/dev/ttyS1",
          "--scale", "3", "--fullscreen", "--no-router"});
    const pc::options &o = pc::settings();
    EXPECT_EQ(o.program, "testplayer");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.clock, pc::clockmode::fast);
    EXPECT_TRUE(o.seeded);
    EXPECT_EQ(o.seed, 42u);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].tick, 18);
    EXPECT_EQ(o.screenshots[0].file, "a.png");
    EXPECT_EQ(o.screenshots[1].tick, 400);
    EXPECT_EQ(o.screenshots[1].file, "b.png");
    EXPECT_EQ(o.dumpstate, "s.json");
    EXPECT_EQ(o.speakerwav, "t.wav");
    EXPECT_EQ(o.listen, "127.0.0.1:2424");
    // The index is the port number less one, so --com2 fills com[1] and com[0] stays empty.
    EXPECT_EQ(o.com[1], "/dev/ttyS1");
    EXPECT_EQ(o.com[0], "");
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    // --no-router clears a flag that is on by default, as the defaults test below shows.
    EXPECT_FALSE(o.router);
}

TEST(commandline, aListenAddressTheModemTakes)
{
    // A port alone, a host name and an IPv6 address in brackets all pass, and the setting keeps
    // the text as it was typed. Without brackets an IPv6 address is refused, see "::1:2323" in the
    // usage cases.
    for (const char *v : {"[::1]:2424", "2424", "localhost:2424", "[::]:1"}) {
        boot({"--headless", "--listen", v});
        EXPECT_EQ(pc::settings().listen, v);
    }
}

TEST(commandline, defaultsAndAScaledClock)
{
    boot({"--headless", "--clock", "2.5"});
    const pc::options &o = pc::settings();
    EXPECT_EQ(o.clock, pc::clockmode::scaled);
    EXPECT_DOUBLE_EQ(o.factor, 2.5);
    EXPECT_FALSE(o.seeded);
    EXPECT_EQ(o.listen, "2323");
    EXPECT_TRUE(o.router);
    EXPECT_TRUE(o.screenshots.empty());
}

// The message is spliced into a regular expression, so characters such as brackets, dots or stars
// in a new case would need escaping.
struct usagecase { std::vector<std::string> args; const char *message; };

class usageerror : public testing::TestWithParam<usagecase> {};

TEST_P(usageerror, endsWithStatusTwoAndOneLine)
{
    // boot ends the process here, so EXPECT_EXIT runs it in a child and compares the child's
    // stderr. The pattern starts at the program's name, and [^\n]* keeps the message on that same
    // line.
    EXPECT_EXIT(boot(GetParam().args), ExitedWithCode(2), std::string("^testplayer: [^\n]*") + GetParam().message);
}

// Each row becomes a test of its own. Several sit just outside a limit: port 0, port 70000 (above
// 65535), scale 0, clock factor 0, and a tick or a file name missing from TICK:FILE.
INSTANTIATE_TEST_SUITE_P(arguments, usageerror, testing::Values(
    usagecase{{"--bogus"}, "unknown option '--bogus'"},
    usagecase{{"extra"}, "unknown option 'extra'"},
    usagecase{{"--clock=slow"}, "--clock wants"},
    usagecase{{"--clock=0"}, "--clock wants"},
    usagecase{{"--clock=-2"}, "--clock wants"},
    usagecase{{"--clock"}, "--clock wants a value"},
    usagecase{{"--seed", "x"}, "--seed wants"},
    usagecase{{"--seed", "-1"}, "--seed wants"},
    usagecase{{"--screenshot", "abc"}, "--screenshot wants TICK:FILE"},
    usagecase{{"--screenshot", "12:"}, "--screenshot wants TICK:FILE"},
    usagecase{{"--screenshot", "-5:x.png"}, "--screenshot wants TICK:FILE"},
    usagecase{{"--listen", "0"}, "--listen wants"},
    usagecase{{"--listen", "host:70000"}, "--listen wants"},
    usagecase{{"--listen", ":2323"}, "--listen wants"},
    usagecase{{"--listen", "::1:2323"}, "--listen wants"},
    usagecase{{"--listen", "[::1"}, "--listen wants"},
    usagecase{{"--listen", "[::1]2323"}, "--listen wants"},
    usagecase{{"--listen", "[::1]:"}, "--listen wants"},
    usagecase{{"--listen", "host:23x"}, "--listen wants"},
    usagecase{{"--replay", "a.vxr", "--help"}, "--help does not go with --replay"},
    usagecase{{"--version", "--replay=a.vxr"}, "--version does not go with --replay"},
    usagecase{{"--scale", "0"}, "--scale wants"},
    usagecase{{"--com5", "/dev/x"}, "unknown option '--com5'"},
    usagecase{{"--com1", ""}, "--com1 wants a device"},
    usagecase{{"--keys"}, "--keys wants a value"},
    usagecase{{"--dump-state="}, "--dump-state wants a file name"},
    usagecase{{"--headless=yes"}, "--headless takes no value"}));

TEST(commandline, helpAndVersionEndTheProgramWell)
{
    // The empty pattern matches whatever is on stderr, so only the exit status is checked here.
    // The texts themselves are read through popen in the tests below.
    EXPECT_EXIT(boot({"--help"}), ExitedWithCode(0), "");
    EXPECT_EXIT(boot({"--version"}), ExitedWithCode(0), "");
}

// The help's last line sends a newcomer to the keys: to the README's part
// of that name.
TEST(commandline, theHelpEndsWithWhereTheKeysAre)
{
    FILE *p = popen((std::string(VX_HOSTPLAYER) + " --help").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string last;
    // Each piece read overwrites the one before, so the last line is what remains. fgets takes at
    // most 199 characters at a time, so of a longer line only the tail would be kept.
    for (char line[200]; fgets(line, sizeof line, p);)
        last = line;
    // pclose gives the child's wait status, which is 0 only if the program ended normally with
    // exit code 0.
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(last.find("README.md, under Keys"), std::string::npos) << last;
    EXPECT_NE(readfile(std::string(VX_SOURCE_DIR) + "/README.md").find("\n## Keys\n"), std::string::npos);
}

// The version that the project's build file gives.
std::string projectversion()
{
    const std::string cmake = readfile(std::string(VX_SOURCE_DIR) + "/CMakeLists.txt"), lead = "project(vextara VERSION ";
    const size_t at = cmake.find(lead);
    EXPECT_NE(at, std::string::npos) << "no \"" << lead << "\" in CMakeLists.txt";
    // An ASSERT cannot be used in a function that returns a value, so a failed search is reported
    // above and the empty string makes the caller's ASSERT_FALSE stop the test.
    if (at == std::string::npos)
        return "";
    const size_t from = at + lead.size();
    // Takes the run of digits and dots after the lead: from "1.2.3 LANGUAGES" it would cut
    // "1.2.3". If nothing followed the number, find_first_not_of would give npos and substr would
    // stop at the end of the text.
    return cmake.substr(from, cmake.find_first_not_of("0123456789.", from) - from);
}

TEST(commandline, theProgramsSayTheirVersion)
{
    const std::string version = projectversion();
    ASSERT_FALSE(version.empty());
    for (const auto &[exe, name] : {std::pair{VX_HOSTPLAYER, "hostplayer"}, std::pair{VX_USERPLAYER, "userplayer"}}) {
        FILE *p = popen((std::string(exe) + " --version").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[100] = {};
        ASSERT_NE(fgets(line, sizeof line, p), nullptr);
        EXPECT_EQ(pclose(p), 0);
        // fgets keeps the newline, so the comparison covers the whole line, its end included.
        EXPECT_EQ(line, std::string(name) + " " + version + "\n");
    }
}

TEST(commandline, aMalformedKeyScriptNamesFileAndLine)
{
    tempdir dir;
    writefile("k.txt", "a b\n\"ok\"\nEnter Bogus\n");
    EXPECT_EXIT(boot({"--headless", "--keys", "k.txt"}), ExitedWithCode(2), "^keys k.txt: line 3: unknown key 'Bogus'");
    EXPECT_EXIT(boot({"--headless", "--keys", "missing.txt"}), ExitedWithCode(2), "^keys missing.txt: cannot be read");
}

TEST(commandline, aKeyScriptFileIsTyped)
{
    tempdir dir;
    writefile("k.txt", "x @3 Esc\n");
    boot({"--headless", "--clock=fast", "--keys", "k.txt"});
    // A key code has the scan code in the high byte and the ASCII character in the low one: 2D and
    // 78 for x, 01 and 1B for Esc.
    EXPECT_EQ(bioskeyread(), 0x2D78);
    EXPECT_EQ(bioskeyread(), 0x011B);
    // x is due at once and Esc at tick 3, so the second read moves the fast clock exactly that
    // far.
    EXPECT_EQ(pc::tickssincestart(), 3);
}

// --- the exit path ---------------------------------------------------------

std::string dumped()
{
    // The line on stderr marks when the dumper ran, so that its place among the exit hooks can be
    // compared. The returned text is what goes into the dump file.
    std::fputs("dumped\n", stderr);
    return "the state\n";
}

TEST(pcexit, dumpsTheStateThenRunsTheHooksLastFirst)
{
    tempdir dir;
    auto run = [] {
        boot({"--headless", "--dump-state", "s.json"});
        setstatedumper(dumped);
        pc::onexit([] { std::fputs("first\n", stderr); });
        pc::onexit([] { std::fputs("second\n", stderr); });
        pcexit(7);
    };
    // The (.|\n)* parts allow other output in between but keep the order: dumper, then the hook
    // registered second, then the first.
    EXPECT_EXIT(run(), ExitedWithCode(7), "dumped\n(.|\n)*second\n(.|\n)*first\n");
    // The child process wrote the file, so it is still there for the parent to read.
    EXPECT_EQ(readfile("s.json"), "the state\n");
}

TEST(pcexit, withoutDumpStateNothingIsDumped)
{
    auto run = [] {
        boot({"--headless"});
        setstatedumper(dumped);
        std::fputs("leaving\n", stderr);
        pcexit(0);
    };
    // The pattern is anchored at both ends, so a "dumped" line from the dumper, which is set here
    // as well, would fail the test.
    EXPECT_EXIT(run(), ExitedWithCode(0), "^leaving\n$");
}

// --- the keyboard ----------------------------------------------------------

class fastmachine : public testing::Test {
protected:
    // Tests below expect exact tick counts, and those count from this switch-on.
    void SetUp() override { boot({"--headless", "--clock=fast"}); }
};

TEST_F(fastmachine, theBufferHoldsFifteenAndDropsTheSixteenth)
{
    for (uint16_t k = 1; k <= 15; ++k)
        EXPECT_TRUE(bioskeystore(k)) << k;
    // The BIOS ring has 16 slots and keeps one free to tell full from empty, so 15 keys fit. The
    // refused key must not overwrite one: the reads that follow still give 1 to 15 in order.
    EXPECT_FALSE(bioskeystore(16));
    EXPECT_TRUE(bioskeyready());
    for (uint16_t k = 1; k <= 15; ++k)
        EXPECT_EQ(bioskeyread(), k);
    EXPECT_FALSE(bioskeyready());
    EXPECT_TRUE(bioskeystore(17));   // room again
    EXPECT_EQ(bioskeyread(), 17);
}

// With the robot at the keyboard a person's ESC ESC ends the program.  An ESC
// that the full buffer refuses leaves no mark, so that the window can hand
// it in again once there is room: one ESC, refused and then taken, does not
// end the program, and the next one does.
TEST_F(fastmachine, aRefusedEscCountsOnlyOnceItIsTaken)
{
    constexpr uint16_t ESC = 0x011B;
    // All of this runs in the child, so the robot is not loaded in the test process. The statuses
    // tell the outcomes apart: 5 if the full buffer took the key, 6 if it was refused despite
    // room, 7 if the second ESC did not end the program, and 0 for the expected exit.
    EXPECT_EXIT(
        {
            loadrobot({2, {0, 0, 0, 0}, "127.0.0.1:2323", 1});
            for (uint16_t k = 1; k <= 15; ++k)
                bioskeystore(k);
            if (pc::storekey(ESC))
                std::_Exit(5);   // the buffer had no room for it
            bioskeyread();
            if (!pc::storekey(ESC))
                std::_Exit(6);   // room now: it enters
            std::fputs("one ESC in the buffer\n", stderr);
            pc::storekey(ESC);   // the second in a row: leaving, status 0
            std::_Exit(7);
        },
        ExitedWithCode(0), "one ESC in the buffer");
}

TEST_F(fastmachine, scriptedKeysWaitForRoomInsteadOfBeingLost)
{
    // Twenty letters, five more than the buffer holds, so the last ones can enter only as the
    // reads make room.
    typekeys("\"abcdefghijklmnopqrst\"");
    for (char c = 'a'; c <= 't'; ++c)
        EXPECT_EQ(bioskeyread() & 0xFF, c);
}

TEST_F(fastmachine, aBlockingReadJumpsToTheNextScriptedKey)
{
    typekeys("@100 a @250 b");
    EXPECT_FALSE(kbhit());
    EXPECT_EQ(bioskeyread(), 0x1E61);
    EXPECT_EQ(pc::tickssincestart(), 100);
    // The @ ticks count from switch-on and not from the key before, so b comes at tick 250, not
    // 350.
    EXPECT_EQ(bioskeyread(), 0x3062);
    EXPECT_EQ(pc::tickssincestart(), 250);
}

TEST_F(fastmachine, aPollingLoopLetsTimePassUntilTheKeyComes)
{
    typekeys("@40 Esc");
    // The empty body is enough because polling over and over counts as waiting and moves the fast
    // clock on. The loop ends in the very tick the key is due.
    while (!kbhit()) {
    }
    EXPECT_EQ(pc::tickssincestart(), 40);
    EXPECT_EQ(bioskeyread(), 0x011B);
}

TEST_F(fastmachine, getchGivesZeroThenTheScanCodeOfAnExtendedKey)
{
    typekeys("F1 a Up");
    EXPECT_EQ(getch(), 0);
    // After the 0 of an extended key kbhit must still report input, or a caller that polls before
    // its second getch would not fetch the scan code.
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 0x3B);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
}

TEST_F(fastmachine, anExhaustedScriptEndsABlockingReadWithStatusThree)
{
    typekeys("a");
    EXPECT_EQ(bioskeyread(), 0x1E61);
    // The exit happens in a child, so this process still stands at the exhausted script and the
    // same can be tried with getch.
    EXPECT_EXIT(bioskeyread(), ExitedWithCode(3), "^key script exhausted\n$");
    EXPECT_EXIT(getch(), ExitedWithCode(3), "key script exhausted");
}

TEST_F(fastmachine, anExhaustedScriptEndsAPollingLoop)
{
    // No script was given here at all, and that counts as exhausted too. The whole loop is the
    // statement that EXPECT_EXIT runs.
    EXPECT_EXIT(while (!kbhit()) {}, ExitedWithCode(3), "key script exhausted");
    EXPECT_EXIT(while (!bioskeyready()) {}, ExitedWithCode(3), "key script exhausted");
}

TEST_F(fastmachine, aSinglePollIsNotAWait)
{
    EXPECT_FALSE(kbhit());
    // The call in between breaks the run of polls, so neither kbhit nor bioskeyready is taken for
    // waiting and the clock stays at 0.
    rnd();
    EXPECT_FALSE(bioskeyready());
    EXPECT_EQ(pc::tickssincestart(), 0);
}

// --- the timer tick's 1Ch ------------------------------------------------

int outer = 0, inner = 0;
// The handlers that innerhook and outerhook pass the tick on to. Both call them unchecked, so each
// must be filled from getvect before its hook is installed.
interrupt_handler chained = nullptr, chainedtwice = nullptr;
void innerhook() { ++inner; chained(); }
void outerhook() { ++outer; chainedtwice(); }

TEST_F(fastmachine, theTickHookRunsOncePerTickAndChains)
{
    outer = inner = 0;
    chained = getvect(0x1C);
    setvect(0x1C, innerhook);
    chainedtwice = getvect(0x1C);
    // getvect must give back the handler just installed, as the chain from outerhook to innerhook
    // to the machine's own handler is built from it.
    EXPECT_EQ(chainedtwice, innerhook);
    setvect(0x1C, outerhook);

    const int32_t start = pc::tickssincestart();
    delay(1000);
    const int32_t ticks = pc::tickssincestart() - start;
    EXPECT_EQ(outer, ticks);
    // Only outerhook is installed directly, so inner keeps pace only if the chaining works.
    EXPECT_EQ(inner, ticks);
    const int32_t t = biostime();
    biostime();
    biostime();
    // This is the fourth read in a row, and the third and fourth advance one tick each, so the
    // hook has run twice more. EXPECT_EQ takes inner by reference and compares it after biostime
    // has been called.
    EXPECT_EQ(inner, ticks + tickselapsed(biostime(), t));
    // Puts the machine's handler back. With innerhook still installed, the next chained =
    // getvect(0x1C) would make it call itself without end.
    setvect(0x1C, chained);
}

TEST(tickhook, catchesUpEveryTickThatPassedBetweenCalls)
{
    boot({"--headless", "--clock=real"});
    inner = 0;
    chained = getvect(0x1C);
    setvect(0x1C, innerhook);
    const int32_t start = pc::tickssincestart();
    // A tick lasts 54.925 ms, so 300 ms hold 5.46 of them and at least five tick boundaries pass
    // wherever in a tick the sleep begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // no platform call meanwhile
    rnd();
    const int32_t ticks = pc::tickssincestart() - start;
    // About five ticks passed; the count may differ by one where a tick
    // ended between a call and the reading of the clock.
    EXPECT_GE(ticks, 5);
    EXPECT_NEAR(inner, ticks, 1);
    setvect(0x1C, chained);
}

// A long stretch without a platform call, on the fast clock: the time is
// there at once, and the hook gets every tick of it at the next call.
TEST_F(fastmachine, aHoldUpPassesAtOnceAndTheHookCatchesUp)
{
    inner = 0;
    chained = getvect(0x1C);
    setvect(0x1C, innerhook);
    const int32_t start = pc::tickssincestart();
    const double ms = pc::machinems();
    pc::holdup(32767);
    EXPECT_EQ(inner, 0) << "nothing runs while the program is held up";
    EXPECT_EQ(pc::tickssincestart() - start, 32767);
    // A tick is 65536 counts of the 1193180 Hz timer, so 32767 ticks come to about 1799.7 seconds,
    // or half an hour.
    EXPECT_NEAR(pc::machinems() - ms, 32767 * 65536 * 1000.0 / 1193180, 1e-6);
    // The number is not wanted: a platform call is what hands the waiting ticks to the hook.
    rnd();
    EXPECT_EQ(inner, 32767);
    setvect(0x1C, chained);
}

int stored = 0;
// Adds 1 when the buffer takes the key and 0 when it is full, so stored counts the keys that
// entered.
void keyhook() { stored += bioskeystore(0x4D00); }

TEST_F(fastmachine, keysStoredByTheTickHookAreRead)
{
    stored = 0;
    setvect(0x1C, keyhook);
    // There is no script, so the key can come only from the hook: the wait moves to the first
    // tick, the hook stores its key there and the read returns it.
    EXPECT_EQ(bioskeyread(), 0x4D00);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(pc::tickssincestart(), 1);
}

TEST_F(fastmachine, aHookThatStoresNothingEndsTheWaitAfterASecond)
{
    chained = getvect(0x1C);
    setvect(0x1C, innerhook);
    // innerhook counts and chains but stores no key, so an installed hook alone must not keep the
    // blocking read waiting for good.
    EXPECT_EXIT(bioskeyread(), ExitedWithCode(3), "key script exhausted");
    setvect(0x1C, chained);
}

// --- the game port ------------------------------------------------------------

struct portreading { int x = 0, y = 0; bool button1 = false, button2 = false; bool answered = false; };

portreading readstick()
{
    portreading r;
    // Writing to the port starts the axis timers, whatever the value. Bits 0 and 1 then read 1
    // until their axis runs out.
    outportb(0x201, 0);
    uint8_t v;
    // The loop goes on until both timers are out, but each count grows only while its own bit is
    // set. With 250 and 1000 reads, x stops at 250 while y goes on.
    while ((v = inportb(0x201)) & 3) {
        r.x += v & 1;
        r.y += (v >> 1) & 1;
        // Without a stick the bits never clear, and this limit is what ends the loop.
        if (r.x >= 32767 || r.y >= 32767)
            return r;
    }
    r.answered = true;
    // A pressed button reads as 0, hence the negation. Bit 4 is button 1 and bit 5 is button 2.
    r.button1 = !(v & 0x10);
    r.button2 = !(v & 0x20);
    return r;
}

TEST_F(fastmachine, theGamePortTimesEachAxisByItsPosition)
{
    pc::setsticksource([](pc::stickstate &s) {
        s = {0.25, 1.0, true, false};
        return true;
    });
    const portreading r = readstick();
    EXPECT_TRUE(r.answered);
    // A position of 0.25 keeps the timer running for 250 reads, and 1.0 for 1000.
    EXPECT_EQ(r.x, 250);
    EXPECT_EQ(r.y, 1000);
    EXPECT_TRUE(r.button1);
    EXPECT_FALSE(r.button2);
    pc::setsticksource(nullptr);
}

TEST_F(fastmachine, withoutAStickTheTimersNeverRunOut)
{
    pc::setsticksource(nullptr);
    portreading r = readstick();
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(inportb(0x201) & 0x33, 0x33);   // still running, buttons released
    // Returning false means there is no stick, so the pressed buttons filled in here must not
    // reach the port.
    pc::setsticksource([](pc::stickstate &s) {
        s.button1 = s.button2 = true;
        return false;
    });
    r = readstick();
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(inportb(0x201) & 0x30, 0x30);
    pc::setsticksource(nullptr);
}

// --- random numbers ----------------------------------------------------

TEST(random, aSeedRepeatsTheSequence)
{
    boot({"--headless", "--seed", "7"});
    randomize();
    std::vector<int> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(rnd());
    boot({"--headless", "--seed", "7"});
    randomize();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rnd(), first[i]);
    boot({"--headless", "--seed", "8"});
    randomize();
    int same = 0;
    for (int i = 0; i < 50; ++i)
        same += rnd() == first[i];
    // Two unrelated sequences agree at a given place about once in 32768, so even one match in 50
    // is rare. The limit leaves room for chance.
    EXPECT_LT(same, 3);
}

// Reseeding later in a seeded run (at a death) takes the seed with the
// ticks since switch-on: a run repeats, and each reseed gives new numbers.
TEST(random, aSeededRunReseedsWithTheTickCount)
{
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        // The fast clock makes the reseeds fall on exactly ticks 10 and 30 in both runs. On a real
        // clock the counts could differ, and the numbers with them.
        boot({"--headless", "--clock=fast", "--seed", "7"});
        randomize();
        std::vector<int> numbers;
        for (const int ticks : {10, 30}) {
            while (pc::tickssincestart() < ticks)
                pc::waitnexttick();
            randomize();
            numbers.push_back(rnd());
            numbers.push_back(rnd());
        }
        runs.push_back(numbers);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // The first pair was drawn after the reseed at tick 10, the second after the one at tick 30.
    // Had the seed alone been used, the pairs would be equal.
    EXPECT_NE(std::vector<int>(runs[0].begin(), runs[0].begin() + 2),
              std::vector<int>(runs[0].begin() + 2, runs[0].end()));
}

TEST(random, numbersSpreadOverTheWholeRange)
{
    boot({"--headless", "--seed", "1"});
    randomize();
    std::vector<int> buckets(8);
    int low = 32767, high = 0;
    for (int i = 0; i < 80000; ++i) {
        const int r = rnd();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        low = std::min(low, r);
        high = std::max(high, r);
        // Eight buckets of 4096 cover 0 to 32767, and 32767 / 4096 is 7, the last index. The
        // ASSERTs above stop the test before a number out of range could index past the vector.
        ++buckets[r / 4096];
    }
    // With 80000 draws over 32768 values each value is expected about 2.4 times, so the ten lowest
    // and the ten highest are all but sure to be hit.
    EXPECT_LT(low, 10);
    EXPECT_GT(high, 32757);
    // 80000 / 8 gives 10000 a bucket with a standard deviation of about 94, so 400 is more than
    // four deviations. The fixed seed makes the outcome the same on each run.
    for (int b : buckets)
        EXPECT_NEAR(b, 10000, 400);
}

} // namespace
