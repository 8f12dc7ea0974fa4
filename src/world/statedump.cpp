// The game state as one JSON object, for the tests that watch the programs
// from outside.  One ship and one system a line, so that two dumps compare
// line by line.
#include "world/statedump.h"

#include <nlohmann/json.hpp>
#include <string>

#include "link/mail.h"
#include "link/packet.h"
#include "loop/mainloop.h"
#include "programs/role.h"
#include "world/world.h"

namespace {

using json = nlohmann::ordered_json;

// A name or a line of the game's 8-bit characters: byte n is character n.
std::string text(const char *s, size_t max)
{
    std::string out;
    for (size_t i = 0; i < max && s[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

json body(const BODY &b)
{
    return {{"name", text(b.name, sizeof b.name)}, {"id", b.id}, {"class", b.cls}, {"x", b.x}, {"y", b.y},
            {"head", b.head}, {"radius", b.radius}, {"angle", b.angle}, {"inc", b.inc}};
}

json ship(const PLAYER *p)
{
    const VESSEL &v = p->ship;
    return {{"slot", int(p - player)}, {"id", v.id},         {"x", v.x},           {"y", v.y},
            {"head", v.head},          {"vel", v.vel},       {"sstat", v.sstat},   {"hstat", v.hstat},
            {"fuel", v.fuel},          {"etmp", v.etmp},     {"cloaked", v.cloaked}, {"wins", v.wins},
            {"losses", v.losses},      {"armies", v.armies}, {"torpsout", v.torpsout}, {"inorbit", v.inorbit},
            {"lastbearing", v.lastbearing}, {"maxwarp", v.maxwarp}};
}

json state()
{
    json ships = json::array();
    if (thisplayer) {
        const PLAYER *p = thisplayer;
        int guard = 0;
        do {
            ships.push_back(ship(p));
            p = p->ship.next;
        } while (p && p != thisplayer && ++guard < NPLAYERS);
    }
    json systems = json::array();
    for (const SYSTEM &sys : systm) {
        json star = body(sys.star.mass);
        star["xc"] = sys.star.xc;
        star["yc"] = sys.star.yc;
        json planets = json::array();
        for (const PLANET &pl : sys.planet) {
            json planet = body(pl.mass);
            planet["armies"] = pl.armies;
            planet["armytype"] = pl.armytype;
            planets.push_back(planet);
        }
        systems.push_back({{"star", star}, {"planets", planets}});
    }
    int ptorps = 0;
    for (const PTORP *t = torplist; t; t = t->next)
        ++ptorps;
    json mail = json::array();
    for (const auto &line : messages.msgs)
        mail.push_back(text(line, sizeof line));
    return {{"role", rolename},
            {"connected", connected},
            {"downloaded", downloaded},
            {"playercnt", playercnt},
            {"ships", ships},
            {"systems", systems},
            {"ptorps", ptorps},
            {"link", {{"out_sequence", out_sequence}, {"in_sequence", in_sequence}, {"foreignalarms", foreignalarms}}},
            {"loop", {{"frames", framecount}, {"ticks", frameticks}}},
            {"mail", {{"front", messages.front}, {"rear", messages.rear}, {"msgs", mail}}}};
}

// Every value as the library writes it (non-ASCII characters escaped); the
// counts on the first line, then one field a line and one ship or system a
// line.
std::string layout(const json &doc)
{
    auto put = [](const json &v) { return v.dump(-1, ' ', true); };
    std::string out = "{";
    int n = 0;
    for (const auto &[key, value] : doc.items()) {
        out += n == 0 ? "" : n < 4 ? "," : ",\n";
        out += put(key) + ":";
        if (value.is_array() && !value.empty() && value.front().is_object()) {
            out += "[";
            for (size_t i = 0; i < value.size(); ++i)
                out += (i ? ",\n" : "\n") + put(value[i]);
            out += "]";
        } else {
            out += put(value);
        }
        ++n;
    }
    return out + "}\n";
}

} // namespace

std::string statedump() { return layout(state()); }
