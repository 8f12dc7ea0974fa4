// The frame loop and its schedule.
#pragma once

#include <cstdint>

[[noreturn]] void gameloop();
void frame();
// What moves in a frame of `ticks` ticks: the other ships and every ship's
// torpedoes (the keyboard and the link served between them), the local
// ship's systems and flight, and the planet torpedoes.
void moveworld();

// Frames run and the ticks they lasted, for watching the loop from outside.
extern uint32_t framecount, frameticks;
