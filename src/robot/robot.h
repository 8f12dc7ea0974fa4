// The robot captain: a program resident beside the game that flies the
// local ship as a person would, by reading what this machine holds (the
// text screen, the galaxy, the ships) and typing into the BIOS keyboard
// buffer from the timer tick.  The game does not know it is there.
#pragma once

#include "platform/machine.h"

// Hooks the robot on the timer tick, chaining what was there; before the
// title screen, so that it answers the start-up dialogue too.
void loadrobot(const robotorders &orders);

// What the robot does at one tick: look, decide, type.  The tick hook runs
// it; the benchmark calls it directly.
void robottick();
