// universe.dat: forty text records, one per star or planet, system by system.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/datafile.h"
#include "programs/role.h"
#include "world/builtin.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

const char *const UNIVERSE = "universe.dat";

// Record n (from 1) is the body that row n - 1 of the name table names.
[[noreturn]] void unusable(int record, const char *what)
{
    char where[120];
    std::snprintf(where, sizeof where, "record %d (%s): %s", record, names[record - 1].name, what);
    unusabledatafile(UNIVERSE, where, universeadvice);
}

// Reads "%s %d %d %d %d %d %d %d %d %d %d": a word, then ten decimal numbers,
// with any white space (line breaks too) between them.
struct recordreader {
    const char *at;
    int record = 0;

    void skipspace()
    {
        while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n' || *at == '\f' || *at == '\v')
            ++at;
    }

    void word(char name[15])
    {
        skipspace();
        const char *start = at;
        while (*at && !std::strchr(" \t\r\n\f\v", *at))
            ++at;
        const size_t len = size_t(at - start);
        if (len == 0)
            unusable(record, "the file ends before this record");
        if (len > 14)
            unusable(record, "name longer than 14 characters");
        std::memcpy(name, start, len);
        name[len] = '\0';
        if (std::strcmp(name, names[record - 1].name) != 0)
            unusable(record, "not the name of this body");
    }

    int16_t number()
    {
        skipspace();
        if (!*at)
            unusable(record, "the file ends inside this record");
        char *end;
        errno = 0;
        const long v = std::strtol(at, &end, 10);
        if (end == at || (*end && !std::strchr(" \t\r\n\f\v", *end)))
            unusable(record, "a field that is not a whole number");
        if (errno || v < INT16_MIN || v > INT16_MAX)
            unusable(record, "a number outside -32768..32767");
        at = end;
        return int16_t(v);
    }

    void body(BODY &b, int16_t &tail1, int16_t &tail2)
    {
        ++record;
        word(b.name);
        // A body's id is its place in the galaxy, as the name table counts.
        b.id = number();
        if (b.id != record - 1)
            unusable(record, "an id that is not this body's place");
        b.cls = number();
        b.radius = number();
        b.angle = number();
        b.inc = number();
        b.x = number();
        b.y = number();
        b.head = number();
        tail1 = number();
        tail2 = number();
    }
};

} // namespace

void universereadin()
{
    const std::string_view builtin = builtincopy(builtin_universe, builtin_universe_size);
    const databytes file = readdatafile(UNIVERSE, &builtin);
    if (file.from == datafrom::error)
        unusabledatafile(UNIVERSE, "cannot read: " + file.error, universeadvice);
    if (file.from == datafrom::builtin)
        std::fprintf(stderr, "%s: not found, using the built-in galaxy\n", UNIVERSE);
    const std::string &text = file.bytes;
    if (text.find('\0') != std::string::npos)
        unusable(1, "not a text file");
    recordreader in{text.c_str()};
    for (auto &sys : systm) {
        in.body(sys.star.mass, sys.star.xc, sys.star.yc);
        for (auto &pl : sys.planet) {
            in.body(pl.mass, pl.armies, pl.armytype);
            pl.body = &sys.star.mass;
        }
    }
}
