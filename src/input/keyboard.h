// Keyboard dispatch: the key map, the command line, pointer mode and help.
#pragma once

#include <cstdint>

extern int16_t editing;
extern char command[80];
extern uint16_t cctr;

// Keystroke codes as the BIOS reads them (scan code * 256 + ASCII code),
// always compared whole: "b" is not "B", keypad "+" is not Shift-"=".
enum : uint16_t {
    KEYUP = 0x4800, KEYDOWN = 0x5000, KEYLEFT = 0x4B00, KEYRIGHT = 0x4D00,
    KEYRETURN = 0x1C0D, KEYSPACE = 0x3920, KEYESC = 0x011B,
    KEYBACKSPACE = 0x0E08, KEYDELETE = 0x5300,
    KEYPADPLUS = 0x4E2B, KEYPADMINUS = 0x4A2D, KEYPADSTAR = 0x372A,
    KEYCTRLD = 0x2004, KEYCTRLN = 0x310E,
};

// The weapons as the keys fire them: along lastbearing, or along a given
// bearing with lastbearing put back afterwards whether or not they fired.
// Each sends its message and makes its sound or beam only when it fired.
void torpshot();
void phasershot();
void torpshotat(int16_t bearing);
void phasershotat(int16_t bearing);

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
