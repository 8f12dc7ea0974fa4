// Receiving the host's galaxy (the user side only).
#pragma once

// The transfer starts at the image's first byte with nothing received.
void startdownload();
// Receive the host's galaxy and start the graphics again on it; 0 when
// given up.
int downloaduniverse();
