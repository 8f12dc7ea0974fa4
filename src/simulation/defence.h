// Planet defences.
#pragma once

#include "world/world.h"

extern const int16_t armytypes[9];

// The planets of that race defend themselves against v from now on.
void markhostile(VESSEL &v, int16_t armytype);

void defendsystems();
int hostile(int star, int planet, PLAYER *p);
void defendplanet(int s, int p, PLAYER *pl);
int16_t intercept(const VESSEL &ship, const PLANET &p, int16_t &timer);
int32_t intercept2(int32_t tx, int32_t ty, int32_t th, int32_t tv,
                   int32_t ix, int32_t iy, int32_t &ih, int32_t iv);
// power is 2 x the planet's armies here, or the message's byte x 256 there:
// up to 65,534, more than a 16-bit count holds.
void execplanetphasermsg(int16_t px, int16_t py, int16_t angle, int32_t power);
