// The BIOS keyboard services (interrupt 16h) and the DOS console status.
// Keystrokes are scan code * 256 + ASCII code, in a buffer of 15.
#pragma once

#include <cstdint>

uint16_t bioskeyread();             // function 00h: wait for a keystroke and take it
bool bioskeyready();                // function 01h: is one waiting?
bool bioskeystore(uint16_t key);    // function 05h: false when the buffer is full
bool kbhit();                       // console status: a key is waiting
// Keystrokes waiting, as the buffer's head and tail in the BIOS data area
// show them: a plain read that services nothing, for a program running in
// the timer tick.
int bioskeycount();

// The keystroke that the US keyboard gives for a printable character
// (Shift for capitals and upper symbols), 0 for none.
uint16_t keystrokeof(char c);
