// The run-time library's random numbers.
#pragma once

void randomize();   // seed from the time of day (or from --seed)
int rnd();          // 0..32767
