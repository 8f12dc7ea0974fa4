// Ship torpedoes and planet torpedoes.
#pragma once

#include "world/world.h"

int launchtorp(PLAYER *p);
void updatetorps(PLAYER *p);
void detonatetorp(PLAYER *p, int torpnum, int ckplanets, int calldie);
int launchplanettorp(int s, int pl, int16_t a, int16_t ticks);
// The other machine's planet torpedo, announced by it: it flies here and
// that machine's word detonates it, or the end of the longest run a planet
// gives.  0 when the other machine already has as many in flight as its
// planets could fire.
int launchpeerplanettorp(int s, int pl, int16_t a, int16_t playerid, int16_t torpid);
void updateplanettorps();
void detonateplanettorp(int16_t playerid, int16_t torpid);
void detonateplanettorp2(PTORP *tlast, PTORP *t, int16_t x, int16_t y);
