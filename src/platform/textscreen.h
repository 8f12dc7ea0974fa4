// The text screen of 80 x 25 cells in 16 colours and the run-time library's
// console routines on it.
#pragma once

#include <cstdarg>

void clrscr();
void gotoxy(int x, int y);          // 1-based column and row
void textcolor(int c);
void textbackground(int c);
int cprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));   // "\n" moves down only
int cputs(const char *s);
int tprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));   // "\n" starts a new line
int getch();                        // key without echo: ASCII, or 0 then the scan code
int cscanf(const char *fmt, ...) __attribute__((format(scanf, 1, 2)));     // a line typed with echo, then scanned
void setcursorshape(int start, int end);   // interrupt 10h function 01h

// What a program resident beside the game sees of the screen, without the
// console routines: the BIOS video mode (interrupt 10h function 0Fh: 3 for
// this text screen, 0x10 for the EGA graphics), the cursor's cell (function
// 03h, 0-based) and a character of the text page's memory.
int biosvideomode();
void bioscursor(int &col, int &row);
char peektext(int col, int row);
