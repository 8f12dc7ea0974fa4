// The "!" commands: a command word, a blank, then a number or an expression
// of star and planet names.
#include "input/commands.h"

#include <cctype>
#include <cstring>

#include "display/tactical.h"
#include "input/keyboard.h"
#include "link/mail.h"
#include "link/messages.h"
#include "simulation/armies.h"
#include "simulation/motion.h"
#include "simulation/shipsystems.h"
#include "simulation/torpedoes.h"
#include "world/trig.h"
#include "world/world.h"

const cmd_list cmdlist[15] = {
    {0, "!h"}, {1, "!w"}, {2, "!v"}, {3, "!n"}, {4, "!o"},
    {5, "!s"}, {6, "!j"}, {7, "!t"}, {8, "!d"}, {9, "!p"},
    {10, "!c"}, {11, "!bu"}, {12, "!bd"}, {13, "!i"}, {14, "!sl"},
};

namespace {

constexpr int16_t EXPRERROR = -1;
constexpr size_t MAXWORD = 19;   // command words and names are shorter than 20

const char *skipblanks(const char *s)
{
    while (*s == ' ')
        ++s;
    return s;
}

size_t wordlength(const char *s)
{
    const char *blank = std::strchr(s, ' ');
    return blank ? size_t(blank - s) : std::strlen(s);
}

bool isdigitchar(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Whether the text, after blanks, begins as a number: a sign or a digit,
// then a digit.
bool startsnumber(const char *s)
{
    s = skipblanks(s);
    if (*s == '-' || *s == '+')
        ++s;
    return isdigitchar(*s);
}

// A decimal number after blanks, with an optional sign; what follows its
// digits is left for the caller.  A number outside the 16-bit range is
// refused like text that is no number at all.
const char *readnumber(const char *s, int16_t &n)
{
    if (!startsnumber(s))
        return nullptr;
    s = skipblanks(s);
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    int32_t v = 0;
    for (; isdigitchar(*s); ++s) {
        v = v * 10 + (*s - '0');
        if (v > 32768)
            return nullptr;
    }
    if (negative)
        v = -v;
    if (v > 32767)
        return nullptr;
    n = int16_t(v);
    return s;
}

void setcourse(const char *arg)
{
    const int16_t v = parseexpr(arg);
    if (v == EXPRERROR)
        reporterr("Error in course command.");
    else
        thisplayer->ship.head = reducedeg(v);
}

// A negative warp is no speed at all: it is refused like a missing number.
void setwarp(const char *arg)
{
    int16_t n;
    if (!readnumber(arg, n) || n < 0) {
        reporterr("Error in warp command.");
        return;
    }
    VESSEL &me = thisplayer->ship;
    me.vel = int16_t(2 * int32_t(n) % (me.maxwarp + 2));   // one past the top warp stops the ship
}

void setview(const char *arg)
{
    int16_t n;
    if (!readnumber(arg, n)) {
        reporterr("Error in view command.");
        return;
    }
    switch (n % 4) {
    case 0: case 1: setperspect(4000); break;
    case 2: setperspect(10000); break;
    case 3: setperspect(40000); break;
    default: setperspect(perspect); break;   // a negative view keeps the scale
    }
}

void togglenames(int16_t &flag) { flag = flag == 0 ? 1 : 0; }

// Shields to zero, then up n rem 11 steps as far as fuel and heat allow.
void setshields(const char *arg)
{
    int16_t n;
    if (!readnumber(arg, n)) {
        reporterr("Error in shield command.");
        return;
    }
    for (int i = 0; i < 11; ++i)
        updateshieldsnhull(thisplayer, 0);
    for (int i = 0; i < n % 11; ++i)
        updateshieldsnhull(thisplayer, 1);
}

void programtorplaunch(const char *arg)
{
    const int16_t v = parseexpr(arg);
    if (v == EXPRERROR)
        reporterr("Error in torp command.");
    else
        torpshotat(reducedeg(v));
}

void programtorpdet(const char *arg)
{
    int16_t n;
    if (!readnumber(arg, n)) {
        reporterr("Error in detonate command.");
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (thisplayer->ship.torpsout != 0) {
            senddetonatemsg(thisplayer, 0);
            detonatetorp(thisplayer, 0, 1, 1);
        }
    }
}

// The phaser takes a plain number, not an expression.
void programphaser(const char *arg)
{
    int16_t n;
    if (!readnumber(arg, n))
        reporterr("Error in phaser command.");
    else
        phasershotat(reducedeg(n));
}

} // namespace

uint16_t getcmdnum(const char *cmdline)
{
    const size_t len = wordlength(cmdline);
    if (len > MAXWORD)
        return 15;
    for (const cmd_list &row : cmdlist)
        if (std::strlen(row.cmd) == len && std::strncmp(row.cmd, cmdline, len) == 0)
            return row.cmd_num;
    return 15;
}

void execcmd(const char *cmdline, uint16_t cmdnum)
{
    const char *arg = cmdline + wordlength(cmdline);
    switch (cmdnum) {
    case 0: setcourse(arg); break;
    case 1: setwarp(arg); break;
    case 2: setview(arg); break;
    case 3: togglenames(nameson); break;
    case 4: tendorbiter(thisplayer); break;
    case 5: setshields(arg); break;
    case 6:
        execjump();
        sendvectormsg(thisplayer);
        break;
    case 7: programtorplaunch(arg); break;
    case 8: programtorpdet(arg); break;
    case 9: programphaser(arg); break;
    case 10:
        updatecloak(thisplayer);
        sendstatusmsg(thisplayer);
        break;
    case 11: beam_up(); break;
    case 12: beam_down(); break;
    default: break;   // "!i", "!sl" and unknown words do nothing
    }
}

int16_t parseexpr(const char *cmdline)
{
    int16_t b, n;
    char op;
    if (const char *after = name(cmdline, b)) {
        const char *rest = operator_(after, op);
        if (!rest)
            return b;
        if (!readnumber(rest, n))
            return EXPRERROR;
        return int16_t(op == '+' ? b + n : b - n);
    }
    if (startsnumber(cmdline)) {
        const char *after = readnumber(cmdline, n);
        if (!after)
            return EXPRERROR;   // too large for a bearing's arithmetic
        const char *rest = operator_(after, op);
        if (!rest)
            return n;
        if (!name(rest, b))
            return EXPRERROR;
        const int32_t v = op == '+' ? n + b : n - b;
        return int16_t(v < 0 ? v + 360 : v);
    }
    return 0;   // neither a name nor a number: bearing 0, and no complaint
}

const char *name(const char *cmdline, int16_t &val)
{
    val = 0;
    const char *word = skipblanks(cmdline);
    const size_t len = wordlength(word);
    if (len == 0 || len > MAXWORD)
        return nullptr;
    char text[MAXWORD + 1];
    std::memcpy(text, word, len);
    text[len] = '\0';
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    for (const ltable &row : names) {
        if (std::strcmp(row.name, text) != 0)
            continue;
        if (row.type == 3)
            return nullptr;   // "ship" is no place to aim at
        const VESSEL &me = thisplayer->ship;
        val = findangle(wrapdiff(row.body->y, me.y), wrapdiff(row.body->x, me.x));
        return word + len;
    }
    return nullptr;
}

const char *operator_(const char *cmdline, char &op)
{
    const char *s = skipblanks(cmdline);
    if (*s != '+' && *s != '-')
        return nullptr;
    op = *s;
    return s + 1;
}
