// Armies and the motion of stars and planets.
#pragma once

#include "world/world.h"

void updatesystems();
void updatearmies();
int beam_up();
int beam_down();

// The armies a ship can carry: slower designs carry more.
int capacity(const VESSEL &v);
