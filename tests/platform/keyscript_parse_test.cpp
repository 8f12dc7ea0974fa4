// Key scripts: what each token types, when, and how a bad script is told.
#include <gtest/gtest.h>

#include "platform/recorder/keyscript.h"

namespace {

// Scripts are given as text to pc::parsekeyscript, which fills a list of keystroke codes, each
// with the tick it waits for, or reports a line and a fault. This helper serves the tests of good
// scripts and fails them if the parser objects. The tests of bad scripts call the parser directly,
// since they need its error and the keys it had already produced.
std::vector<pc::scriptkey> parse(const std::string &text)
{
    std::vector<pc::scriptkey> keys;
    pc::scripterror error;
    // ASSERT_TRUE cannot be used in a function that returns a value, so the test goes on with
    // whatever was parsed; callers that index the list check its size first.
    EXPECT_TRUE(pc::parsekeyscript(text, keys, error)) << "line " << error.line << ": " << error.what;
    return keys;
}

struct tokencase { const char *token; uint16_t code; };

class keytoken : public testing::TestWithParam<tokencase> {};

TEST_P(keytoken, typesTheBiosCodeOfAUsKeyboard)
{
    const auto keys = parse(GetParam().token);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].code, GetParam().code) << GetParam().token;
    // A key with no @ time before it belongs to tick 0.
    EXPECT_EQ(keys[0].tick, 0);
}

// Upper and lower case share a scan code and differ in the low byte: b is 0x3062, B is 0x3042. S-,
// C- and A- stand for Shift, Ctrl and Alt. A 0x token gives the code itself, in either case of hex
// digits and with leading zeros optional, so 0x7 is 0x0007.
INSTANTIATE_TEST_SUITE_P(tokens, keytoken, testing::Values(
    tokencase{"b", 0x3062}, tokencase{"B", 0x3042}, tokencase{"w", 0x1177}, tokencase{"5", 0x0635},
    tokencase{"!", 0x0221}, tokencase{"@", 0x0340}, tokencase{"j", 0x246A}, tokencase{"C", 0x2E43},
    tokencase{"/", 0x352F}, tokencase{"?", 0x353F}, tokencase{"\\", 0x2B5C}, tokencase{"|", 0x2B7C},
    tokencase{"~", 0x297E}, tokencase{"=", 0x0D3D}, tokencase{"+", 0x0D2B}, tokencase{":", 0x273A},
    tokencase{"Enter", 0x1C0D}, tokencase{"Esc", 0x011B}, tokencase{"Space", 0x3920},
    tokencase{"Tab", 0x0F09}, tokencase{"Backspace", 0x0E08}, tokencase{"Del", 0x5300},
    tokencase{"Ins", 0x5200}, tokencase{"Home", 0x4700}, tokencase{"End", 0x4F00},
    tokencase{"PgUp", 0x4900}, tokencase{"PgDn", 0x5100}, tokencase{"Up", 0x4800},
    tokencase{"Down", 0x5000}, tokencase{"Left", 0x4B00}, tokencase{"Right", 0x4D00},
    tokencase{"KP*", 0x372A}, tokencase{"KP+", 0x4E2B}, tokencase{"KP-", 0x4A2D},
    tokencase{"F1", 0x3B00}, tokencase{"F10", 0x4400}, tokencase{"S-F1", 0x5400},
    tokencase{"S-F10", 0x5D00}, tokencase{"C-F1", 0x5E00}, tokencase{"C-F10", 0x6700},
    tokencase{"A-F1", 0x6800}, tokencase{"A-F10", 0x7100}, tokencase{"C-a", 0x1E01},
    tokencase{"C-d", 0x2004}, tokencase{"C-n", 0x310E}, tokencase{"C-z", 0x2C1A},
    tokencase{"A-a", 0x1E00}, tokencase{"A-z", 0x2C00}, tokencase{"0x0000", 0x0000},
    tokencase{"0xFFFF", 0xFFFF}, tokencase{"0x1c0d", 0x1C0D}, tokencase{"0x7", 0x0007}));

TEST(keyscript, stringsTypeEachCharacterAndKeepTheirBlanksAndHashes)
{
    const auto keys = parse(R"("a B#" "say \"hi\"\\")");
    const std::vector<uint16_t> want = {0x1E61, 0x3920, 0x3042, 0x0423, 0x1F73, 0x1E61, 0x1579, 0x3920,
                                        0x2822, 0x2368, 0x1769, 0x2822, 0x2B5C};
    ASSERT_EQ(keys.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(keys[i].code, want[i]) << i;
}

TEST(keyscript, keysAfterATimeWaitForItAndCommentsAreSkipped)
{
    // The time stays in force across lines until the next @, and naming 18 again is allowed. Both
    // characters of "xy" get tick 400. The Esc inside the comment must not be typed.
    const auto keys = parse("a   # typed at once, this is a comment: Esc\n"
                            "@18 b c#comment straight after a key\n"
                            "# a whole line of comment\n"
                            "\t@18 Enter @400 \"xy\"");
    const std::vector<std::pair<int32_t, uint16_t>> want = {
        {0, 0x1E61}, {18, 0x3062}, {18, 0x2E63}, {18, 0x1C0D}, {400, 0x2D78}, {400, 0x1579}};
    ASSERT_EQ(keys.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(keys[i].tick, want[i].first) << i;
        EXPECT_EQ(keys[i].code, want[i].second) << i;
    }
}

TEST(keyscript, anEmptyScriptTypesNothing)
{
    EXPECT_TRUE(parse("").empty());
    EXPECT_TRUE(parse("  \n# nothing\n\n").empty());
}

// The last member is a part of the message, found anywhere in it, so the rest of the wording is
// free.
struct faultcase { const char *script; int line; const char *what; };

class badscript : public testing::TestWithParam<faultcase> {};

TEST_P(badscript, namesTheLineAndTheFault)
{
    std::vector<pc::scriptkey> keys;
    pc::scripterror error;
    EXPECT_FALSE(pc::parsekeyscript(GetParam().script, keys, error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(error.what.find(GetParam().what), std::string::npos) << error.what;
}

INSTANTIATE_TEST_SUITE_P(faults, badscript, testing::Values(
    faultcase{"Enter\nenter", 2, "unknown key 'enter'"},
    faultcase{"a\n\n  F11", 3, "unknown key 'F11'"},
    faultcase{"F0", 1, "unknown key"},
    faultcase{"F01", 1, "unknown key"},
    faultcase{"C-1", 1, "unknown key"},
    faultcase{"C-A", 1, "unknown key"},
    faultcase{"X-a", 1, "unknown key"},
    faultcase{"0x", 1, "unknown key"},
    faultcase{"0x10000", 1, "unknown key"},
    faultcase{"0xG1", 1, "unknown key"},
    faultcase{"ab", 1, "unknown key 'ab'"},
    faultcase{"\xc2\xb0", 1, "unknown key"},
    faultcase{"@x", 1, "bad time '@x'"},
    faultcase{"@-3", 1, "bad time"},
    faultcase{"@99999999999", 1, "bad time"},
    faultcase{"@50 a\n@20 b", 2, "before @50"},
    faultcase{"\"open", 1, "string not closed"},
    faultcase{"\"two\nlines\"", 1, "string not closed"},
    faultcase{"\"tab\there\"", 1, "0x09"},
    faultcase{"\"ab\"c", 1, "no space after a string"}));

TEST(keyscript, keysBeforeAFaultAreKept)
{
    std::vector<pc::scriptkey> keys;
    pc::scripterror error;
    EXPECT_FALSE(pc::parsekeyscript("a b\nnope c", keys, error));
    // Keys are added as they are read, and reading stops at the fault: a and b are there, the c
    // after nope is not.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].code, 0x3062);
}

} // namespace
