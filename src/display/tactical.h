// The map of the galaxy in three scales.
#pragma once

#include "world/world.h"

struct screenpoint { int32_t hx, hy; };
screenpoint project(int16_t x, int16_t y);
bool onmap(int32_t hx, int32_t hy);
void setperspect(int32_t p);   // the view scale and its xsf, ysf

void displaysystems();
void putbody(BODY &b);
void displayship(VESSEL &v);
void putship(int sx, int sy, int16_t heading, int16_t id);
void displaytorp(TORP &t);
void displaytorp(PTORP &t);
void displayphaser(PLAYER *p, int16_t angle);
void displayplanetphaser(int16_t px, int16_t py, int16_t angle);
