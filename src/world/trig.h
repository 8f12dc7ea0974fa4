// The heading-to-step tables sine and cosine (scale 512).
#pragma once

void maketrigtables();
