// Graphics start-up, the icons of images.dat and the page flip.
//
// images.dat is a run of 508 records: two ignored words, xsize, ysize (all
// little-endian 16-bit), then the graphics kit's image block of the rectangle
// (0, 0)-(xsize, ysize).  The file comes from outside the program, so every
// record is checked against what is left of the file and against the kit's
// own block header before anything is copied; a bad file stops the program
// with the record named instead of drawing garbage.
#include "display/screen.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "input/keyboard.h"
#include "platform/datafile.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "world/builtin.h"

int16_t active_page, visual_page, gamegrafmode, gamegrafdvr;
int16_t grafline1, grafline2;
ICON shipicon[8][3][16];
ICON torpicon, smlboom, grafkursor, cloak;

namespace {

constexpr int NRECORDS = 508;
constexpr unsigned TOOLARGE = 0xFFFF;

int recordno;        // 1-based number of the record being read, for messages
long bytesleft;      // of the open file, past the records already read

[[noreturn]] void badrecord(const char *what)
{
    std::fprintf(stderr, "images.dat: record %d: %s\n", recordno, what);
    pcexit(2);
}

// The bytes of the file still unread; the caller has checked that n fit.
void readbytes(std::FILE *f, void *to, long n)
{
    if (std::fread(to, 1, size_t(n), f) != size_t(n))
        badrecord("the file cannot be read");
    bytesleft -= n;
}

uint16_t word(const uint8_t *at) { return uint16_t(at[0] | at[1] << 8); }

// The whole file, or the built-in copy when there is none, positioned at
// its start with bytesleft set.
std::FILE *openimages()
{
    static bool toldbuiltin;
    std::string bytes;
    const fileread how = readdatafile("images.dat", bytes);
    if (how == fileread::unreadable) {
        std::fprintf(stderr, "images.dat: cannot be read\n");
        pcexit(2);
    }
    if (how == fileread::absent) {
        if (!toldbuiltin)
            std::fprintf(stderr, "images.dat: not found, using the built-in icons\n");
        toldbuiltin = true;
        bytes.assign(reinterpret_cast<const char *>(builtin_images), builtin_images_size);
    }
    std::FILE *f = std::tmpfile();
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "images.dat: cannot unpack the icons\n");
        pcexit(2);
    }
    std::rewind(f);
    if (std::fseek(f, 0, SEEK_END) != 0 || (bytesleft = std::ftell(f)) < 0) {
        std::fprintf(stderr, "images.dat: cannot be read\n");
        pcexit(2);
    }
    std::rewind(f);
    return f;
}

void gametextstyle()
{
    settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    setusercharsize(14, 10, 11, 10);
}

} // namespace

void loadicon(std::FILE *f, ICON &icon)
{
    ++recordno;
    uint8_t header[8];
    if (bytesleft < long(sizeof header))
        badrecord("the file ends inside the record header");
    readbytes(f, header, sizeof header);
    const uint16_t xsize = word(header + 4), ysize = word(header + 6);
    char what[120];
    const unsigned size = imagesize(0, 0, xsize, ysize);
    if (size == TOOLARGE) {
        std::snprintf(what, sizeof what, "an image of %u x %u pixels is larger than the graphics kit allows",
                      xsize + 1u, ysize + 1u);
        badrecord(what);
    }
    if (long(size) > bytesleft) {
        std::snprintf(what, sizeof what, "an image of %u x %u pixels needs %u bytes, the file has %ld left",
                      xsize + 1u, ysize + 1u, size, bytesleft);
        badrecord(what);
    }
    // A reload replaces the icons of the previous load.
    std::free(icon.buf);
    icon.buf = static_cast<uint8_t *>(std::malloc(size));
    if (!icon.buf)
        badrecord("no memory for the image");
    readbytes(f, icon.buf, size);
    uint16_t blockx, blocky;
    if (!imageblocksize(icon.buf, size, blockx, blocky) || blockx != xsize || blocky != ysize) {
        std::snprintf(what, sizeof what, "the image block does not hold the %u x %u pixels of the record",
                      xsize + 1u, ysize + 1u);
        badrecord(what);
    }
    icon.size = uint16_t(size);
    icon.xoffset = int16_t(xsize / 2);
    icon.yoffset = int16_t(ysize / 2);
}

void grafinit()
{
    // Closed on every way out, also when a bad record ends a fuzz target's run.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(openimages(), std::fclose);
    std::FILE *f = file.get();
    active_page = 1;
    visual_page = 0;
    gamegrafmode = EGAHI;
    gamegrafdvr = EGA;
    grafline1 = 330;
    grafline2 = 340;
    maxx = 640;
    maxy = 350;
    hafx = 320;
    hafy = 175;
    qtrx = 160;
    qtry = 87;
    cursorx = 320;
    cursory = 175;

    int driver = gamegrafdvr, mode = gamegrafmode;
    initgraph(&driver, &mode, "");
    setactivepage(active_page);
    setvisualpage(visual_page);
    gametextstyle();

    recordno = 0;
    for (auto &team : shipicon)
        for (int d = 0; d < 16; ++d)
            for (auto &scale : team)
                loadicon(f, scale[d]);
    for (SYSTEM &s : systm) {
        for (ICON &icon : s.star.mass.image)
            loadicon(f, icon);
        for (PLANET &p : s.planet)
            for (ICON &icon : p.mass.image)
                loadicon(f, icon);
    }
    for (ICON *icon : {&torpicon, &smlboom, &grafkursor, &cloak})
        loadicon(f, *icon);
    if (bytesleft != 0) {
        std::fprintf(stderr, "images.dat: %ld bytes follow the last of the %d records\n", bytesleft, NRECORDS);
        pcexit(2);
    }
}

void puticon(int x, int y, const ICON &icon)
{
    putimage(x - icon.xoffset, y - icon.yoffset, icon.buf, XOR_PUT);
}

void showname(int x, int y, int xoff, int yoff, const char *name)
{
    setusercharsize(9, 10, 9, 10);
    outtextxy(x + xoff, y + yoff, name);
    setusercharsize(14, 10, 11, 10);
}

void graftogl()
{
    visual_page = int16_t(1 - visual_page);
    active_page = int16_t(1 - active_page);
    setactivepage(active_page);
    setvisualpage(visual_page);
}

void restoregamescreen()
{
    setgraphmode(gamegrafmode);
    setactivepage(active_page);
    setvisualpage(visual_page);
    gametextstyle();
}
