// The host's save of the galaxy every ten minutes: universe.dat is copied to
// universe.bak and written anew from systm.
#include <algorithm>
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

void writebody(std::string &out, const BODY &b, int16_t tail1, int16_t tail2)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line,
                                "%12s %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d %7.6d\r\n", b.name, b.id,
                                b.cls, b.radius, b.angle, b.inc, b.x, b.y, b.head, tail1, tail2);
    out.append(line, n > 0 ? std::min<std::size_t>(std::size_t(n), sizeof line - 1) : 0);
}

} // namespace

void universebackup()
{
    const databytes previous = readdatafile(UNIVERSE);
    if (!datafileswritable())
        return;
    // Each file is written anew and renamed over the old one, so that a
    // program killed or a machine switched off while saving leaves the old
    // file or the new one, never half of one.
    if (previous.from == datafrom::file && !writedatafile(BACKUP, previous.bytes))
        std::fprintf(stderr, "%s: cannot write the backup: %s\n", BACKUP, std::strerror(errno));
    std::string galaxy;
    for (const auto &sys : systm) {
        writebody(galaxy, sys.star.mass, sys.star.xc, sys.star.yc);
        for (const auto &pl : sys.planet)
            writebody(galaxy, pl.mass, pl.armies, pl.armytype);
    }
    if (!writedatafile(UNIVERSE, galaxy))
        std::fprintf(stderr, "%s: cannot save the galaxy: %s\n", UNIVERSE, std::strerror(errno));
}
