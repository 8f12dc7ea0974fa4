// The heading-to-step tables sine and cosine (scale 512), and the two uses
// that both machines must make of them to the bit: reducing an angle into
// the tables, and the step of a length along a heading.
#pragma once

#include <cstdint>

extern int32_t sine[360], cosine[360];

void maketrigtables();

// An angle reduced into 0..359 (-45 is 315, 400 is 40).
inline int16_t reducedeg(int32_t a)
{
    a %= 360;
    return int16_t(a < 0 ? a + 360 : a);
}

// The step of len du along heading h (0..359): the table entry times the
// length, shifted right by 9 (arithmetically), wrapped to the world's 16
// bits.  The product is taken in 64 bits, since len may be a speed times a
// frame as long as 32767 ticks.
inline int16_t stepx(int64_t len, int h) { return int16_t((sine[h] * len) >> 9); }
inline int16_t stepy(int64_t len, int h) { return int16_t((cosine[h] * len) >> 9); }
