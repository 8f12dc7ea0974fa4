// The game reaches the machine only through the PC services of platform/:
// no file of the game's folders includes SDL, a POSIX, socket or terminal
// header, the machine's own insides (platform/pc.h) or the window face.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The game's folders; the robot's too, once it is there.
const char *const GAMEFOLDERS[] = {"world", "loop", "display", "simulation", "link",
                                   "input", "sound", "programs", "robot"};

// The headers that are the machine's business.
bool forbidden(const std::string &header)
{
    static const std::regex machine(
        R"(^(SDL.*|SDL2/.*|unistd\.h|fcntl\.h|sys/.*|poll\.h|pthread\.h|signal\.h|termios\.h|netinet/.*|)"
        R"(arpa/.*|netdb\.h|net/.*|dirent\.h|dlfcn\.h|sched\.h|semaphore\.h|spawn\.h|pwd\.h|grp\.h|)"
        R"(strings\.h|libgen\.h|linux/.*|X11/.*|png\.h|platform/pc\.h|platform/window/.*)$)");
    return std::regex_match(header, machine);
}

// The header each #include line of the file names.
std::vector<std::pair<int, std::string>> includes(const fs::path &file)
{
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::pair<int, std::string>> found;
    std::ifstream in(file);
    std::string line;
    std::smatch m;
    for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, m, include))
            found.emplace_back(n, m[1].str());
    return found;
}

TEST(seam, TheRuleKnowsTheMachinesHeaders)
{
    for (const char *bad : {"SDL.h", "SDL2/SDL.h", "unistd.h", "sys/socket.h", "netinet/in.h", "termios.h",
                            "poll.h", "platform/pc.h", "platform/window/window.h", "arpa/inet.h"})
        EXPECT_TRUE(forbidden(bad)) << bad;
    for (const char *good : {"cstdint", "cstdio", "string", "platform/serial.h", "platform/clock.h",
                             "platform/datafile.h", "world/world.h", "link/kinds.h"})
        EXPECT_FALSE(forbidden(good)) << good;
}

TEST(seam, NoGameFileIncludesTheMachine)
{
    const fs::path src = fs::path(VX_SOURCE_DIR) / "src";
    int files = 0;
    for (const char *folder : GAMEFOLDERS) {
        if (!fs::exists(src / folder))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(src / folder)) {
            const fs::path &file = entry.path();
            if (!entry.is_regular_file() || (file.extension() != ".cpp" && file.extension() != ".h"))
                continue;
            ++files;
            for (const auto &[line, header] : includes(file))
                EXPECT_FALSE(forbidden(header))
                    << fs::relative(file, src).string() << ":" << line << " includes " << header;
        }
    }
    EXPECT_GT(files, 50) << "the game's folders were not found under " << src;
}

} // namespace
