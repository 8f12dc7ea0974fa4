// The frame loop and its schedule.
#pragma once

#include <cstdint>

[[noreturn]] void gameloop();
void frame();
