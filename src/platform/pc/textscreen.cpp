// The text screen: 80 x 25 cells of character and attribute with a cursor,
// the run-time library's console output and input on it, and, in the
// headless face, a copy of everything written to it on standard output.
#include "platform/textscreen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/faces/face.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"

namespace {

constexpr int COLS = pc::TEXTCOLS, ROWS = pc::TEXTROWS;
constexpr int CELLLINES = 14;    // scan lines of a character cell
constexpr int TABSTOP = 8;

struct screen {
    std::array<pc::textcell, COLS * ROWS> cells{};
    int col = 0, row = 0;
    uint8_t attr = 0x07;
    int shapestart = 11, shapeend = 12;   // the BIOS's underline cursor
    bool graphics = false;
    bool midline = false;    // the copy on standard output has an unfinished line
    bool quiet = false;      // not copied (the echo of a line being edited)
    uint64_t changes = 0;    // writes to the cells, the cursor or the mode, for the faces
};
screen scr;

void copy(const std::string &utf8)
{
    if (!pc::settings().headless || scr.quiet || utf8.empty())
        return;
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    scr.midline = utf8.back() != '\n';
}

void endline()
{
    if (scr.midline) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
        scr.midline = false;
    }
}

void utf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void blank(int from, int to)
{
    ++scr.changes;
    for (int i = from; i < to; ++i)
        scr.cells[i] = {' ', scr.attr};
}

// Down one row, scrolling the screen up at the bottom.
void linefeed()
{
    if (++scr.row < ROWS)
        return;
    scr.row = ROWS - 1;
    // A row at a time, each onto the one above: the rows do not overlap, so
    // each is a plain copy (under the address sanitizer one overlapping
    // move of the whole screen goes byte by byte).
    for (int r = 1; r < ROWS; ++r)
        std::memcpy(&scr.cells[(r - 1) * COLS], &scr.cells[r * COLS], COLS * sizeof(pc::textcell));
    blank((ROWS - 1) * COLS, ROWS * COLS);
}

void putglyph(uint8_t ch, std::string &out)
{
    scr.cells[scr.row * COLS + scr.col] = {ch, scr.attr};
    utf8(ch ? pc::cp437(ch) : U' ', out);
    if (++scr.col == COLS) {
        scr.col = 0;
        linefeed();
    }
}

enum class lineend { down, newline };

// Console output: "\n" moves down in the same column unless the output is
// plain (DOS) text, where it starts a new line.
void write(std::string_view text, lineend nl)
{
    ++scr.changes;
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\n':
            if (nl == lineend::newline)
                scr.col = 0;
            linefeed();
            out += '\n';
            break;
        case '\r':
            scr.col = 0;
            break;
        case '\b':
            if (scr.col > 0)
                --scr.col;
            break;
        case '\a':
            break;
        case '\t':
            do
                putglyph(' ', out);
            while (scr.col % TABSTOP != 0);
            break;
        default:
            putglyph(uint8_t(c), out);
        }
    }
    copy(out);
}

std::string format(const char *fmt, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(s.data(), s.size() + 1, fmt, again);
    va_end(again);
    return s;
}

// A line typed with echo: Backspace erases, RETURN ends it.
std::string readline()
{
    constexpr size_t MAXLINE = 127;
    std::string line;
    pc::waitingforline();
    scr.quiet = true;
    for (;;) {
        const uint16_t key = bioskeyread();
        const char c = char(key & 0xFF);
        if (c == '\r')
            break;
        if (c == '\b') {
            if (!line.empty()) {
                line.pop_back();
                write("\b \b", lineend::down);
            }
        } else if (uint8_t(c) >= 0x20 && c != 0x7F && line.size() < MAXLINE) {
            line += c;
            write(std::string_view(&c, 1), lineend::down);
        }
    }
    scr.quiet = false;
    std::string shown;
    for (const char c : line)
        utf8(pc::cp437(uint8_t(c)), shown);
    copy(shown);
    write("\r\n", lineend::down);
    return line;
}

} // namespace

void clrscr()
{
    pc::service();
    blank(0, COLS * ROWS);
    scr.col = scr.row = 0;
    endline();
}

// As the library does, a position off the screen is ignored.
void gotoxy(int x, int y)
{
    pc::service();
    if (x < 1 || x > COLS || y < 1 || y > ROWS)
        return;
    if (y - 1 != scr.row)
        endline();
    scr.col = x - 1;
    scr.row = y - 1;
    ++scr.changes;
}

// Colours 0-15 with 128 for blinking; the background takes 0-7.
void textcolor(int c)
{
    pc::service();
    scr.attr = uint8_t((scr.attr & 0x70) | (c & 0x8F));
}

void textbackground(int c)
{
    pc::service();
    scr.attr = uint8_t((scr.attr & 0x8F) | (c & 0x07) << 4);
}

int cprintf(const char *fmt, ...)
{
    pc::service();
    va_list ap;
    va_start(ap, fmt);
    const std::string s = format(fmt, ap);
    va_end(ap);
    write(s, lineend::down);
    return int(s.size());
}

// Returns the last character written, as the library's does.
int cputs(const char *s)
{
    pc::service();
    const std::string_view text(s);
    write(text, lineend::down);
    return text.empty() ? 0 : uint8_t(text.back());
}

int tprintf(const char *fmt, ...)
{
    pc::service();
    va_list ap;
    va_start(ap, fmt);
    const std::string s = format(fmt, ap);
    va_end(ap);
    write(s, lineend::newline);
    return int(s.size());
}

int cscanf(const char *fmt, ...)
{
    pc::service();
    const std::string line = readline();
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsscanf(line.c_str(), fmt, ap);
    va_end(ap);
    return n > 0 ? n : 0;
}

int biosvideomode() { return scr.graphics ? 0x10 : 3; }

void bioscursor(int &col, int &row)
{
    col = scr.col;
    row = scr.row;
}

char peektext(int col, int row)
{
    if (col < 0 || col >= COLS || row < 0 || row >= ROWS)
        return ' ';
    return char(scr.cells[size_t(row * COLS + col)].ch);
}

void setcursorshape(int start, int end)
{
    pc::service();
    scr.shapestart = start & 0xFF;
    scr.shapeend = end & 0xFF;
    ++scr.changes;
}

namespace pc {

const textcell *textcells() { return scr.cells.data(); }
int cursorcol() { return scr.col; }
int cursorrow() { return scr.row; }

void cursorshape(int &start, int &end)
{
    start = scr.shapestart;
    end = scr.shapeend;
}

bool cursorvisible() { return (scr.shapestart & 0x20) == 0 && (scr.shapestart & 0x1F) < CELLLINES; }

bool graphicsmode() { return scr.graphics; }

// Setting the text mode clears the screen, as the BIOS mode set does.
void setgraphicsmode(bool on)
{
    // The text screen keeps what it held while the graphics were shown.
    if (scr.graphics && !on)
        endline();
    scr.graphics = on;
    ++scr.changes;
}

void endtextcopy() { endline(); }

void resettextscreen()
{
    const uint64_t changes = scr.changes;   // counts only go up: a face compares them
    scr = screen{};
    scr.changes = changes;
    blank(0, COLS * ROWS);
}

uint64_t textchanges() { return scr.changes; }

char32_t cp437(uint8_t ch)
{
    static constexpr char16_t low[32] = {
        0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
        0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
        0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
        0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    };
    static constexpr char16_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    };
    if (ch < 0x20)
        return low[ch];
    if (ch == 0x7F)
        return 0x2302;
    if (ch >= 0x80)
        return high[ch - 0x80];
    return ch;
}

} // namespace pc
