// The game reaches the machine only through the PC services of platform/:
// no file of the game's folders includes SDL, a POSIX, socket or terminal
// header, or the machine's own insides (any header in a folder of platform/:
// its devices, line, faces and recorder); and
// the game's compiled code takes from outside itself only the game-facing
// services of the machine and the C and C++ libraries' plain parts (no
// clock, threads, sockets or files).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The game's folders: every folder of src/ but the machine's.
std::vector<std::filesystem::path> gamefolders()
{
    std::vector<std::filesystem::path> folders;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(VX_SOURCE_DIR) / "src"))
        if (entry.is_directory() && entry.path().filename() != "platform")
            folders.push_back(entry.path());
    return folders;
}

// The headers that are the machine's business.
bool forbidden(const std::string &header)
{
    static const std::regex machine(
        R"(^(SDL.*|SDL2/.*|unistd\.h|fcntl\.h|sys/.*|poll\.h|pthread\.h|signal\.h|termios\.h|netinet/.*|)"
        R"(arpa/.*|netdb\.h|net/.*|dirent\.h|dlfcn\.h|sched\.h|semaphore\.h|spawn\.h|pwd\.h|grp\.h|)"
        R"(strings\.h|libgen\.h|linux/.*|X11/.*|png\.h|platform/[^/]+/.*)$)");
    return std::regex_match(header, machine);
}

// The header each #include (or #include_next) line of the file names, as
// written.  One that names no header in <> or "" (an include through a
// macro) is given as the line itself: the scan cannot tell where it leads.
std::vector<std::pair<int, std::string>> includes(const fs::path &file)
{
    static const std::regex include(R"(^\s*#\s*include(_next)?\b\s*(.*)$)");
    static const std::regex named(R"(^[<"]([^>"]+)[>"])");
    std::vector<std::pair<int, std::string>> found;
    std::ifstream in(file);
    std::string line;
    std::smatch m, h;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!std::regex_search(line, m, include))
            continue;
        const std::string operand = m[2].str();
        if (std::regex_search(operand, h, named))
            found.emplace_back(n, h[1].str());
        else
            found.emplace_back(n, line);
    }
    return found;
}

// Whether the include of header in file reaches the machine: by the name as
// written, as a path from src/, or as a path from the file's own folder
// ("../platform/pc/machine.h"); an include the scan cannot read does too.
bool reachesmachine(const fs::path &file, const std::string &header)
{
    if (header.find('#') != std::string::npos)
        return true;
    const fs::path src = fs::path(VX_SOURCE_DIR) / "src";
    const fs::path fromsrc = (src / header).lexically_normal().lexically_relative(src);
    const fs::path fromfile = (file.parent_path() / header).lexically_normal().lexically_relative(src);
    return forbidden(header) || forbidden(fromsrc.generic_string()) || forbidden(fromfile.generic_string());
}

TEST(seam, TheRuleKnowsTheMachinesHeaders)
{
    for (const char *bad : {"SDL.h", "SDL2/SDL.h", "unistd.h", "sys/socket.h", "netinet/in.h", "termios.h",
                            "poll.h", "platform/pc/machine.h", "platform/faces/window/window.h", "platform/line/modem.h",
                            "platform/recorder/recorder.h", "arpa/inet.h"})
        EXPECT_TRUE(forbidden(bad)) << bad;
    for (const char *good : {"cstdint", "cstdio", "string", "platform/serial.h", "platform/clock.h",
                             "platform/datafile.h", "world/world.h", "link/kinds.h"})
        EXPECT_FALSE(forbidden(good)) << good;
}

TEST(seam, TheScanReadsEveryWayOfIncluding)
{
    const fs::path file = fs::path(testing::TempDir()) / "seamscan.cpp";
    {
        std::ofstream out(file);
        out << "#include <cstdint>\n"
               "  #  include \"world/world.h\"\n"
               "#include_next <unistd.h>\n"
               "#define MACHINE \"platform/pc/machine.h\"\n"
               "#include MACHINE\n"
               "// #include <sys/socket.h> in a comment is no include\n";
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "cstdint"}, {2, "world/world.h"}, {3, "unistd.h"}, {5, "#include MACHINE"}};
    EXPECT_EQ(includes(file), expected);
    fs::remove(file);

    const fs::path game = fs::path(VX_SOURCE_DIR) / "src" / "sound" / "effects.cpp";
    const struct { const char *header; bool machine; } cases[] = {
        {"../platform/pc/machine.h", true}, {"../platform/faces/window/window.h", true},
        {"sound/../platform/pc/clock.h", true},
        {"#include MACHINE", true}, {"unistd.h", true}, {"../world/trig.h", false}, {"world/trig.h", false},
        {"../platform/clock.h", false}, {"effects.h", false}};
    for (const auto &c : cases)
        EXPECT_EQ(reachesmachine(game, c.header), c.machine) << c.header;
}

TEST(seam, NoGameFileIncludesTheMachine)
{
    const fs::path src = fs::path(VX_SOURCE_DIR) / "src";
    int files = 0;
    for (const fs::path &folder : gamefolders()) {
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            const fs::path &file = entry.path();
            if (!entry.is_regular_file() || file.extension() == ".cmake")
                continue;
            ++files;
            for (const auto &[line, header] : includes(file))
                EXPECT_FALSE(reachesmachine(file, header))
                    << fs::relative(file, src).string() << ":" << line << " includes " << header;
        }
    }
    EXPECT_GT(files, 50) << "the game's folders were not found under " << src;
}

// --- what the compiled game takes from outside itself ----------------------

// The lines nm prints for the files.
std::vector<std::string> nm(const std::string &flags, const std::vector<fs::path> &files)
{
    std::string command = "nm -C " + flags;
    for (const fs::path &f : files)
        command += " '" + f.string() + "'";
    std::vector<std::string> lines;
    if (std::FILE *p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::string line;
        while (std::fgets(buf, sizeof buf, p)) {
            line += buf;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                lines.push_back(line);
                line.clear();
            }
        }
        EXPECT_EQ(pclose(p), 0) << command;
    }
    return lines;
}

// The symbol of an nm line ("ADDRESS T name" or "         U name").
std::string symbol(const std::string &line)
{
    return line.size() > 19 && line[17] != ' ' && line[18] == ' ' ? line.substr(19) : std::string();
}

// The names each object file of an archive defines, by the object's name.
std::map<std::string, std::set<std::string>> definitions(const std::vector<fs::path> &files)
{
    std::map<std::string, std::set<std::string>> defined;
    std::string member;
    for (const std::string &line : nm("--defined-only", files)) {
        if (!line.empty() && line.back() == ':')
            member = fs::path(line.substr(0, line.size() - 1)).filename().string();
        else if (const std::string name = symbol(line); !name.empty())
            defined[member].insert(name);
    }
    return defined;
}

// The machine's game-facing headers: the game may call what the machine
// defines outside its own namespace and one of them declares.
const char *const SERVICES[] = {"clock", "keyboard", "textscreen", "graphics", "serial", "gameport",
                                "speaker", "random", "datafile", "machine", "resident"};

// The identifiers the game-facing headers declare as functions or objects.
std::set<std::string> declared()
{
    std::set<std::string> names;
    static const std::regex identifier(R"([A-Za-z_][A-Za-z0-9_]*)");
    for (const char *header : SERVICES) {
        std::ifstream in(fs::path(VX_SOURCE_DIR) / "src" / "platform" / (std::string(header) + ".h"));
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_FALSE(text.empty()) << header;
        for (std::sregex_iterator i(text.begin(), text.end(), identifier), end; i != end; ++i)
            names.insert(i->str());
    }
    return names;
}

// The bare name of a demangled symbol: "asigetb(int, char*, int)" is asigetb.
std::string barename(const std::string &name)
{
    return name.substr(0, name.find('('));
}

// The C library's plain parts that the game uses: memory, strings, numbers,
// formatting to a string or to the standard error.
const std::set<std::string> CLIBRARY = {
    "malloc", "free", "memchr", "memcmp", "memcpy", "memmove", "memset", "strchr", "strcmp", "strlen",
    "strncmp", "strncpy", "strerror", "strtol", "isspace", "toupper",
    // <cmath>, as the compilers call it
    "atan2", "sqrt", "sin", "cos", "sincos", "trunc", "floor", "ceil", "round", "lround", "fabs", "fmod",
    "pow", "exp", "log", "hypot", "atan2f", "sqrtf", "sinf", "cosf", "sincosf", "truncf", "floorf", "roundf",
    "lroundf", "fabsf",
    // (fwrite: what a compiler makes of fprintf with a plain string)
    "snprintf", "sprintf", "fprintf", "fwrite", "stderr", "localeconv", "__errno_location", "__libc_single_threaded", "bcmp"};

bool allowedname(const std::string &name, const std::set<std::string> &services)
{
    if (services.count(name) || CLIBRARY.count(name))
        return true;
    // The same with the checks of a fortified build.
    if (name.starts_with("__") && name.ends_with("_chk") && CLIBRARY.count(name.substr(2, name.size() - 6)))
        return true;
    // The C++ library and its runtime, but for its clocks, threads and files.
    static const std::regex forbiddencpp(R"(.*std::(chrono|this_thread|thread|filesystem|jthread|)"
                                         R"((__cxx11::)?basic_(i|o)?fstream|(__cxx11::)?basic_filebuf|)"
                                         R"(random_device|condition_variable|mutex|timed_mutex|future|async).*)");
    static const std::regex cpp(R"((std::|operator new|operator delete|__cxa_|_Unwind_|__gxx_personality|)"
                                R"(__stack_chk_fail|__dso_handle|_GLOBAL_OFFSET_TABLE_|typeinfo for |typeinfo name for |vtable for |VTT for |)"
                                R"(__asan|__ubsan|__sanitizer|__sancov|__start___sancov|__stop___sancov|__lsan|___asan).*)");
    return std::regex_match(name, cpp) && !std::regex_match(name, forbiddencpp);
}

TEST(seam, TheRuleKnowsWhatTheGameMayTake)
{
    const std::set<std::string> services = {"biostime()", "asigetb(int, char*, int)"};
    for (const char *good : {"biostime()", "asigetb(int, char*, int)", "memcpy", "__memcpy_chk", "snprintf",
                             "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::_M_create(unsigned long&, unsigned long)",
                             "operator new(unsigned long)", "__cxa_throw", "vtable for __cxxabiv1::__class_type_info"})
        EXPECT_TRUE(allowedname(good, services)) << good;
    for (const char *bad : {"socket", "connect", "time", "clock_gettime", "nanosleep", "fopen", "open", "read",
                            "pthread_create", "std::chrono::_V2::steady_clock::now()", "std::this_thread::yield()",
                            "std::thread::_M_start_thread(std::unique_ptr<std::thread::_State, std::default_delete<std::thread::_State> >, void (*)())",
                            "std::basic_ofstream<char, std::char_traits<char> >::basic_ofstream()",
                            "std::filesystem::current_path[abi:cxx11]()", "pc::settings()", "pc::service()",
                            "SDL_Init", "getaddrinfo"})
        EXPECT_FALSE(allowedname(bad, services)) << bad;
}

TEST(seam, TheCompiledGameTakesOnlyTheMachinesServicesAndThePlainLibraries)
{
    // Every object the build made of a source of the game's folders, in
    // whatever target: the game's library, the roles, the programs' own
    // mains, or a library of a new folder; and the game's library whole, for
    // the data the build embeds in it.  An object whose source is gone is a
    // leftover of an older tree.
    const fs::path build = fs::path(VX_HOSTPLAYER).parent_path();
    const fs::path src = fs::path(VX_SOURCE_DIR) / "src";
    std::vector<fs::path> game = {build / "libvx_game.a"};
    ASSERT_TRUE(fs::exists(game[0])) << game[0];
    std::set<fs::path> compiled;
    for (const auto &target : fs::directory_iterator(build / "CMakeFiles")) {
        const fs::path objects = target.path() / "src";
        if (target.path().extension() != ".dir" || !fs::is_directory(objects))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(objects)) {
            const fs::path source = src / fs::relative(entry.path(), objects).replace_extension();
            if (entry.path().extension() != ".o" || !fs::exists(source) ||
                *fs::relative(source, src).begin() == "platform")
                continue;
            game.push_back(entry.path());
            compiled.insert(source);
        }
    }
    for (const fs::path &folder : gamefolders()) {
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().extension() == ".cpp") {
                EXPECT_TRUE(compiled.count(entry.path()))
                    << fs::relative(entry.path(), src).string() << " was compiled into no object under " << build;
            }
        }
    }
    ASSERT_GT(game.size(), 30u) << "the game's objects were not found under " << build;

    std::set<std::string> services;
    const std::set<std::string> headers = declared();
    for (const auto &[member, names] : definitions({build / "libvx_platform.a"}))
        for (const std::string &name : names)
            if (headers.count(barename(name)))
                services.insert(name);
    ASSERT_GT(services.size(), 50u) << "the machine's services were not found";

    std::set<std::string> own;
    for (const auto &[member, names] : definitions(game))
        own.insert(names.begin(), names.end());
    std::set<std::string> taken;
    for (const std::string &line : nm("--undefined-only", game))
        if (const std::string name = symbol(line); !name.empty() && !own.count(name))
            taken.insert(name);
    ASSERT_GT(taken.size(), 20u);
    for (const std::string &name : taken)
        EXPECT_TRUE(allowedname(name, services)) << "the game takes " << name << " from outside the machine's services";
}

} // namespace
