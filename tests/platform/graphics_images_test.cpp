// Image blocks: their size, the round trip through getimage and putimage,
// exclusive-or, and clipping at the page's edges without reading or writing
// a byte beyond the block or the page.
#include <climits>
#include <random>

#include "graphics_page.h"
#include "platform/pc/screen.h"

namespace {

// A w x h patch at (x, y) in every colour, 0 included.
void pattern(int x, int y, int w, int h)
{
    // Steps of 3 across and 5 down make neighbouring pixels differ, so swapped rows, columns or
    // half-bytes show up in a comparison. The first row of a 7 x 5 patch is 0, 3, 6, 9, 12, 15, 2.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            putpixel(x + i, y + j, (i * 3 + j * 5) % 16);
}

// Both corners belong to the rectangle, and the buffer is exactly as long as imagesize says. The
// rectangle must therefore be one that fits a block.
std::vector<uint8_t> grab(int left, int top, int right, int bottom)
{
    std::vector<uint8_t> block(imagesize(left, top, right, bottom));
    getimage(left, top, right, bottom, block.data());
    return block;
}

// A pixel of a block, read by the format graphics.h describes.
uint8_t blockpixel(const std::vector<uint8_t> &block, int x, int y)
{
    // The header stores the width less one, low byte first, so a 7-pixel block begins 6, 0.
    const int width = (block[0] | block[1] << 8) + 1;
    // Two pixels share a byte and each row starts on a fresh one. With width 7 a row takes 4
    // bytes, so pixel (5, 2) is in byte 4 + 2 * 4 + 2 = 14.
    const uint8_t b = block[4 + y * ((width + 1) / 2) + x / 2];
    // The left pixel of a pair is in the high half of the byte, the right one in the low half.
    return x % 2 ? b & 0x0F : b >> 4;
}

std::vector<uint8_t> wholepage()
{
    // The page is copied because the pointer leads to live memory, which later drawing changes; a
    // kept pointer would compare the page with itself.
    const uint8_t *p = pc::visiblepage();
    return {p, p + pc::GRAFW * pc::GRAFH};
}

// Corners are inclusive and may come in either order; 0xFFFF in bytes is the answer for a
// rectangle no block can hold.
struct sizecase {
    int left, top, right, bottom;
    unsigned bytes;
};

class imagesizes : public graphicskit, public testing::WithParamInterface<sizecase> {};

TEST_P(imagesizes, AreExactOrTooLarge)
{
    const sizecase &c = GetParam();
    EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), c.bytes);
}

// The size is 4 + height * ((width + 1) / 2): 15 x 9 pixels give 4 + 9 * 8 = 76. A size of 65535
// cannot be told from the "too large" answer, so 65534 is the limit. A width of 65537 fails
// because width less one no longer fits the 16-bit header field. In the last case the width itself
// overflows an int.
INSTANTIATE_TEST_SUITE_P(rectangles, imagesizes,
                         testing::Values(sizecase{0, 0, 0, 0, 5}, sizecase{3, 7, 3, 7, 5},
                                         sizecase{0, 0, 14, 8, 4 + 9 * 8},       // odd width: rows padded
                                         sizecase{0, 0, 15, 8, 4 + 9 * 8},
                                         sizecase{10, 10, 0, 0, 4 + 11 * 6},     // corners either way round
                                         sizecase{-5, -5, 5, 5, 4 + 11 * 6},     // off the page is no matter
                                         sizecase{0, 0, 1, 65529, 65534},        // the largest block
                                         sizecase{0, 0, 1, 65530, 0xFFFF},       // 65535 bytes: too large
                                         sizecase{0, 0, 639, 349, 0xFFFF},       // a whole page
                                         sizecase{0, 0, 65535, 0, 4 + 32768},    // the widest a header holds
                                         sizecase{0, 0, 65536, 0, 0xFFFF},
                                         sizecase{INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFF}));

TEST_F(graphicskit, GetimageWritesItsHeaderAndPixels)
{
    pattern(10, 20, 7, 5);
    const std::vector<uint8_t> block = grab(10, 20, 16, 24);
    // Seven pixels need 4 bytes a row, so five rows and the header make 24 bytes.
    ASSERT_EQ(block.size(), 4u + 5 * 4);
    EXPECT_EQ(block[0], 6);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 4);
    EXPECT_EQ(block[3], 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(blockpixel(block, x, y), at(10 + x, 20 + y)) << x << "," << y;
    // The seventh pixel takes the high half of a row's last byte; the unused low half must be 0,
    // not left over from the buffer or the page.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(block[4 + y * 4 + 3] & 0x0F, 0) << "padding of row " << y;
}

TEST_F(graphicskit, CopyPutRestoresWhatGetimageTook)
{
    pattern(10, 20, 7, 5);
    const std::vector<uint8_t> block = grab(10, 20, 16, 24);
    cleardevice();
    // The background covers (99, 49) to (107, 55), one pixel more on each side than the 7 x 5
    // image put at (100, 50).
    for (int y = 0; y < 7; ++y)   // a background that copying must overwrite, zeros too
        for (int x = 0; x < 9; ++x)
            putpixel(99 + x, 49 + y, 6);
    putimage(100, 50, block.data(), COPY_PUT);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(at(100 + x, 50 + y), (x * 3 + y * 5) % 16) << x << "," << y;
    // Two opposite corners of that border, then the pixel just below the image's first column:
    // copying must leave all three alone.
    EXPECT_EQ(at(99, 49), 6);
    EXPECT_EQ(at(107, 55), 6);
    EXPECT_EQ(at(100, 55), 6);
}

TEST_F(graphicskit, ExclusiveOrTwiceLeavesThePageAsItWas)
{
    pattern(0, 0, 9, 9);
    const std::vector<uint8_t> block = grab(0, 0, 8, 8);
    // x + y reaches 22 here; putpixel keeps the low four bits, which is why the expected value
    // below takes the sum modulo 16.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            putpixel(200 + x, 100 + y, x + y);
    const std::vector<uint8_t> before = wholepage();

    putimage(202, 101, block.data(), XOR_PUT);
    // The image lies 2 right and 1 down within the background. At x = 1, y = 1 the page held 5 and
    // the block holds 8, so 5 ^ 8 = 13 is expected.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(at(202 + x, 101 + y), ((2 + x + 1 + y) % 16) ^ ((x * 3 + y * 5) % 16));
    // A second exclusive-or with the same value cancels the first. Comparing whole pages also
    // catches a stray pixel far from the image.
    putimage(202, 101, block.data(), XOR_PUT);
    EXPECT_EQ(wholepage(), before);
}

TEST_F(graphicskit, UnknownOperationDrawsNothing)
{
    pattern(0, 0, 4, 4);
    const std::vector<uint8_t> block = grab(0, 0, 3, 3);
    cleardevice();
    putimage(10, 10, block.data(), 1);
    putimage(10, 10, block.data(), 4);
    // The operation is a valid one here, so only the null pointer can be what stops the drawing.
    putimage(10, 10, nullptr, COPY_PUT);
    EXPECT_TRUE(litpixels().empty());
}

TEST_F(graphicskit, PutimageIsClippedAtEveryEdge)
{
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            putpixel(x, y, 9);
    const std::vector<uint8_t> block = grab(0, 0, 9, 9);   // exactly its own size: nothing to overrun
    const struct {
        int x, y;
        int left, top, right, bottom;   // what shows; right < left for nothing
    } cases[] = {
        {635, 345, 635, 345, 639, 349}, {-5, -5, 0, 0, 4, 4}, {635, -7, 635, 0, 639, 2}, {-9, 340, 0, 340, 0, 349},
        {640, 0, 0, 0, -1, -1},         {-10, 0, 0, 0, -1, -1}, {0, 350, 0, 0, -1, -1}, {0, -10, 0, 0, -1, -1},
        {INT_MAX, INT_MAX, 0, 0, -1, -1}, {INT_MIN, INT_MIN, 0, 0, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        cleardevice();
        // On a cleared page exclusive-or gives 0 ^ 9 = 9, so a pixel drawn twice would go dark and
        // be missed in the count.
        putimage(c.x, c.y, block.data(), XOR_PUT);
        const auto lit = litpixels();
        // Put at (635, -7), the image shows columns 635 to 639 of rows 0 to 2: 5 * 3 = 15 pixels.
        const size_t area = c.right < c.left ? 0 : size_t(c.right - c.left + 1) * (c.bottom - c.top + 1);
        // The right number of lit pixels, each inside the rectangle, proves the rectangle is
        // filled, since litpixels lists a position once.
        EXPECT_EQ(lit.size(), area);
        for (const pixel &p : lit) {
            EXPECT_TRUE(p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom) << p.x << "," << p.y;
            EXPECT_EQ(p.colour, 9);
        }
    }
}

TEST_F(graphicskit, GetimageAtTheEdgeReadsBlackOffThePageAndStaysInItsBlock)
{
    for (int y = 345; y < 350; ++y)
        for (int x = 635; x < 640; ++x)
            putpixel(x, y, 12);
    const unsigned size = imagesize(630, 340, 649, 359);
    // The 20 x 20 rectangle needs 4 + 20 * 10 = 204 bytes; the byte after them is a guard that a
    // write past the end would change.
    std::vector<uint8_t> block(size + 1, 0xAB);
    getimage(630, 340, 649, 359, block.data());
    EXPECT_EQ(block[size], 0xAB) << "written past the block";
    EXPECT_EQ(blockpixel(block, 9, 9), 12);    // (639, 349)
    EXPECT_EQ(blockpixel(block, 4, 4), 0);     // (634, 344)
    EXPECT_EQ(blockpixel(block, 10, 9), 0);    // off the page
    EXPECT_EQ(blockpixel(block, 9, 10), 0);
    EXPECT_EQ(blockpixel(block, 19, 19), 0);
}

TEST_F(graphicskit, GetimageOfARectangleTooLargeForABlockWritesNothing)
{
    std::vector<uint8_t> small(16, 0xAB);
    // The buffer is far smaller than a page, so even the start of a row written after the header
    // would overrun it. Not even the header may be written.
    getimage(0, 0, 639, 349, small.data());
    EXPECT_EQ(small, std::vector<uint8_t>(16, 0xAB));
}

// putimage trusts the header of the block it is given; a block from outside
// is checked first with imageblocksize.
TEST_F(graphicskit, ImageblocksizeTellsWholeBlocksFromShortOnes)
{
    const std::vector<uint8_t> block = grab(0, 0, 14, 8);
    uint16_t xsize = 0, ysize = 0;
    EXPECT_TRUE(imageblocksize(block.data(), unsigned(block.size()), xsize, ysize));
    EXPECT_EQ(xsize, 14);
    EXPECT_EQ(ysize, 8);
    // The header still promises 76 bytes while only 75 are there.
    EXPECT_FALSE(imageblocksize(block.data(), unsigned(block.size() - 1), xsize, ysize));
    // Three bytes cannot hold the header, so there are no sizes to read.
    EXPECT_FALSE(imageblocksize(block.data(), 3, xsize, ysize));
    EXPECT_FALSE(imageblocksize(nullptr, 100, xsize, ysize));

    const uint8_t hostile[20] = {0xFF, 0x00, 0xFF, 0x00};   // claims 256 x 256 pixels
    // The header calls for 4 + 256 * 128 = 32772 bytes and the array has 20.
    EXPECT_FALSE(imageblocksize(hostile, sizeof hostile, xsize, ysize));
    // The sizes are handed out although the block is refused, so a caller must go by the return
    // value and not by them.
    EXPECT_EQ(xsize, 255);
    EXPECT_EQ(ysize, 255);
}

// Blocks of odd and even widths, of random pixels with runs of black, put
// anywhere across the edges onto a patterned page in either operation: each
// pixel of the page is what the format says it must be.
TEST_F(graphicskit, PutimageSetsEachPixelAsTheFormatSays)
{
    std::mt19937 random(11);
    const auto upto = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + upto(40), h = 1 + upto(12);
        std::vector<uint8_t> block(size_t(4 + h * ((w + 1) / 2)));
        block[0] = uint8_t(w - 1), block[1] = 0, block[2] = uint8_t(h - 1), block[3] = 0;
        for (size_t i = 4; i < block.size(); ++i)
            block[i] = upto(3) == 0 ? 0 : uint8_t(random());
        if (w % 2)   // a row of odd width ends in a zero nibble
            for (int y = 0; y < h; ++y)
                block[size_t(4 + y * ((w + 1) / 2) + w / 2)] &= 0xF0;
        const int x = upto(pc::GRAFW + 60) - 50, y = upto(pc::GRAFH + 20) - 15;
        const int op = upto(2) ? XOR_PUT : COPY_PUT;
        cleardevice();
        pattern(x - 3, y - 3, w + 6, h + 6);
        std::vector<uint8_t> want = wholepage();
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (x + i >= 0 && x + i < pc::GRAFW && y + j >= 0 && y + j < pc::GRAFH) {
                    uint8_t &p = want[size_t(y + j) * pc::GRAFW + size_t(x + i)];
                    p = op == XOR_PUT ? p ^ blockpixel(block, i, j) : blockpixel(block, i, j);
                }
        putimage(x, y, block.data(), op);
        ASSERT_EQ(wholepage(), want) << w << " x " << h << " at " << x << "," << y << (op == XOR_PUT ? " xor" : " copy");
    }
}

} // namespace
