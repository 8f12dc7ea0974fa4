// The state dump read back: every field with its value, keys in their
// order, names and mail as the game's characters, one ship and one system
// a line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "link/mail.h"
#include "loop/mainloop.h"
#include "support/reset.h"
#include "support/tempdir.h"
#include "world/statedump.h"
#include "world/world.h"

namespace {

using json = nlohmann::ordered_json;

// The keys come back in the order of the text because ordered_json keeps them as parsed; plain
// nlohmann::json would sort them, and the order checks below would then prove nothing.
std::vector<std::string> keys(const json &object)
{
    std::vector<std::string> k;
    for (const auto &item : object.items())
        k.push_back(item.key());
    return k;
}

// The dump is checked twice: parsed, for the values, and then as raw text, because parsing hides
// line breaks and escapes.
TEST(statedump, ReadsBackFieldForField)
{
    tempdir dir;
    resetgame();
    VESSEL &me = player[0].ship, &other = player[3].ship;
    // The two ships form a ring through next, 0 to 3 and back, with slots 1 and 2 left out. The
    // dump must list just these two, so its second ship has slot 3, not 1.
    me.next = &player[3], other.next = &player[0];
    me.id = 0x30, me.x = -32768, me.y = 32767, me.head = 359, me.vel = 20, me.sstat = 4096, me.hstat = -12;
    // 40000 is too large for a signed 16-bit number; written as one, etmp would come out as
    // -25536.
    me.fuel = 31999, me.etmp = 40000, me.cloaked = 1, me.wins = 3, me.losses = 2, me.armies = 7;
    me.torpsout = 5, me.inorbit = 1, me.lastbearing = 202, me.maxwarp = 18;
    other.id = 0x41;
    playercnt = 2, connected = 1, downloaded = 1;
    std::strcpy(systm[2].star.mass.name, "Q\"uo\\te\x81");   // a quote, a backslash, the PC's u-umlaut
    systm[2].star.mass.id = 8, systm[2].star.mass.x = -5, systm[2].star.xc = 1234;
    systm[9].planet[2].armies = 500, systm[9].planet[2].armytype = 8;
    // The dump gives only the length of this list, here 2, so the nodes must stay linked until
    // statedump has returned its text.
    torplist = new PTORP{};
    torplist->next = new PTORP{};
    out_sequence = 200, in_sequence = 17, foreignalarms = 3;
    framecount = 1234, frameticks = 1300;
    // Entry 1 lies outside the span from front 2 to rear 11 and is still expected below: the whole
    // array is dumped, not just that span.
    messages.front = 2, messages.rear = 11;
    std::strcpy(messages.msgs[1], "hello\tthere");
    const std::string written = statedump();
    freeplanettorps();

    const json d = json::parse(written);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"role", "connected", "downloaded", "playercnt", "ships", "systems",
                                                 "ptorps", "link", "loop", "mail"}));
    EXPECT_EQ(d["role"], "host");
    EXPECT_EQ(d["connected"], 1);
    EXPECT_EQ(d["downloaded"], 1);
    EXPECT_EQ(d["playercnt"], 2);

    ASSERT_EQ(d["ships"].size(), 2u);
    const json &s = d["ships"][0];
    EXPECT_EQ(keys(s), (std::vector<std::string>{"slot", "id", "x", "y", "head", "vel", "sstat", "hstat", "fuel",
                                                 "etmp", "cloaked", "wins", "losses", "armies", "torpsout",
                                                 "inorbit", "lastbearing", "maxwarp"}));
    // These stand in the key order checked just above, so value i belongs to key i: 0 is the slot,
    // 0x30 the id, and so on to maxwarp.
    const std::vector<int> values{0, 0x30, -32768, 32767, 359, 20, 4096, -12, 31999, 40000, 1, 3, 2, 7, 5, 1, 202, 18};
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(s[keys(s)[i]], values[i]) << keys(s)[i];
    EXPECT_EQ(d["ships"][1]["slot"], 3);
    EXPECT_EQ(d["ships"][1]["id"], 0x41);

    ASSERT_EQ(d["systems"].size(), 10u);
    const json &star = d["systems"][2]["star"];
    EXPECT_EQ(keys(star), (std::vector<std::string>{"name", "id", "class", "x", "y", "head", "radius", "angle", "inc",
                                                    "xc", "yc"}));
    // Byte 0x81 comes back as code point U+0081: the game's byte value is kept, not translated to
    // the Unicode u-umlaut, U+00FC.
    EXPECT_EQ(star["name"], "Q\"uo\\te\u0081");
    EXPECT_EQ(star["x"], -5);
    EXPECT_EQ(star["xc"], 1234);
    const json &planet = d["systems"][9]["planets"][2];
    EXPECT_EQ(keys(planet), (std::vector<std::string>{"name", "id", "class", "x", "y", "head", "radius", "angle",
                                                      "inc", "armies", "armytype"}));
    EXPECT_EQ(planet["armies"], 500);
    EXPECT_EQ(planet["armytype"], 8);

    EXPECT_EQ(d["ptorps"], 2);
    EXPECT_EQ(d["link"], json({{"out_sequence", 200}, {"in_sequence", 17}, {"foreignalarms", 3}}));
    EXPECT_EQ(d["loop"], json({{"frames", 1234}, {"ticks", 1300}}));
    EXPECT_EQ(d["mail"]["front"], 2);
    EXPECT_EQ(d["mail"]["rear"], 11);
    ASSERT_EQ(d["mail"]["msgs"].size(), 12u);
    EXPECT_EQ(d["mail"]["msgs"][1], "hello\tthere");
    EXPECT_EQ(d["mail"]["msgs"][0], "");

    // The counts, then a line for each ship and each system; nothing but ASCII.
    std::istringstream lines(written);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);)
        l.push_back(line);
    // 19 lines: the counts, one line before the ships, 2 ships, one line before the systems, 10
    // systems and 4 more. Systems therefore start at l[5], and system 2 is l[7].
    ASSERT_EQ(l.size(), 1u + 1 + 2 + 1 + 10 + 4);
    EXPECT_EQ(l[0], "{\"role\":\"host\",\"connected\":1,\"downloaded\":1,\"playercnt\":2,");
    EXPECT_EQ(l[2].substr(0, 9), "{\"slot\":0");
    EXPECT_EQ(l[3].substr(0, 9), "{\"slot\":3");
    EXPECT_NE(l[7].find("\"name\":\"Q\\\"uo\\\\te\\u0081\""), std::string::npos) << l[7];
    // The loop variable is unsigned because a signed char holding 0x81 would be negative and pass
    // the comparison.
    for (unsigned char c : written)
        EXPECT_LT(c, 0x80);
}

} // namespace
