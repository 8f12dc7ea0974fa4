// The sixteen game messages.
#pragma once

#include <cstdint>
#include "world/world.h"

// The 10-byte message in which every message is built and every received
// one unpacked; kinds are packed and unpacked byte by byte.
union message {
    uint8_t ioline[10];
};
extern message msg;

// Little-endian fields of msg.
inline uint16_t getword(int at) { return uint16_t(msg.ioline[at] | msg.ioline[at + 1] << 8); }
inline void putword(int at, uint16_t v) { msg.ioline[at] = uint8_t(v); msg.ioline[at + 1] = uint8_t(v >> 8); }

void sendvectormsg(PLAYER *p);
void sendlaunchmsg(PLAYER *p);
void sendpshootmsg();
void senddetonatemsg(PLAYER *shooter, int objnum);
void sendstatusmsg(PLAYER *p);
void sendorbitmsg();
void sendminutealarm();
void sendnewplayermsg(uint8_t team);
void sendplanetphasermsg(const PLANET &p, int16_t angle, int32_t power);
void sendplanettorpmsg(int star, int planet, int16_t angle);
void sendplanetdetonatemsg(int16_t xcor, int16_t ycor, int objnum);
void sendbeammsg(int star, int planet, int count, int type);
void sendphitmsg(int star, int planet, int16_t count);

void execvectormsg();
void execlaunchtorpmsg();
void execshootphasermsg();
void execdetonatemsg();
void execstatusmsg();
void execorbitermsg();
void execplanettorpmsg();
void execplanetdetonatemsg();
void execbeammsg();
void execphitmsg();
