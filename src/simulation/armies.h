// Armies on the planets and aboard the local ship.
#pragma once

#include "world/world.h"

// A planet's chance of one army in a minute, drawn as its star system moves.
void minutegrowth(PLANET &pl);
void updatearmies();
int beam_up();
int beam_down();

// The armies a ship can carry: slower designs carry more.
int capacity(const VESSEL &v);
