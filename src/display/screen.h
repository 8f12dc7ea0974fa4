// Graphics start-up, the icons of images.dat and the page flip.
#pragma once

#include "world/world.h"

extern int16_t active_page, visual_page, gamegrafmode, gamegrafdvr;
extern int16_t grafline1, grafline2;
extern ICON shipicon[8][3][16];
extern ICON torpicon, smlboom, grafkursor, cloak;

void grafinit();
void puticon(int x, int y, const ICON &icon);
void showname(int x, int y, int xoff, int yoff, const char *name);
void graftogl();
void restoregamescreen();   // back to the game's graphics after a text screen
