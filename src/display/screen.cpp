// Graphics start-up, the icons of images.dat and the page flip.
//
// images.dat is a run of 508 records: two ignored words, xsize, ysize (all
// little-endian 16-bit), then the graphics kit's image block of the rectangle
// (0, 0)-(xsize, ysize).  The file comes from outside the program, so every
// record is checked against what is left of the file and against the kit's
// own block header before anything is copied; a bad file stops the program
// with the record named instead of drawing garbage.
#include "display/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/datafile.h"
#include "platform/graphics.h"
#include "world/builtin.h"

int16_t active_page, visual_page, gamegrafmode, gamegrafdvr;
int16_t grafline1, grafline2;
ICON shipicon[8][3][16];
ICON torpicon, smlboom, grafkursor, cloak;

namespace {

const char *const IMAGES = "images.dat";
constexpr int NRECORDS = 508;
constexpr unsigned TOOLARGE = 0xFFFF;

// The file as read, from the record being read on.
struct imagefile {
    std::string_view rest;
    int recordno = 0;   // 1-based number of the record being read, for messages
};

[[noreturn]] void badrecord(const imagefile &f, const char *what)
{
    unusabledatafile(IMAGES, "record " + std::to_string(f.recordno) + ": " + what);
}

// The next n bytes of the file; the caller has checked that they are there.
void readbytes(imagefile &f, void *to, size_t n)
{
    std::memcpy(to, f.rest.data(), n);
    f.rest.remove_prefix(n);
}

uint16_t word(const uint8_t *at) { return uint16_t(at[0] | at[1] << 8); }

// The whole file, or the built-in copy when there is none (said once).
std::string readimages()
{
    static bool toldbuiltin;
    const std::string_view builtin = builtincopy(builtin_images, builtin_images_size);
    databytes file = readdatafile(IMAGES, &builtin);
    if (file.from == datafrom::error)
        unusabledatafile(IMAGES, "cannot read: " + file.error);
    if (file.from == datafrom::builtin && !toldbuiltin) {
        std::fprintf(stderr, "%s: not found, using the built-in icons\n", IMAGES);
        toldbuiltin = true;
    }
    return std::move(file.bytes);
}

void gametextstyle()
{
    settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    setusercharsize(14, 10, 11, 10);
}

void loadicon(imagefile &f, ICON &icon)
{
    ++f.recordno;
    uint8_t header[8];
    if (f.rest.size() < sizeof header)
        badrecord(f, "the file ends inside the record header");
    readbytes(f, header, sizeof header);
    const uint16_t xsize = word(header + 4), ysize = word(header + 6);
    char what[120];
    const unsigned size = imagesize(0, 0, xsize, ysize);
    if (size == TOOLARGE) {
        std::snprintf(what, sizeof what, "an image of %u x %u pixels is larger than the graphics kit allows",
                      xsize + 1u, ysize + 1u);
        badrecord(f, what);
    }
    if (size > f.rest.size()) {
        std::snprintf(what, sizeof what, "an image of %u x %u pixels needs %u bytes, the file has %zu left",
                      xsize + 1u, ysize + 1u, size, f.rest.size());
        badrecord(f, what);
    }
    // A reload replaces the icons of the previous load.
    std::free(icon.buf);
    icon.buf = static_cast<uint8_t *>(std::malloc(size));
    if (!icon.buf)
        badrecord(f, "no memory for the image");
    readbytes(f, icon.buf, size);
    uint16_t blockx, blocky;
    if (!imageblocksize(icon.buf, size, blockx, blocky) || blockx != xsize || blocky != ysize) {
        std::snprintf(what, sizeof what, "the image block does not hold the %u x %u pixels of the record",
                      xsize + 1u, ysize + 1u);
        badrecord(f, what);
    }
    icon.size = uint16_t(size);
    icon.xoffset = int16_t(xsize / 2);
    icon.yoffset = int16_t(ysize / 2);
}

} // namespace

void grafinit()
{
    const std::string bytes = readimages();
    imagefile f{bytes};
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
    if (!f.rest.empty())
        unusabledatafile(IMAGES, std::to_string(f.rest.size()) + " bytes follow the last of the " +
                                     std::to_string(NRECORDS) + " records");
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
