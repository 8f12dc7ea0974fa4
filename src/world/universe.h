// The galaxy file universe.dat and its backup universe.bak.
#pragma once

// Read universe.dat into systm (the built-in galaxy when the file is absent).
void universereadin();
// Copy universe.dat to universe.bak, then write systm to universe.dat (the
// host alone saves the galaxy).
void universebackup();
