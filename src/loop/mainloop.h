// The frame loop and its schedule.
#pragma once

#include <cstdint>

[[noreturn]] void gameloop();
void frame();

// Frames run and the ticks they lasted, for watching the loop from outside.
extern uint32_t framecount, frameticks;

// The host's minute and ten-minute tasks, given the tick count of the
// seconds task just run; the user side has none.
void roleminutetasks(int32_t now);
