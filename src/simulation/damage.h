// The damage law, the damage sequence and the ship phaser.
#pragma once

#include "world/world.h"

extern const int16_t damagetable[9][9];

enum damagesource { HEAT, TORPEDOBLAST, PHASERHIT };

int16_t damage(int16_t maxhit, int16_t maxrng, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Shields first, then the hull; at a negative hull the status goes out and,
// if calldie, the ship dies.
void damagesequence(int16_t d, damagesource source, int calldie);
int firephaser();
void phaserhit(PLAYER *shooter);
