// The game state as JSON, written at exit when --dump-state asks for it.
#pragma once

void writestatedump(const char *path);
