// The status line, the information line and the text cursor.
#pragma once

#include "world/world.h"

extern char grafstats[80], grafinfoline[80], grafmailline[80];
extern int16_t grafshowmail;

void putstats();
void displayshipinfo(const VESSEL &v);
void displayplanetinfo(const PLANET &p);
void displaystarinfo(const STAR &s);
void cursoroff();
void cursoron();
