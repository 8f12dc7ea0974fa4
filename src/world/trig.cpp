// The heading-to-step tables.  Both programs move each other's ships with
// them between messages, so the entries must come out exactly alike: the
// angle is rounded to a 32-bit float before the sine is taken.
#include <cmath>
#include "world/trig.h"

int32_t sine[360], cosine[360];

void maketrigtables()
{
    const float step = 0.017453292f;
    for (int i = 0; i < 360; ++i) {
        const float a = float(i + 90) * step;
        sine[i] = int32_t(std::sin(double(a)) * 512.0);
        cosine[i] = int32_t(std::cos(double(a)) * 512.0);
    }
}
