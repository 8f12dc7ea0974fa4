// Ship motion, orbits, hyperspace jumps and bearings.
#pragma once

#include "world/world.h"

void updateship(PLAYER *p);
void tendorbiter(PLAYER *p);
BODY *nearestbody(PLAYER *p, int16_t &range);
void increasevelocity();
void decreasevelocity();
void execjump();
int16_t findangle(int16_t dy, int16_t dx);
int16_t hulllimit(const VESSEL &v);   // top speed allowed by the hull's damage
