// Shields, hull, fuel, engine temperature and cloak of the local ship.
#pragma once

#include "world/world.h"

void updateshieldsnhull(PLAYER *cps, int func);
void updatefuel(PLAYER *cps);
void updatetemp(PLAYER *cps);
void updatecloak(PLAYER *cps);
