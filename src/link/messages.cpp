// The game messages: each sender builds its kind in msg byte by byte and
// hands it to the packet layer; each handler applies a received kind to this
// machine's copy of the other ship or to the galaxy.
//
// Every handler takes what it needs out of msg before it calls anything that
// may send, since a send builds its own message in the same buffer.
#include "link/messages.h"

#include <algorithm>

#include "display/tactical.h"
#include "link/kinds.h"
#include "link/packet.h"
#include "simulation/damage.h"
#include "simulation/motion.h"
#include "simulation/torpedoes.h"

message msg;

namespace {

// A 9-bit field and a 7-bit field in one word, the first from bit 0.
uint16_t pack97(int16_t low, int16_t high) { return uint16_t((low & 0x1FF) | (high & 0x7F) << 9); }

void begin(uint8_t msgid, int16_t shipid)
{
    msg.ioline[0] = msgid;
    msg.ioline[1] = uint8_t(shipid);
}

// Every kind goes out at its own length.
void send() { sendpacket(msg.ioline, msg_length(msg.ioline[0])); }

// The other machine's ship named by byte 1, or null when the id is out of
// range or unknown.  A message about our own ship is refused too: this
// machine alone decides where its ship is and what befalls it.
PLAYER *peership()
{
    const uint8_t id = msg.ioline[1];
    PLAYER *p = id < NSHIPIDS ? pmap[id] : nullptr;
    return p == thisplayer ? nullptr : p;
}

// The planet named by bytes 2 and 3, or null when no such slot exists.
PLANET *namedplanet()
{
    const uint8_t star = msg.ioline[2], planet = msg.ioline[3];
    return star < NSYSTEMS && planet < 3 ? &systm[star].planet[planet] : nullptr;
}

// Where the message puts its ship: bytes 2-5 (kinds 1, 2, 3 and 6).
void placeship(PLAYER *p)
{
    p->ship.x = int16_t(getword(2));
    p->ship.y = int16_t(getword(4));
}

// Kinds 1, 2 and 3 pack a 9-bit heading or bearing and a 7-bit value into
// bytes 6-7.  An angle from 360 up would index past the angle tables: false.
bool aimword(int16_t &angle, int16_t &value)
{
    const uint16_t w = getword(6);
    angle = int16_t(w & 0x1FF);
    value = int16_t(w >> 9);
    return angle < 360;
}

} // namespace

void sendvectormsg(PLAYER *p)
{
    const VESSEL &v = p->ship;
    begin(VECTOR, v.id);
    putword(2, uint16_t(v.x));
    putword(4, uint16_t(v.y));
    putword(6, pack97(v.head, v.vel));
    send();
}

void sendlaunchmsg(PLAYER *p)
{
    const VESSEL &v = p->ship;
    begin(LAUNCH, v.id);
    putword(2, uint16_t(v.x));
    putword(4, uint16_t(v.y));
    putword(6, pack97(v.lastbearing, v.maxtorps));
    send();
}

void sendpshootmsg()
{
    const VESSEL &v = thisplayer->ship;
    begin(PHASER, v.id);
    putword(2, uint16_t(v.x));
    putword(4, uint16_t(v.y));
    putword(6, pack97(v.lastbearing, v.secsshot));
    send();
}

void senddetonatemsg(PLAYER *shooter, int objnum)
{
    const TORP &t = shooter->torps[objnum];
    begin(DETONATE, shooter->ship.id);
    putword(2, uint16_t(t.x));
    putword(4, uint16_t(t.y));
    msg.ioline[6] = uint8_t(objnum);
    send();
}

void sendstatusmsg(PLAYER *p)
{
    const VESSEL &v = p->ship;
    begin(STATUS, v.id);
    putword(2, uint16_t(v.sstat));
    putword(4, uint16_t(v.hstat));
    putword(6, uint16_t((v.sup & 15) | (v.cloaked & 15) << 4 | (v.armies & 0xFF) << 8));
    send();
}

void sendorbitmsg()
{
    const VESSEL &v = thisplayer->ship;
    begin(ORBIT, v.id);
    putword(2, uint16_t(v.x));
    putword(4, uint16_t(v.y));
    send();
}

void sendminutealarm()
{
    msg.ioline[0] = ALARM;
    send();
}

void sendnewplayermsg(uint8_t team)
{
    begin(NEWPLAYER, team);
    send();
}

void sendplanetphasermsg(const PLANET &p, int16_t angle, int32_t power)
{
    // The byte is the power over 256, unsigned: 32,767 armies' 65,534 is 255.
    begin(PLANETPHASER, int16_t(std::clamp<int32_t>(power / 256, 0, 255)));
    putword(2, uint16_t(p.mass.x));
    putword(4, uint16_t(p.mass.y));
    putword(6, uint16_t(angle));
    send();
}

void sendplanettorpmsg(int star, int planet, int16_t angle)
{
    begin(PLANETTORP, thisplayer->ship.id);
    msg.ioline[2] = uint8_t(star);
    msg.ioline[3] = uint8_t(planet);
    putword(4, uint16_t(angle));
    msg.ioline[6] = uint8_t(thisplayer->ptorpsout - 1);
    send();
}

void sendplanetdetonatemsg(int16_t xcor, int16_t ycor, int objnum)
{
    begin(PLANETDETONATE, thisplayer->ship.id);
    putword(2, uint16_t(xcor));
    putword(4, uint16_t(ycor));
    msg.ioline[6] = uint8_t(objnum);
    send();
}

void sendbeammsg(int star, int planet, int count, int type)
{
    begin(BEAM, thisplayer->ship.id);
    msg.ioline[2] = uint8_t(star);
    msg.ioline[3] = uint8_t(planet);
    msg.ioline[4] = uint8_t(int8_t(count));
    msg.ioline[5] = uint8_t(type);
    send();
}

void sendphitmsg(int star, int planet, int16_t count)
{
    begin(PLANETARMIES, thisplayer->ship.id);
    msg.ioline[2] = uint8_t(star);
    msg.ioline[3] = uint8_t(planet);
    putword(4, uint16_t(count));
    send();
}

void execvectormsg()
{
    PLAYER *p = peership();
    int16_t head, vel;
    if (!p || !aimword(head, vel))
        return;
    placeship(p);
    p->ship.head = head;
    p->ship.vel = vel;
}

void execlaunchtorpmsg()
{
    PLAYER *p = peership();
    int16_t bearing, maxtorps;
    // A torpedo count of 0 would divide by zero in the torpedo's strength.
    if (!p || p->ship.torpsout >= MAXTORPS || !aimword(bearing, maxtorps) || maxtorps == 0)
        return;
    placeship(p);
    p->ship.lastbearing = bearing;
    p->ship.maxtorps = maxtorps;
    launchtorp(p);
}

void execshootphasermsg()
{
    PLAYER *p = peership();
    int16_t bearing, secsshot;
    if (!p || !aimword(bearing, secsshot))
        return;
    placeship(p);
    p->ship.lastbearing = bearing;
    p->ship.secsshot = secsshot;
    displayphaser(p, p->ship.lastbearing);
    phaserhit(p);
}

void execdetonatemsg()
{
    PLAYER *p = peership();
    const uint8_t objnum = msg.ioline[6];
    if (!p || objnum >= p->ship.torpsout)
        return;
    p->torps[objnum].x = int16_t(getword(2));
    p->torps[objnum].y = int16_t(getword(4));
    detonatetorp(p, objnum, 0, 1);
}

void execstatusmsg()
{
    PLAYER *p = peership();
    if (!p)
        return;
    const uint16_t w = getword(6);
    p->ship.sstat = int16_t(getword(2));
    p->ship.hstat = int16_t(getword(4));
    p->ship.sup = int16_t(w & 15);
    p->ship.cloaked = int16_t(w >> 4 & 15);
    p->ship.armies = int16_t(w >> 8);
    if (p->ship.hstat < 0)
        ++thisplayer->ship.wins;
}

void execorbitermsg()
{
    PLAYER *p = peership();
    if (!p)
        return;
    placeship(p);
    tendorbiter(p);
}

void execplanettorpmsg()
{
    const uint16_t angle = getword(4);
    if (!peership() || !namedplanet() || angle >= 360)
        return;
    launchpeerplanettorp(msg.ioline[2], msg.ioline[3], int16_t(angle), msg.ioline[1], msg.ioline[6]);
}

void execplanetdetonatemsg()
{
    if (peership())
        detonateplanettorp(msg.ioline[1], msg.ioline[6]);
}

void execbeammsg()
{
    PLAYER *p = peership();
    PLANET *pl = namedplanet();
    const int8_t count = int8_t(msg.ioline[4]);
    const uint8_t type = msg.ioline[5];
    // The race indexes the race tables: 0 (nonaligned) to 8.
    if (!p || !pl || type > 8)
        return;
    p->ship.armies = int16_t(p->ship.armies + count);
    pl->armies = int16_t(pl->armies + count);
    if (pl->armies != 0)
        pl->armytype = type;
}

void execphitmsg()
{
    PLANET *pl = namedplanet();
    if (peership() && pl)
        pl->armies = int16_t(getword(4));
}
