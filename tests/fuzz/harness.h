// What the fuzz targets share: the stand-in PC switched on headless on the
// fast clock, a run of the game's code that ends where the program would
// exit, a working folder for the data files, and a serial line that
// delivers the fuzzer's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/serialline.h"

namespace fuzz {

// Thrown where the program would have ended.
struct runended {
    int code;
};

[[noreturn]] inline void endrun(int code) { throw runended{code}; }

// Runs fn; an exit of the program ends only the run.  Returns the exit
// status, or -1 when fn returned.
template <typename Fn>
int run(Fn fn)
{
    try {
        fn();
    } catch (const runended &e) {
        return e.code;
    }
    return -1;
}

// The machine as a program's main switches it on.  The headless copy of the
// text screen would flood the fuzzer's output, so standard output goes
// nowhere.
inline void switchon()
{
    static char prog[] = "fuzzplayer", headless[] = "--headless", clock[] = "--clock=fast", seed[] = "--seed",
                one[] = "1";
    char *argv[] = {prog, headless, clock, seed, one, nullptr};
    bootpc(5, argv, "fuzzplayer");
    setexitcatcher(endrun);
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
}

// A fresh folder to read and write the data files in, removed at exit.
inline void ownfolder()
{
    static std::string dir;
    char templ[] = "/tmp/vextara-fuzz-XXXXXX";
    if (!mkdtemp(templ) || chdir(templ) != 0)
        std::abort();
    dir = templ;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
}

inline void writefile(const char *name, const uint8_t *data, size_t size)
{
    std::FILE *f = std::fopen(name, "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

// A serial line that delivers the bytes given and swallows what the program
// transmits.  Its descriptor is always readable: a program that asks the
// port again and again is never made to wait for bytes that cannot come.
class feedline final : public pc::serialline {
public:
    explicit feedline(std::string_view bytes) : bytes_(bytes), ready_(eventfd(1, EFD_CLOEXEC)) {}
    std::size_t send(const char *, std::size_t n) override { return n; }
    std::size_t recv(char *to, std::size_t room) override
    {
        const std::size_t n = std::min(room, bytes_.size());
        std::copy_n(bytes_.data(), n, to);
        bytes_.remove_prefix(n);
        return n;
    }
    int waitfd() const override { return ready_.get(); }
    bool exhausted() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
    pc::descriptor ready_;
};

} // namespace fuzz
