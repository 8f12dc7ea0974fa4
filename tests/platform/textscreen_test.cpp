// The text screen: console and plain output, the cursor, scrolling, colours,
// line input with echo, and the headless copy on standard output.
#include <gtest/gtest.h>

#include "core_boot.h"
#include "platform/pc/screen.h"
#include "platform/textscreen.h"

namespace {

// Runs the console calls on a headless machine and checks what they leave behind: character cells,
// attributes, the cursor, and the bytes copied to standard output. The fixture boots afresh before
// each of its cases, so these count on a blank screen with the cursor at the top left. Cells and
// cursor positions here count from zero while gotoxy counts from one.
std::string row(int r, int from = 0, int count = pc::TEXTCOLS)
{
    std::string s;
    for (int c = from; c < from + count; ++c)
        s += char(pc::textcells()[r * pc::TEXTCOLS + c].ch);
    return s;
}

uint8_t attr(int col, int r) { return pc::textcells()[r * pc::TEXTCOLS + col].attr; }

class textscreen : public testing::Test {
protected:
    void SetUp() override { boot({"--headless", "--clock=fast"}); }
    // Output made while testing is caught, so it can be checked and does
    // not clutter the test log.
    void TearDown() override
    {
        // Googletest allows one stdout capture at a time, so one left open here would break the
        // next case that starts its own.
        if (capturing_)
            testing::internal::GetCapturedStdout();
    }
    void capture()
    {
        testing::internal::CaptureStdout();
        capturing_ = true;
    }
    std::string captured()
    {
        // Cleared so that TearDown does not end the same capture twice.
        capturing_ = false;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool capturing_ = false;
};

TEST_F(textscreen, consoleNewlineMovesDownInTheSameColumn)
{
    capture();
    // The line feed keeps the column: "ab" ends at column 2, so "cd" fills columns 2 and 3 of the
    // next row.
    cprintf("ab\ncd");
    EXPECT_EQ(row(0, 0, 4), "ab  ");
    EXPECT_EQ(row(1, 0, 4), "  cd");
    EXPECT_EQ(pc::cursorcol(), 4);
    EXPECT_EQ(pc::cursorrow(), 1);
    cprintf("\n\rxy\r\nz");
    EXPECT_EQ(row(2, 0, 3), "xy ");
    EXPECT_EQ(row(3, 0, 3), "z  ");
}

TEST_F(textscreen, plainNewlineStartsANewLine)
{
    capture();
    // The result counts characters after formatting, newline included: "ab", the newline and "42"
    // make 5.
    EXPECT_EQ(tprintf("ab\n%d", 42), 5);
    EXPECT_EQ(row(0, 0, 3), "ab ");
    EXPECT_EQ(row(1, 0, 3), "42 ");
    EXPECT_EQ(pc::cursorcol(), 2);
}

TEST_F(textscreen, theBottomLineScrollsTheScreenUp)
{
    capture();
    textcolor(14);
    textbackground(1);
    // 26 lines on 25 rows: the newlines after L24 and L25 each scroll once, so L00 and L01 are
    // lost and the bottom row ends blank.
    for (int i = 0; i < 26; ++i)
        cprintf("L%02d\n\r", i);
    EXPECT_EQ(row(0, 0, 4), "L02 ");
    EXPECT_EQ(row(23, 0, 4), "L25 ");
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(attr(0, 24), 0x1E);   // the new line takes the colours in use
    EXPECT_EQ(pc::cursorrow(), 24);
    EXPECT_EQ(pc::cursorcol(), 0);
}

TEST_F(textscreen, aFullRowWrapsToTheNext)
{
    capture();
    // Column 78 counted from zero, which leaves room for two of the three letters.
    gotoxy(79, 3);
    cputs("abc");
    EXPECT_EQ(row(2, 78, 2), "ab");
    EXPECT_EQ(row(3, 0, 1), "c");
    EXPECT_EQ(pc::cursorcol(), 1);
    EXPECT_EQ(pc::cursorrow(), 3);
}

TEST_F(textscreen, gotoxyCountsFromOneAndIgnoresPlacesOffTheScreen)
{
    capture();
    gotoxy(10, 5);
    cputs("X");
    EXPECT_EQ(row(4, 9, 1), "X");
    // Each pair has one coordinate outside 1 to 80 or 1 to 25; the cursor must stay where writing
    // the X left it, at column 10.
    for (auto [x, y] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 4}}) {
        gotoxy(x, y);
        EXPECT_EQ(pc::cursorcol(), 10) << x << "," << y;
        EXPECT_EQ(pc::cursorrow(), 4) << x << "," << y;
    }
    gotoxy(80, 25);
    EXPECT_EQ(pc::cursorcol(), 79);
    EXPECT_EQ(pc::cursorrow(), 24);
}

TEST_F(textscreen, coloursMakeTheAttribute)
{
    capture();
    struct colourcase { int fg, bg; uint8_t want; };
    // The background sits in bits 4 to 6 and 128 in the foreground sets the top bit. A background
    // of 9 keeps only its low three bits, so 9 on 9 gives 0x19.
    for (const auto c : {colourcase{15, 0, 0x0F}, colourcase{14, 1, 0x1E}, colourcase{2, 7, 0x72},
                         colourcase{4 + 128, 0, 0x84}, colourcase{9, 9, 0x19}}) {
        textcolor(c.fg);
        textbackground(c.bg);
        gotoxy(1, 1);
        cputs("A");
        EXPECT_EQ(attr(0, 0), c.want) << c.fg << " on " << c.bg;
    }
    textcolor(15);
    textbackground(4);
    clrscr();
    EXPECT_EQ(attr(40, 12), 0x4F);
    EXPECT_EQ(row(0, 0, 1), " ");
    EXPECT_EQ(pc::cursorcol(), 0);
    EXPECT_EQ(pc::cursorrow(), 0);
}

TEST_F(textscreen, cscanfReadsAnEditedLine)
{
    capture();
    // Keys are queued before the read that takes them. Two Backspaces cut "12x" to "1", and the 5
    // makes 15.
    typekeys("\"12x\" Backspace Backspace \"5\" Enter");
    cputs("Number? ");
    int n = 0;
    EXPECT_EQ(cscanf("%d", &n), 1);
    EXPECT_EQ(n, 15);
    // The trailing blanks show that the rubbed-out x was cleared from its cell.
    EXPECT_EQ(row(0, 0, 12), "Number? 15  ");
    EXPECT_EQ(pc::cursorrow(), 1);
    EXPECT_EQ(pc::cursorcol(), 0);
    // The copy holds the line as finally edited, with no trace of the erased keys.
    EXPECT_EQ(captured(), "Number? 15\n");
}

TEST_F(textscreen, cscanfCountsOnlyWhatItConverted)
{
    capture();
    // The Backspaces come at the start of a line, where there is nothing to erase. The " x" left
    // after 7 must not reach the next read, or %39s would return "x" instead of "dial".
    typekeys("Enter \"word\" Enter Backspace Backspace \"7 x\" Enter \"dial 555-1234\" Enter");
    int n = -1;
    EXPECT_EQ(cscanf("%d", &n), 0);   // an empty line
    EXPECT_EQ(cscanf("%d", &n), 0);   // garbage
    EXPECT_EQ(n, -1);
    EXPECT_EQ(cscanf("%d", &n), 1);
    EXPECT_EQ(n, 7);
    char word[40];
    EXPECT_EQ(cscanf("%39s", word), 1);
    EXPECT_STREQ(word, "dial");
}

TEST_F(textscreen, headlessOutputIsCopiedAsPlainText)
{
    capture();
    cprintf("\n\r   Temp %d%c\n\r", 20, 248);
    tprintf("Sent packet %d\n", 488);
    cprintf("Which port? ");
    gotoxy(1, 10);
    cputs("\xc9\xcd\xbb");
    clrscr();
    cputs("end");
    // Carriage returns are dropped, code page 437 characters become UTF-8, and the jump to row 10
    // and the clearing each show as a single newline.
    EXPECT_EQ(captured(), "\n   Temp 20\xc2\xb0\nSent packet 488\nWhich port? \n\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\nend");
}

TEST_F(textscreen, theCursorShapeHidesAndShowsTheCursor)
{
    setcursorshape(0x55, 0x55);
    EXPECT_FALSE(pc::cursorvisible());
    int start, end;
    pc::cursorshape(start, end);
    // The shape reads back exactly as set, even while it hides the cursor.
    EXPECT_EQ(start, 0x55);
    EXPECT_EQ(end, 0x55);
    setcursorshape(0, 6);
    EXPECT_TRUE(pc::cursorvisible());
    // Bit 5 of the start value hides the cursor, whatever the end line.
    setcursorshape(0x20, 7);
    EXPECT_FALSE(pc::cursorvisible());
}

TEST_F(textscreen, returningToTextModeKeepsTheScreen)
{
    capture();
    cputs("left over");
    pc::setgraphicsmode(true);
    EXPECT_TRUE(pc::graphicsmode());
    pc::setgraphicsmode(false);
    EXPECT_FALSE(pc::graphicsmode());
    EXPECT_EQ(row(0, 0, 9), "left over");
    EXPECT_EQ(pc::cursorcol(), 9);
}

TEST(codepage437, mapsToUnicode)
{
    EXPECT_EQ(pc::cp437('A'), U'A');
    EXPECT_EQ(pc::cp437(248), U'°');
    EXPECT_EQ(pc::cp437(0x01), U'☺');
    EXPECT_EQ(pc::cp437(0x7F), U'⌂');
    EXPECT_EQ(pc::cp437(0xDB), U'█');
    EXPECT_EQ(pc::cp437(0xE1), U'ß');
    EXPECT_EQ(pc::cp437(0xFF), U'\u00A0');
}

} // namespace
