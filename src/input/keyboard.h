// Keyboard dispatch: the key map, the command line, pointer mode and help.
#pragma once

#include <cstdint>

extern int16_t pointmode, cursorx, cursory, editing;
extern char command[80];
extern uint16_t cctr;

void checkkeyboard();
void executekey(uint16_t keyhit);
void editor(uint16_t keyhit);
void performcommand();
int16_t direction(const char *str);
void setpointer(uint16_t keystroke);
void execcurfunc(int16_t mode);
void getinfo();
void aimwpns();
int helpscreen();
