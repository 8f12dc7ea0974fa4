// Inside the game port: where its stick's position and buttons come from.
#pragma once

#include <functional>

namespace pc {

// The game port's stick: axes 0..1 (0 left/up), buttons pressed.  Without a
// source, or when it answers false, the port's timers never run out.
struct stickstate { double x = 0.5, y = 0.5; bool button1 = false, button2 = false; };
void setsticksource(std::function<bool(stickstate &)> source);

void resetgameport();          // at switch-on

} // namespace pc
