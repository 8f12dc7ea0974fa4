// The galaxy file universe.dat and its backup universe.bak.
#pragma once

#include <string>

// Read universe.dat into systm (the built-in galaxy when the file is absent).
void universereadin();
// Copy universe.dat to universe.bak, then write systm to universe.dat (the
// host alone saves the galaxy).
void universebackup();

// The whole of a file, false when it cannot be read.
bool readwhole(const char *path, std::string &out);
