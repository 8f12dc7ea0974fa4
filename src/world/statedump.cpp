// The game state as one JSON object, for the tests that watch the programs
// from outside.
#include "world/statedump.h"

#include <cstdio>

#include "link/mail.h"
#include "link/packet.h"
#include "programs/role.h"
#include "world/world.h"

namespace {

void putstring(std::FILE *f, const char *s, size_t max)
{
    std::fputc('"', f);
    for (size_t i = 0; i < max && s[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\')
            std::fprintf(f, "\\%c", c);
        else if (c < 0x20 || c >= 0x7f)
            std::fprintf(f, "\\u%04x", c);
        else
            std::fputc(c, f);
    }
    std::fputc('"', f);
}

void putbody(std::FILE *f, const BODY &b)
{
    std::fprintf(f, "\"name\":");
    putstring(f, b.name, sizeof b.name);
    std::fprintf(f, ",\"id\":%d,\"class\":%d,\"x\":%d,\"y\":%d,\"head\":%d,\"radius\":%d,\"angle\":%d,\"inc\":%d",
                 b.id, b.cls, b.x, b.y, b.head, b.radius, b.angle, b.inc);
}

void putship(std::FILE *f, const PLAYER *p)
{
    const VESSEL &v = p->ship;
    std::fprintf(f,
                 "{\"slot\":%d,\"id\":%d,\"x\":%d,\"y\":%d,\"head\":%d,\"vel\":%d,\"sstat\":%d,\"hstat\":%d,"
                 "\"fuel\":%d,\"etmp\":%d,\"cloaked\":%d,\"wins\":%d,\"losses\":%d,\"armies\":%d,"
                 "\"torpsout\":%d,\"inorbit\":%d,\"lastbearing\":%d,\"maxwarp\":%d}",
                 int(p - player), v.id, v.x, v.y, v.head, v.vel, v.sstat, v.hstat, v.fuel, int(v.etmp),
                 v.cloaked, v.wins, v.losses, v.armies, v.torpsout, v.inorbit, v.lastbearing, v.maxwarp);
}

} // namespace

void writestatedump(const char *path)
{
    std::FILE *f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write the state dump\n", path);
        return;
    }
    std::fprintf(f, "{\"role\":\"%s\",\"connected\":%d,\"downloaded\":%d,\"playercnt\":%d,\n\"ships\":[",
                 rolename, connected, downloaded, playercnt);
    if (thisplayer) {
        const PLAYER *p = thisplayer;
        int guard = 0;
        do {
            std::fprintf(f, "%s\n", p == thisplayer ? "" : ",");
            putship(f, p);
            p = p->ship.next;
        } while (p && p != thisplayer && ++guard < NPLAYERS);
    }
    std::fprintf(f, "],\n\"systems\":[");
    for (int s = 0; s < NSYSTEMS; ++s) {
        const SYSTEM &sys = systm[s];
        std::fprintf(f, "%s\n{\"star\":{", s ? "," : "");
        putbody(f, sys.star.mass);
        std::fprintf(f, ",\"xc\":%d,\"yc\":%d},\"planets\":[", sys.star.xc, sys.star.yc);
        for (int k = 0; k < 3; ++k) {
            std::fprintf(f, "%s{", k ? "," : "");
            putbody(f, sys.planet[k].mass);
            std::fprintf(f, ",\"armies\":%d,\"armytype\":%d}", sys.planet[k].armies, sys.planet[k].armytype);
        }
        std::fprintf(f, "]}");
    }
    int ptorps = 0;
    for (const PTORP *t = torplist; t; t = t->next)
        ++ptorps;
    std::fprintf(f, "],\n\"ptorps\":%d,\n\"link\":{\"out_sequence\":%d,\"in_sequence\":%d},\n", ptorps,
                 out_sequence, in_sequence);
    std::fprintf(f, "\"mail\":{\"front\":%d,\"rear\":%d,\"msgs\":[", messages.front, messages.rear);
    for (int i = 0; i < 12; ++i) {
        if (i)
            std::fputc(',', f);
        putstring(f, messages.msgs[i], sizeof messages.msgs[i]);
    }
    std::fprintf(f, "]}}\n");
    std::fclose(f);
}
