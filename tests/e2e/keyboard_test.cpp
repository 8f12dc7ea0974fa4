// A scripted player at the keyboard: the help screen comes and goes, a
// direction line aims the weapons and a "!" command sets the speed.
#include <gtest/gtest.h>

#include <png.h>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

TEST(keyboard, HelpDirectionAndCommandFromAScript)
{
    tempdir dir;
    writekeys(dir.path() / "keys", "Enter \"2\" Enter \"10\" Enter \"5\" Enter \"5\" Enter n\n"
                                   "@20 h\n"          // the help screen ...
                                   "@40 r\n"          // ... until a key, which is then acted on (r: nothing)
                                   "@50 a z Enter\n"  // aim at 202 degrees
                                   "@60 \"!w 5\" Enter\n"
                                   "@100 Esc Esc\n");
    program p(VX_HOSTPLAYER, dir.path(),
              {"--headless", "--clock=fast", "--seed", "1", "--keys", "keys", "--dump-state", "state.json",
               "--screenshot", "30:help.png", "--screenshot", "80:game.png"});
    ASSERT_EQ(p.wait(std::chrono::seconds(60)), 0) << p.output();

    const std::string out = p.output();
    EXPECT_NE(out.find("     *****   M  O  V  M  E  N  T   *****\n"), std::string::npos);
    EXPECT_NE(out.find(" 'd' =   0\u00b0  'q' = 135\u00b0  'x' = 270\u00b0\n"), std::string::npos);
    EXPECT_NE(out.find("Hit any key to continue:"), std::string::npos);

    const auto ship = p.dump()["ships"][0];
    EXPECT_EQ(ship["lastbearing"], 202);
    EXPECT_EQ(ship["vel"], 10);
    EXPECT_EQ(ship["maxwarp"], 20);

    // The help screen was on the text screen at tick 30, the map at tick 80:
    // both pictures are whole 640 x 350 images.
    for (const char *file : {"help.png", "game.png"}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.path() / file).c_str())) << file;
        EXPECT_EQ(image.width, 640u);
        EXPECT_EQ(image.height, 350u);
        png_image_free(&image);
    }
}

} // namespace
