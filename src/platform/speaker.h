// The PC speaker: a square-wave tone until silenced.
#pragma once

void sound(unsigned hz);
void nosound();
