// The data files as the machine hands them to the program.  A recording run
// writes down each file the program reads; a replay reads no file but hands
// back what its run read, and writes none (its run wrote them already).
#pragma once

#include <string>

enum class fileread { read, absent, unreadable };

// Reads name whole into bytes; when unreadable, errno says why.
fileread readdatafile(const char *name, std::string &bytes);

// Whether the program's own saves of its data files take place: not in a
// replay.
bool datafileswritable();
