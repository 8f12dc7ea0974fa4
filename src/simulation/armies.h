// Armies and the motion of stars and planets.
#pragma once

void updatesystems();
void updatearmies();
int beam_up();
int beam_down();
