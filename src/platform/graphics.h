// The graphics kit: EGA 640 x 350 in 16 colours with two pages.
#pragma once

enum { EGA = 3, EGAHI = 1 };
enum { COPY_PUT = 0, XOR_PUT = 2 };
enum { SMALL_FONT = 2, HORIZ_DIR = 0, USER_CHAR_SIZE = 0 };

void initgraph(int *driver, int *mode, const char *path);
void setgraphmode(int mode);
void restorecrtmode();
void setactivepage(int page);
void setvisualpage(int page);
void cleardevice();
void setcolor(int color);
void putpixel(int x, int y, int color);
void line(int x1, int y1, int x2, int y2);
void circle(int x, int y, int radius);
unsigned imagesize(int left, int top, int right, int bottom);   // 0xFFFF when too large
void getimage(int left, int top, int right, int bottom, void *block);
void putimage(int left, int top, const void *block, int op);
void settextstyle(int font, int direction, int size);
void setusercharsize(int multx, int divx, int multy, int divy);
void outtextxy(int x, int y, const char *text);
