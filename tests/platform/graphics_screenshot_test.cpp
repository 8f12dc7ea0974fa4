// --screenshot: a 640 x 350 PNG of what the monitor shows once the tick has
// come, read back here with libpng; in the machine and in a running program.
#include <png.h>

#include <cstring>
#include <filesystem>

#include "graphics_page.h"
#include "platform/textscreen.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

// Requests go into the shared pc settings as a tick and a file name, pc::takeduescreenshots or the
// serviced machine writes the pictures that are due, and readpng loads them for comparison pixel
// by pixel. The fixture tests draw in this process and control when the tick comes. The last test
// starts the host player as a separate program and places its picture ticks between scripted keys.
// Sizes are asserted before pixels are read, because image checks no bounds.
struct image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::array<uint8_t, 3> at(int x, int y) const
    {
        const size_t i = (size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// A failure is recorded without ending the test, and the image returned has width 0. The callers'
// ASSERT on the size then stops them before at() indexes missing pixels.
image readpng(const std::filesystem::path &file)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    // libpng's simplified reader needs a zeroed structure with its version set before the first
    // call.
    png.version = PNG_IMAGE_VERSION;
    image im;
    if (!png_image_begin_read_from_file(&png, file.c_str())) {
        ADD_FAILURE() << file << ": " << png.message;
        return im;
    }
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: 640 x 350 at three bytes
    // a pixel is 672000 bytes.
    png.format = PNG_FORMAT_RGB;
    im.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, im.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << file << ": " << png.message;
        return im;
    }
    im.width = png.width;
    im.height = png.height;
    return im;
}

std::array<uint8_t, 3> ega(int colour) { return {pc::egapalette[colour][0], pc::egapalette[colour][1], pc::egapalette[colour][2]}; }

struct screenshots : graphicskit {
    tempdir dir;
    // The settings outlive the fixture. Tests look at screenshots[0], so a request left behind
    // would be taken for the next test's own.
    void TearDown() override { pc::settings().screenshots.clear(); }
    static void request(int32_t tick, const std::string &file) { pc::settings().screenshots.push_back({tick, file}); }
};

TEST_F(screenshots, AGraphicsPageInItsColours)
{
    putpixel(5, 7, 12);
    // The last column of the last row, so a picture one pixel short or shifted shows.
    putpixel(639, 349, 9);
    request(0, "shot.png");
    pc::takeduescreenshots();
    EXPECT_TRUE(pc::settings().screenshots[0].taken);
    const image im = readpng("shot.png");
    ASSERT_EQ(im.width, 640u);
    ASSERT_EQ(im.height, 350u);
    // Written out rather than through ega(), so that the palette's own values are checked too.
    EXPECT_EQ(im.at(5, 7), (std::array<uint8_t, 3>{0xFF, 0x55, 0x55}));
    EXPECT_EQ(im.at(639, 349), (std::array<uint8_t, 3>{0x55, 0x55, 0xFF}));
    EXPECT_EQ(im.at(6, 7), ega(0));
}

TEST_F(screenshots, TheTextScreenAsTheMonitorShowsIt)
{
    restorecrtmode();
    testing::internal::CaptureStdout();
    textcolor(14);
    textbackground(1);
    cprintf("Vextara \xf8");
    testing::internal::GetCapturedStdout();
    request(0, "text.png");
    pc::takeduescreenshots();
    const image im = readpng("text.png");
    ASSERT_EQ(im.width, 640u);
    ASSERT_EQ(im.height, 350u);
    std::vector<uint8_t> shown;
    pc::renderscreen(shown);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(im.at(x, y), ega(shown[size_t(y) * 640 + x])) << x << "," << y;
    // Two blank screens would also be equal, so the first 8 x 14 character cell must hold both the
    // text colour and the background.
    int yellow = 0, blue = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x) {
            yellow += im.at(x, y) == ega(14);
            blue += im.at(x, y) == ega(1);
        }
    EXPECT_GT(yellow, 0);
    EXPECT_GT(blue, 0);
}

TEST_F(screenshots, TakenOnceTheTickHasComeAndOnlyOnce)
{
    request(pc::tickssincestart() + 50, "later.png");
    pc::takeduescreenshots();
    EXPECT_FALSE(std::filesystem::exists("later.png"));
    // 3300 ms carries the clock ten ticks past the request, and the file must appear without a
    // direct call.
    pc::passtime(60 * 55);   // 60 ticks of the machine's clock; the machine is serviced
    EXPECT_TRUE(std::filesystem::exists("later.png"));
    // With the file gone, a second writing would bring it back.
    std::filesystem::remove("later.png");
    pc::takeduescreenshots();
    EXPECT_FALSE(std::filesystem::exists("later.png"));
}

TEST_F(screenshots, AFileThatCannotBeWrittenIsReported)
{
    request(0, "no/such/folder/x.png");
    testing::internal::CaptureStderr();
    pc::takeduescreenshots();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("screenshot no/such/folder/x.png: cannot be written"), std::string::npos) << said;
    // A failed picture counts as taken too.
    EXPECT_TRUE(pc::settings().screenshots[0].taken);
}

// The game's screen in a headless run: the map with its status line, then
// the exit question on the text screen; a picture whose tick never comes is
// reported.
TEST(screenshotrun, HostplayerPicturesBothScreens)
{
    tempdir dir;
    // The picture at tick 150 comes before the first Esc, and the one at 250 falls between the
    // two.
    writekeys(dir.path() / "keys.txt",
              "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n@200 Esc @300 Esc\n");
    program host(VX_HOSTPLAYER, dir.path(),
                 {"--headless", "--clock=fast", "--seed", "7", "--keys", "keys.txt", "--screenshot", "150:game.png",
                  "--screenshot", "250:question.png", "--screenshot", "100000:never.png"});
    ASSERT_EQ(host.wait(std::chrono::seconds(60)), 0) << host.output();

    const image game = readpng(dir.path() / "game.png");
    ASSERT_EQ(game.width, 640u);
    ASSERT_EQ(game.height, 350u);
    int statusline = 0;
    for (int y = 330; y < 340; ++y)
        for (int x = 0; x < 640; ++x)
            statusline += game.at(x, y) == ega(15);
    EXPECT_GT(statusline, 100) << "the status line in white";

    const image question = readpng(dir.path() / "question.png");
    ASSERT_EQ(question.height, 350u);
    // Text row one is pixel rows 0 to 13; anything not black from row 14 down would be left over
    // from the map.
    int top = 0, below = 0;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            (y < 14 ? top : below) += question.at(x, y) != ega(0);
    EXPECT_GT(top, 100) << "\"Press ESCAPE again...\" on the first text row";
    EXPECT_EQ(below, 0);

    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.png"));
    EXPECT_NE(host.output().find("screenshot never.png: not taken"), std::string::npos) << host.output();
}

} // namespace
