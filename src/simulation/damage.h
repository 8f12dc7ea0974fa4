// The damage law, the damage sequence and the ship phaser.
#pragma once

#include "world/world.h"

extern const int16_t damagetable[9][9];

enum damagesource { HEAT, TORPEDOBLAST, PHASERHIT };

// A strength beyond 16 bits (a big planet's beam) is taken whole; the points
// come out between 0 and 32767, what a shield or hull count can lose at once.
int16_t damage(int32_t maxhit, int16_t maxrng, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Shields first, then the hull; at a negative hull the status goes out and,
// if calldie, the ship dies.  1 when the hull was found below 0.  No hit
// raises the shields or the hull, nor takes them past what 16 bits hold.
int damagesequence(int16_t d, damagesource source, int calldie);
// d armies off planet p of system s by the local ship's weapon.
void damageplanet(int s, int p, int16_t d);
// What a ship's phaser hits with, and the fuel each shot costs.
int16_t phaserpower(const VESSEL &v);
int firephaser();
void phaserhit(PLAYER *shooter);
