// The galaxy as the 2,920-byte image that crosses the link: ten records of
// 292 bytes, 16-bit fields little-endian.  Icon and star references travel as
// zero words; the receiver keeps its own.
#include <cstring>
#include "world/world.h"

namespace {

// A body takes 16 bytes of name, three 10-byte icon entries and ten 2-byte fields: 16 + 30 + 20 =
// 66. A planet adds armies, armytype and four zero bytes, so a system record comes to 66 + 4 + 3 *
// 74 = 292.
constexpr int BODYBYTES = 66;
constexpr int PLANETBYTES = 74;

void put16(uint8_t *at, int16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(uint16_t(v) >> 8);
}

// Bytes FF FF combine to 65535, which the conversion wraps to -1, so negative values survive the
// trip.
int16_t get16(const uint8_t *at) { return int16_t(at[0] | at[1] << 8); }

void packbody(uint8_t *at, const BODY &b)
{
    // The clear supplies byte 15, which the 15-byte name leaves over, and the four reference bytes
    // that end each icon entry.
    std::memset(at, 0, BODYBYTES);
    std::memcpy(at, b.name, sizeof b.name);
    for (int i = 0; i < 3; ++i) {
        put16(at + 16 + 10 * i, b.image[i].xoffset);
        put16(at + 18 + 10 * i, b.image[i].yoffset);
        put16(at + 20 + 10 * i, int16_t(b.image[i].size));
    }
    // unpackbody lists the same fields in the same order; a change to one list must be made in the
    // other.
    const int16_t fields[] = {b.sx, b.sy, b.id, b.cls, b.x, b.y, b.head, b.radius, b.angle, b.inc};
    for (int i = 0; i < 10; ++i)
        put16(at + 46 + 2 * i, fields[i]);
}

void unpackbody(const uint8_t *at, BODY &b)
{
    std::memcpy(b.name, at, sizeof b.name);
    // Ends the name even when the received bytes hold no zero.
    b.name[sizeof b.name - 1] = '\0';
    int16_t *fields[] = {&b.sx, &b.sy, &b.id, &b.cls, &b.x, &b.y, &b.head, &b.radius, &b.angle, &b.inc};
    for (int i = 0; i < 10; ++i)
        *fields[i] = get16(at + 46 + 2 * i);
}

} // namespace

void packsystm(uint8_t out[SYSTMBYTES])
{
    for (int s = 0; s < NSYSTEMS; ++s) {
        uint8_t *rec = out + s * SYSTEMBYTES;
        packbody(rec, systm[s].star.mass);
        put16(rec + 66, systm[s].star.xc);
        put16(rec + 68, systm[s].star.yc);
        for (int k = 0; k < 3; ++k) {
            uint8_t *pl = rec + 70 + PLANETBYTES * k;
            packbody(pl, systm[s].planet[k].mass);
            put16(pl + 66, systm[s].planet[k].armies);
            put16(pl + 68, systm[s].planet[k].armytype);
            std::memset(pl + 70, 0, 4);
        }
    }
}

void unpacksystm(const uint8_t in[SYSTMBYTES])
{
    for (int s = 0; s < NSYSTEMS; ++s) {
        const uint8_t *rec = in + s * SYSTEMBYTES;
        unpackbody(rec, systm[s].star.mass);
        systm[s].star.xc = get16(rec + 66);
        systm[s].star.yc = get16(rec + 68);
        for (int k = 0; k < 3; ++k) {
            const uint8_t *pl = rec + 70 + PLANETBYTES * k;
            unpackbody(pl, systm[s].planet[k].mass);
            systm[s].planet[k].armies = get16(pl + 66);
            systm[s].planet[k].armytype = get16(pl + 68);
            // The image carries zeros for this pointer, so it is set to the star in this program's
            // own table.
            systm[s].planet[k].body = &systm[s].star.mass;
        }
    }
}
