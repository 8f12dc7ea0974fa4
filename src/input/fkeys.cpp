// The forty function-key macros: F1-F10 alone and with Shift, Ctrl and Alt,
// each up to 80 keystrokes replayed through the key map.
#include "input/fkeys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/keyboard.h"
#include "platform/datafile.h"
#include "world/builtin.h"

int16_t fkeys[40][80];

namespace {

const char *const KEYDEFS = "keydefs.dat";

constexpr int ROWS = 40, ENTRIES = 80;

// The file's numbers in row-major order.  A token that is no keystroke code
// (not a number, or outside the 16-bit codes) ends the table there; what is
// not read stays 0.  The message names the token by its place only: a
// damaged file's bytes are nothing to put on a terminal.
void readkeycodes(const std::string &text)
{
    const char *at = text.data(), *const end = text.data() + text.size();
    for (int n = 0; n < ROWS * ENTRIES; ++n) {
        while (at < end && std::isspace(static_cast<unsigned char>(*at)))
            ++at;
        if (at == end)
            return;   // a short file: the remaining rows stay empty
        const bool negative = *at == '-';
        if (*at == '-' || *at == '+')
            ++at;
        int32_t v = 0;
        bool digits = false, inrange = true;
        for (; at < end && std::isdigit(static_cast<unsigned char>(*at)); ++at) {
            digits = true;
            v = v * 10 + (*at - '0');
            if (v > 65535)
                inrange = false, v = 65535;
        }
        if (negative)
            v = -v;
        if (!digits) {
            std::fprintf(stderr, "%s: word %d is not a number; the macros stop there\n", KEYDEFS, n + 1);
            return;
        }
        if (!inrange || v < -32768) {
            std::fprintf(stderr,
                         "%s: number %d is outside the keystroke codes (-32768 to 65535); the macros stop there\n",
                         KEYDEFS, n + 1);
            return;
        }
        fkeys[n / ENTRIES][n % ENTRIES] = int16_t(v);
    }
}

} // namespace

void loadkeydefs()
{
    std::memset(fkeys, 0, sizeof fkeys);
    const std::string_view builtin = builtincopy(builtin_keydefs, builtin_keydefs_size);
    const databytes file = readdatafile(KEYDEFS, &builtin);
    if (file.from == datafrom::error) {
        std::fprintf(stderr, "%s: cannot be read (%s), the function keys are empty\n", KEYDEFS, file.error.c_str());
        return;
    }
    if (file.from == datafrom::builtin)
        std::fprintf(stderr, "%s: not found, using the built-in function keys\n", KEYDEFS);
    readkeycodes(file.bytes);
}

int execfkey(uint16_t keypressed)
{
    if ((keypressed & 0xFF) != 0)
        return 0;
    const int scan = keypressed >> 8;
    // F1-F10 are scans 59-68; Shift, Ctrl and Alt with them are 84-113; the
    // cursor and keypad keys between them are no function keys.
    int row;
    if (scan >= 59 && scan <= 68)
        row = scan - 59;
    else if (scan >= 84 && scan <= 113)
        row = scan - 74;
    else
        return 0;
    for (int i = 0; i < ENTRIES && fkeys[row][i] != 0; ++i)
        executekey(uint16_t(fkeys[row][i]));
    return 1;
}
