// The frame loop and its schedule.
#pragma once

[[noreturn]] void gameloop();
void frame();

// The host's minute and ten-minute tasks; the user side has none.
void roleminutetasks();
