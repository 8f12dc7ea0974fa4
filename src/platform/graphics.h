// The graphics kit: EGA 640 x 350 in 16 colours with two pages.
//
// Coordinates run from (0, 0) at the top left to (639, 349); whatever falls
// outside the page is clipped, never drawn elsewhere.  Colours are 0-15; the
// EGA has four colour planes, so only the low four bits of a colour count.
//
// Image blocks (getimage, putimage, imagesize) are this kit's own format:
//   bytes 0-1  width - 1, 16-bit little-endian
//   bytes 2-3  height - 1, 16-bit little-endian
//   then the rows from top to bottom, each (width + 1) / 2 bytes: two pixels
//   a byte, the left one in the high nibble; an odd row ends in a zero nibble.
// So a block of w x h pixels is 4 + h * ((w + 1) / 2) bytes.  putimage takes
// only a pointer: the header governs how much it reads, and whoever got the
// block from outside checks it with imageblocksize first.
#pragma once

#include <cstdint>

enum { EGA = 3, EGAHI = 1 };
enum { COPY_PUT = 0, XOR_PUT = 2 };
enum { SMALL_FONT = 2, HORIZ_DIR = 0, USER_CHAR_SIZE = 0 };

// The machine has an EGA and nothing else: initgraph accepts driver EGA with
// mode EGAHI, clears both pages and shows page 0 with page 0 active; any other
// request leaves the screen alone and sets *driver to -10 (not a mode of this
// adapter).
void initgraph(int *driver, int *mode, const char *path);
// Back from the text screen to the graphics pages (mode EGAHI only): the
// active page is cleared, the page shown and every setting are kept.
void setgraphmode(int mode);
// To the text screen; the graphics pages are kept.
void restorecrtmode();
// Pages other than 0 and 1 are refused and the choice stays as it was.
void setactivepage(int page);
void setvisualpage(int page);
void cleardevice();                 // the active page to black
void setcolor(int color);           // of line, circle and outtextxy; 15 at the start
void putpixel(int x, int y, int color);
void line(int x1, int y1, int x2, int y2);
// Round on the monitor: on the 4:3 EGA screen a pixel is taller than wide,
// so the circle is radius pixels across and about 0.73 x radius up and down.
void circle(int x, int y, int radius);
// Bytes of the block of the rectangle (either corner order), or 0xFFFF when
// that would be 65535 bytes or more (no block is made that large).
unsigned imagesize(int left, int top, int right, int bottom);
// Writes imagesize() bytes at block, pixels off the page as 0; nothing for
// a rectangle whose imagesize is 0xFFFF.
void getimage(int left, int top, int right, int bottom, void *block);
// COPY_PUT sets the pixels, XOR_PUT combines them by exclusive-or; any other
// operation draws nothing.
void putimage(int left, int top, const void *block, int op);
// Whether the bytes at block hold a whole block: its header and the pixels
// the header describes.  Gives the header's width - 1 and height - 1.
bool imageblocksize(const void *block, unsigned bytes, uint16_t &xsize, uint16_t &ysize);
// The small stroked font is the only font: settextstyle accepts SMALL_FONT,
// HORIZ_DIR and a size of 0 (the size of setusercharsize) or 1-10 (size / 4
// of the font's normal size); anything else is refused.
void settextstyle(int font, int direction, int size);
// Width multx / divx and height multy / divy of the normal size; refused for
// a divisor below 1 or a negative multiplier.  1/1, 1/1 at the start.
void setusercharsize(int multx, int divx, int multy, int divy);
// Text with its top-left corner at (x, y) in the current colour.  At the
// normal size a character cell is 8.5 pixels high, the capitals 5.6; the
// game's 1.4 x 1.1 fits its 10-pixel text lines.  Characters outside 32-126
// have no glyph and take no room.
void outtextxy(int x, int y, const char *text);
