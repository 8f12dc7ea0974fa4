// The six speaker effects.
#pragma once

void sndphasershot();
void sndphaserhit();
void sndtorplaunch();
void sndtorpblast();
void sndtorphit();
int snddeathknell();
