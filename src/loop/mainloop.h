// The frame loop and its schedule.
#pragma once

#include <cstdint>

[[noreturn]] void gameloop();
void frame();

// Frames run and the ticks they lasted, for watching the loop from outside.
extern uint32_t framecount, frameticks;
