// Ship torpedoes and planet torpedoes.
#pragma once

#include "world/world.h"

int launchtorp(PLAYER *p);
void updatetorps(PLAYER *p);
void detonatetorp(PLAYER *p, int torpnum, int ckplanets, int calldie);
int launchplanettorp(int s, int pl, int16_t a, int16_t ticks);
// The copy of a planet torpedo that the other machine launched; 0 when the
// other machine already has as many in flight as its planets could fire.
int launchpeerplanettorp(int s, int pl, int16_t a, int16_t playerid, int16_t id);
void updateplanettorps();
void detonateplanettorp(int16_t playerid, int16_t torpid);
void detonateplanettorp2(PTORP *tlast, PTORP *t, int16_t x, int16_t y);
