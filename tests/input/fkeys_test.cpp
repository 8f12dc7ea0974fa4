// Function-key macros: loading keydefs.dat and replaying a row through the
// key map.
#include "inputtest.h"

#include <fstream>
#include <sstream>

#include "platform/serial.h"
#include "platform/line/serialline.h"
#include "platform/pc/machine.h"
#include "platform/pc/random.h"
#include "support/tempdir.h"

namespace {

class FunctionKeys : public InputTest {
protected:
    static std::string zeros(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += " 0";
        return s;
    }
    // Loads text as keydefs.dat; what loading said on standard error.
    static std::string load(const std::string &text)
    {
        writefile("keydefs.dat", text);
        testing::internal::CaptureStderr();
        loadkeydefs();
        return testing::internal::GetCapturedStderr();
    }
    static int rowlength(int row)
    {
        int n = 0;
        while (n < 80 && fkeys[row][n] != 0)
            ++n;
        return n;
    }
    tempdir dir;
};

TEST_F(FunctionKeys, TheWarpFiveExample)
{
    EXPECT_EQ(load("545 4471 14624 1589 7181" + zeros(75) + "\n" + zeros(3120) + "\n"), "");
    EXPECT_EQ(rowlength(0), 5);
    press({0x3B00});   // F1
    EXPECT_EQ(me().vel, 10);
    EXPECT_EQ(editing, 0);
}

TEST_F(FunctionKeys, LoadingStopsAtTheFirstTokenThatIsNoKeystroke)
{
    const struct { const char *text; int16_t first[4]; bool complains; } cases[] = {
        {"545 4471", {545, 4471, 0, 0}, false},
        {"545\t4471\n\n-1  65535", {545, 4471, -1, -1}, false},
        {"545 4471 x 1589", {545, 4471, 0, 0}, true},
        {"545 4471 12abc 7", {545, 4471, 12, 0}, true},
        {"545 70000 7", {545, 0, 0, 0}, true},
        {"- 545", {0, 0, 0, 0}, true},
    };
    for (const auto &c : cases) {
        const std::string said = load(c.text);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fkeys[0][i], c.first[i]) << c.text << " entry " << i;
        EXPECT_EQ(rowlength(1), 0) << c.text;
        EXPECT_EQ(said.find("keydefs.dat") != std::string::npos, c.complains) << c.text << ": " << said;
    }
}

// A damaged file's bytes never reach the terminal: the message names the
// file, the word's place and what is wrong with it, in printable text.
TEST_F(FunctionKeys, ADamagedFileIsToldOfInPrintableText)
{
    const std::string binary("\x1b[2J\x1b]0;x\x07\x9b\xff\x01\x7f\xc3\x28", 15);
    const struct { std::string text; int16_t first; const char *said; } cases[] = {
        {binary, 0, "keydefs.dat: word 1 is not a number; the macros stop there\n"},
        {"545 4471 " + binary, 545, "keydefs.dat: word 3 is not a number; the macros stop there\n"},
        {"545 " + std::string(1, '\0') + " 7", 545, "keydefs.dat: word 2 is not a number; the macros stop there\n"},
        {"545 4471 99999" + binary, 545,
         "keydefs.dat: number 3 is outside the keystroke codes (-32768 to 65535); the macros stop there\n"},
    };
    for (const auto &c : cases) {
        const std::string said = load(c.text);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(fkeys[0][0], c.first);
        EXPECT_EQ(fkeys[0][2], 0);
        for (const char ch : said)
            EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch <= '~')) << int(static_cast<unsigned char>(ch));
    }
}

TEST_F(FunctionKeys, NumbersFillTheRowsInOrderAndStopAt3200)
{
    std::string text;
    for (int n = 0; n < 3300; ++n)
        text += std::to_string(n + 1) + " ";
    load(text);
    EXPECT_EQ(fkeys[0][0], 1);
    EXPECT_EQ(fkeys[1][0], 81);
    EXPECT_EQ(fkeys[39][79], 3200);
}

TEST_F(FunctionKeys, AbsentFileUsesTheBuiltInMacrosAndUnreadableLeavesThemEmpty)
{
    testing::internal::CaptureStderr();
    loadkeydefs();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("keydefs.dat: not found"), std::string::npos);
    int16_t builtin[40][80];
    std::memcpy(builtin, fkeys, sizeof fkeys);
    load(readfile(std::string(VX_SOURCE_DIR) + "/data/keydefs.dat"));
    EXPECT_EQ(std::memcmp(builtin, fkeys, sizeof fkeys), 0);

    std::filesystem::remove("keydefs.dat");
    std::filesystem::create_directory("keydefs.dat");
    testing::internal::CaptureStderr();
    loadkeydefs();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("keydefs.dat: cannot be read"), std::string::npos);
    for (int r = 0; r < 40; ++r)
        EXPECT_EQ(rowlength(r), 0) << r;
}

TEST_F(FunctionKeys, TheShippedFileFillsAllFortyKeys)
{
    std::istringstream in(readfile(std::string(VX_SOURCE_DIR) + "/data/keydefs.dat"));
    int count = 0;
    for (long v; in >> v; ++count)
        EXPECT_TRUE(v >= 0 && v <= 0xFFFF) << "number " << count + 1;
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(count, 3200);

    load(readfile(std::string(VX_SOURCE_DIR) + "/data/keydefs.dat"));
    for (int r = 0; r < 40; ++r)
        EXPECT_GT(rowlength(r), 0) << "row " << r;
    press({0x3D00});   // F3: warp 3
    EXPECT_EQ(me().vel, 6);
    press({0x5D00});   // Shift-F10: shields full
    EXPECT_EQ(me().sstat, 4000);
    EXPECT_EQ(editing, 0);
}

TEST_F(FunctionKeys, ScanCodesPickTheRow)
{
    const struct { uint16_t key; int row; } cases[] = {
        {0x3B00, 0}, {0x4400, 9}, {0x5400, 10}, {0x5D00, 19}, {0x5E00, 20},
        {0x6700, 29}, {0x6800, 30}, {0x7100, 39},
    };
    for (const auto &c : cases) {
        // Row r turns the ship r + 1 degrees (a ship at top speed turns 1 a key).
        std::memset(fkeys, 0, sizeof fkeys);
        for (int i = 0; i <= c.row; ++i)
            fkeys[c.row][i] = int16_t(KEYLEFT);
        me().vel = me().maxwarp, me().head = 0;
        EXPECT_EQ(execfkey(c.key), 1) << std::hex << c.key;
        EXPECT_EQ(me().head, c.row + 1) << std::hex << c.key;
    }
}

TEST_F(FunctionKeys, OtherKeysAreNoFunctionKeys)
{
    for (int r = 0; r < 40; ++r)
        fkeys[r][0] = int16_t(KEYLEFT);
    me().vel = me().maxwarp;
    for (const uint16_t key : {0x4700, 0x5300, 0x4500, 0x5300, 0x1E00, 0x3A00, 0x7200, 0x3B01, 0x0000, 0xFF00})
        EXPECT_EQ(execfkey(key), 0) << std::hex << key;
    EXPECT_EQ(me().head, 0);

    press({0x1E00});   // Alt-A reaches the key map: a line holding a 0 character
    EXPECT_EQ(editing, 1);
    EXPECT_EQ(cctr, 1);
}

TEST_F(FunctionKeys, AFullRowReplaysEightyKeysAndAnEmptyOneIsStillTaken)
{
    for (int i = 0; i < 80; ++i)
        fkeys[0][i] = fkeys[1][i] = int16_t(KEYLEFT);
    me().vel = me().maxwarp;
    EXPECT_EQ(execfkey(0x3B00), 1);
    EXPECT_EQ(me().head, 80);
    EXPECT_EQ(execfkey(0x3D00), 1);   // F3, empty
    EXPECT_EQ(me().head, 80);
    EXPECT_EQ(editing, 0);
}

TEST_F(FunctionKeys, MappedKeysActInsideAnOpenLine)
{
    me().maxwarp = 10;
    PLANET &home = systm[0].planet[0];
    home.mass.cls = 1, home.mass.id = 1, home.armies = 5, home.armytype = raceof(me());
    me().inorbit = 1, me().body = &home.mass;
    const int16_t row[] = {int16_t(keyof('a')), int16_t(keyof('b')), int16_t(keyof('z')), int16_t(keyof('i'))};
    std::memcpy(fkeys[0], row, sizeof row);
    press({0x3B00});
    EXPECT_EQ(me().armies, 1);   // beamed up, not typed
    EXPECT_EQ(pointmode, 1);     // sensor on, not typed
    EXPECT_EQ(editing, 1);       // the macro ends with the line still open
    EXPECT_STREQ(command, "az_");
}

TEST_F(FunctionKeys, AMacroIsNotCapturedByPointerModeNorExpandedAgain)
{
    const int16_t row[] = {int16_t(KEYLEFT), int16_t(keyof('w')), 0x3C00 /* F2 */, int16_t(KEYRETURN)};
    std::memcpy(fkeys[0], row, sizeof row);
    fkeys[1][0] = int16_t(KEYRIGHT);
    pointmode = 1;
    me().vel = me().maxwarp, me().head = 10;
    press({0x3B00});
    EXPECT_EQ(me().head, 11);            // the arrow turned the ship
    EXPECT_EQ(cursorx, 320);             // and not the cursor
    EXPECT_EQ(me().lastbearing, 90);     // "w" then F2's 0 character
    EXPECT_EQ(pointmode, 1);
}

// The shipped macros do what typing their keys one by one would do: no key
// of theirs that acts at once inside a replay (o, b, p and the rest of the
// key map) falls inside the line the macro types.  Each of the forty rows
// runs twice from the same start, a ship in orbit of a peopled planet of
// its race, as a macro and as keys typed at the keyboard.
class ShippedMacros : public FunctionKeys {
protected:
    // Port 1's line keeps what the machine sends on it.
    struct listener final : pc::serialline {
        std::string *heard;
        explicit listener(std::string *h) : heard(h) {}
        std::size_t send(const char *b, std::size_t n) override
        {
            heard->append(b, n);
            return n;
        }
        std::size_t recv(char *, std::size_t) override { return 0; }
        int waitfd() const override { return -1; }
    };
    void SetUp() override
    {
        FunctionKeys::SetUp();
        pc::setlinemaker([this](int) { return std::make_unique<listener>(&sent); });
        ASSERT_EQ(asiopen(0, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1), 0);
    }
    void TearDown() override
    {
        asiquit(0);
        pc::setlinemaker(nullptr);
    }
    void start()
    {
        InputTest::SetUp();
        myport = 0;
        me().maxwarp = 10;
        PLANET &home = systm[0].planet[0];
        home.mass.cls = 1, home.mass.id = 1, home.armies = 20, home.armytype = raceof(me());
        home.mass.x = 0, home.mass.y = 300;
        me().y = 0;
        me().inorbit = 1, me().body = &home.mass, me().orbitdist = 300, me().orbitangle = 90;
        out_sequence = 0;
        pc::resetrandom();
        pc::service();
        sent.clear();
    }
    struct outcome {
        VESSEL ship;
        int32_t perspect;
        int nameson, editing;
        std::string command, sent;
    };
    outcome result()
    {
        pc::service();   // what is in the transmit buffer goes out
        return {me(), perspect, nameson, editing, command, sent};
    }
    std::string sent;
};

TEST_F(ShippedMacros, EachDoesWhatTypingItsKeysWould)
{
    load(readfile(std::string(VX_SOURCE_DIR) + "/data/keydefs.dat"));
    int16_t shipped[40][80];
    std::memcpy(shipped, fkeys, sizeof fkeys);
    for (int row = 0; row < 40; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const uint16_t key = uint16_t((row < 10 ? row + 59 : row + 74) << 8);
        start();
        std::memcpy(fkeys, shipped, sizeof fkeys);
        press({key});
        const outcome macro = result();

        start();
        std::memcpy(fkeys, shipped, sizeof fkeys);
        for (int i = 0; i < 80 && shipped[row][i]; ++i)
            press({uint16_t(shipped[row][i])});
        const outcome typed = result();

        EXPECT_EQ(std::memcmp(&macro.ship, &typed.ship, sizeof macro.ship), 0)
            << "vel " << macro.ship.vel << "/" << typed.ship.vel << " sstat " << macro.ship.sstat << "/"
            << typed.ship.sstat << " inorbit " << macro.ship.inorbit << "/" << typed.ship.inorbit << " armies "
            << macro.ship.armies << "/" << typed.ship.armies;
        EXPECT_EQ(macro.perspect, typed.perspect);
        EXPECT_EQ(macro.nameson, typed.nameson);
        EXPECT_EQ(macro.editing, 0) << "every macro finishes its line";
        EXPECT_EQ(macro.sent, typed.sent) << "the same on the line";
    }
}

// The mail macro sends exactly the text it types (what follows its M).
TEST_F(ShippedMacros, TheMailMacroSendsItsWholeText)
{
    start();
    load(readfile(std::string(VX_SOURCE_DIR) + "/data/keydefs.dat"));
    press({0x7000});   // Alt-F9
    const std::string out = result().sent;
    const std::string text = std::string(" Well met!") + '\0';   // the text after the M, with the line's end
    ASSERT_GE(out.size(), text.size());
    EXPECT_EQ(out.substr(out.size() - text.size()), text);
    EXPECT_EQ(uint8_t(out[2]) | uint8_t(out[3]) << 8, int(text.size())) << "the header counts the text";
}

} // namespace
