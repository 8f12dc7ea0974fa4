// The analogue joystick on the game port, read on the timer tick.
#pragma once

#include <cstdint>
#include "platform/gameport.h"

extern int16_t jmaxx, jmaxy, jminx, jminy, jmidx, jmidy;
extern interrupt_handler oldclock;

int readjoy(int16_t &xcnt, int16_t &ycnt, int16_t &fire);
int fire();
void stufkey(uint16_t key);
int init_j_stick(int16_t &jmaxx, int16_t &jmaxy, int16_t &jminx, int16_t &jminy, int16_t &jmidx, int16_t &jmidy);
void joydrvr();
void restoreclock();   // put back the saved 1Ch vector if the handler is in
