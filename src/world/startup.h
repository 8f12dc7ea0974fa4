// Start-up: title screen, ship design and the reset of a ship.
#pragma once

#include "world/world.h"

void initialize();
void copyrite();
void shipdesignmenu();
void resetplayer(PLAYER *p);
