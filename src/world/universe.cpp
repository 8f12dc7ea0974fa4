// universe.dat: forty text records, one per star or planet, system by system.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine.h"
#include "world/builtin.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

const char *const UNIVERSE = "universe.dat";
const char *const BACKUP = "universe.bak";

bool readwhole(const char *path, std::string &out)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

[[noreturn]] void unusable(int record, const char *what)
{
    std::fprintf(stderr, "%s: record %d: %s\n", UNIVERSE, record, what);
    pcexit(2);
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
        b.id = number();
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

void writebody(std::FILE *f, const BODY &b, int16_t tail1, int16_t tail2)
{
    std::fprintf(f, "%12s %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d\r\n",
                 b.name, b.id, b.cls, b.radius, b.angle, b.inc, b.x, b.y, b.head, tail1, tail2);
}

// Writes path through a temporary file renamed over it, so that a program
// killed while saving leaves the old file or the new one, never half of one.
template <typename Fill>
bool replacefile(const char *path, Fill fill)
{
    const std::string tmp = std::string(path) + ".new";
    std::FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    fill(f);
    const bool ok = !std::ferror(f) && std::fclose(f) == 0;
    if (!ok || std::rename(tmp.c_str(), path) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

void universereadin()
{
    std::string text;
    if (!readwhole(UNIVERSE, text)) {
        if (errno != ENOENT) {
            std::fprintf(stderr, "%s: cannot read: %s\n", UNIVERSE, std::strerror(errno));
            pcexit(2);
        }
        std::fprintf(stderr, "%s: not found, using the built-in galaxy\n", UNIVERSE);
        text.assign(reinterpret_cast<const char *>(builtin_universe), builtin_universe_size);
    }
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

void universebackup()
{
    std::string previous;
    if (readwhole(UNIVERSE, previous)
        && !replacefile(BACKUP, [&](std::FILE *f) { std::fwrite(previous.data(), 1, previous.size(), f); }))
        std::fprintf(stderr, "%s: cannot write the backup: %s\n", BACKUP, std::strerror(errno));
    const bool saved = replacefile(UNIVERSE, [](std::FILE *f) {
        for (const auto &sys : systm) {
            writebody(f, sys.star.mass, sys.star.xc, sys.star.yc);
            for (const auto &pl : sys.planet)
                writebody(f, pl.mass, pl.armies, pl.armytype);
        }
    });
    if (!saved)
        std::fprintf(stderr, "%s: cannot save the galaxy: %s\n", UNIVERSE, std::strerror(errno));
}
