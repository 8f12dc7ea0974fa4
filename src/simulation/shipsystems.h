// Shields, hull, fuel, engine temperature and cloak of the local ship.
#pragma once

#include "world/world.h"

void updateshieldsnhull(PLAYER *cps, int func);
void updatefuel(PLAYER *cps);
void updatetemp(PLAYER *cps);
void updatecloak(PLAYER *cps);

// Speeds up to these cost nothing (fuel) or cool the engines (heat); both
// rise as the shields fall, and drop right down under the cloak.
int32_t fuelthreshold(const VESSEL &v);
int32_t heatthreshold(const VESSEL &v);
