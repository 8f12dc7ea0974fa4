// The host's save of the galaxy every ten minutes: universe.dat is copied to
// universe.bak and written anew from systm.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/datafile.h"
#include "world/universe.h"
#include "world/world.h"

namespace {

const char *const UNIVERSE = "universe.dat";
const char *const BACKUP = "universe.bak";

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
    const bool written = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(tmp.c_str(), path) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

void universebackup()
{
    const databytes previous = readdatafile(UNIVERSE);
    if (!datafileswritable())
        return;
    if (previous.from == datafrom::file && !replacefile(BACKUP, [&](std::FILE *f) {
            std::fwrite(previous.bytes.data(), 1, previous.bytes.size(), f);
        }))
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
