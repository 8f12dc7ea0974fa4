// --screenshot TICK:FILE: what the monitor shows once that tick has come,
// as a 640 x 350 PNG in the sixteen colours.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"

namespace pc {

namespace {

// An indexed PNG with the EGA palette: the pixels are colour numbers already.
void writepng(const std::string &file, const std::vector<uint8_t> &pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = GRAFW;
    image.height = GRAFH;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    if (!png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), GRAFW, egapalette))
        std::fprintf(stderr, "screenshot %s: cannot be written (%s)\n", file.c_str(), image.message);
    png_image_free(&image);
}

// A run that ends before a picture's tick says so instead of leaving the
// file missing without a word.
void reportuntaken()
{
    for (const screenshotrequest &r : settings().screenshots)
        if (!r.taken)
            std::fprintf(stderr, "screenshot %s: not taken, the program ended at tick %d before tick %d\n",
                         r.file.c_str(), int(tickssincestart()), int(r.tick));
}

} // namespace

void takeduescreenshots()
{
    static bool watching = false;
    std::vector<screenshotrequest> &requests = settings().screenshots;
    if (requests.empty())
        return;
    if (!watching) {
        watching = true;
        onexit(reportuntaken);
    }
    std::vector<uint8_t> pixels;
    for (screenshotrequest &r : requests) {
        if (r.taken || ticksserviced() < r.tick)
            continue;
        if (pixels.empty())
            renderscreen(pixels);
        writepng(r.file, pixels);
        r.taken = true;   // once, whether or not the file could be written
    }
}

} // namespace pc
