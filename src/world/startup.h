// Start-up: title screen, ship design and the reset of a ship.
#pragma once

#include "world/world.h"

void initialize();
void copyrite();
void shipdesignmenu();
void resetplayer(PLAYER *p);

// The role's line of the title screen, and the host's entry of its own ship
// in pmap: each program supplies its own.
extern const char *const roletitle;
void registerlocalship();
extern const bool userrole;   // true in userplayer
