// The command line: what it keeps, how it shows the cursor mark, and how
// Backspace, Delete and RETURN end it.
#include "inputtest.h"

namespace {

using Editor = InputTest;

TEST_F(Editor, ShowsTheTypedTextAndTheCursorMark)
{
    type("ab");
    EXPECT_EQ(editing, 1);
    EXPECT_EQ(cctr, 2);
    EXPECT_STREQ(command, "ab_");
}

TEST_F(Editor, KeepsAtMost79CharactersWithinTheBuffer)
{
    for (int i = 0; i < 200; ++i)
        executekey(keyof('q'));
    EXPECT_EQ(cctr, 79);
    EXPECT_EQ(command[79], '\0');   // a full line has no room for the mark
    EXPECT_EQ(std::string(command), std::string(79, 'q'));
    executekey(KEYBACKSPACE);
    EXPECT_EQ(std::string(command), std::string(78, 'q') + "_");
    executekey(KEYRETURN);
    EXPECT_EQ(editing, 0);
    EXPECT_EQ(cctr, 0);
    EXPECT_EQ(std::string(command), std::string(79, ' '));
}

TEST_F(Editor, TakingBackTheOnlyCharacterClosesTheLineWithNoEffect)
{
    for (const uint16_t back : {KEYBACKSPACE, KEYDELETE}) {
        me().lastbearing = 10;
        type("a");
        executekey(back);
        EXPECT_EQ(editing, 0);
        EXPECT_EQ(me().lastbearing, 10);
    }
}

TEST_F(Editor, BackspaceAsTheFirstKeyOpensAnEmptyLine)
{
    for (const uint16_t back : {KEYBACKSPACE, KEYDELETE}) {
        executekey(back);
        EXPECT_EQ(editing, 1);
        EXPECT_EQ(cctr, 0);
        line("w");
        EXPECT_EQ(me().lastbearing, 90);
        EXPECT_EQ(editing, 0);
        me().lastbearing = 0;
    }
}

TEST_F(Editor, AKeyWithoutACharacterEndsTheText)
{
    type("a");
    executekey(0x1E00);   // Alt-A
    type("z");
    EXPECT_EQ(cctr, 3);
    executekey(KEYRETURN);
    EXPECT_EQ(me().lastbearing, 180);   // "a", not "az"
}

TEST_F(Editor, AnOpenLineTakesEveryKeyFromTheKeyboard)
{
    me().head = 0;
    fkeys[0][0] = int16_t(KEYLEFT);
    press({keyof('w'), KEYESC, KEYLEFT, keyof('b'), 0x3B00 /* F1 */, KEYRETURN});
    EXPECT_EQ(me().head, 0);
    EXPECT_EQ(editing, 0);
    EXPECT_EQ(me().lastbearing, 90);   // "w" then ESC's character: still "w", counted once
}

} // namespace
