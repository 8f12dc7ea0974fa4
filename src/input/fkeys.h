// Function-key macros from keydefs.dat.
#pragma once

#include <cstdint>

extern int16_t fkeys[40][80];

void loadkeydefs();
int execfkey(uint16_t keypressed);
