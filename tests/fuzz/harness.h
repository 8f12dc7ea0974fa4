// What the fuzz targets share: the stand-in PC switched on headless on the
// fast clock, a run of the game's code that ends where the program would
// exit, a working folder for the data files, and a serial line that
// delivers the fuzzer's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/line/serialline.h"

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
// nowhere, and without a system call for every line the screen copies.
inline void switchon()
{
    static char prog[] = "fuzzplayer", headless[] = "--headless", clock[] = "--clock=fast", seed[] = "--seed",
                one[] = "1";
    char *argv[] = {prog, headless, clock, seed, one, nullptr};
    bootpc(5, argv, "fuzzplayer");
    setexitcatcher(endrun);
    cookie_io_functions_t nowhere{};
    nowhere.write = [](void *, const char *, size_t n) { return ssize_t(n); };
    stdout = fopencookie(nullptr, "w", nowhere);
    if (!stdout)
        std::abort();
}

// A fresh folder to read and write the data files in, removed at exit.  It
// lies in memory where the machine has a RAM disk: a disk's file system may
// flush a file rewritten from empty to the disk when it is closed, which
// costs a run far more than reading it does.
inline void ownfolder()
{
    static std::string dir;
    std::string templ = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    templ += "/vextara-fuzz-XXXXXX";
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0)
        std::abort();
    dir = templ;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
}

// The data file as the input has it (each target feeds one).  The file is
// opened once and written over in place, then cut to the input's length.
inline void writefile(const char *name, const uint8_t *data, size_t size)
{
    static const pc::descriptor file(open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!file || pwrite(file.get(), data, size, 0) != ssize_t(size) || ftruncate(file.get(), off_t(size)) != 0)
        std::abort();
}

// A serial line that delivers the bytes given, and any added later, and
// swallows what the program transmits.  Its descriptor is always readable:
// a program that asks the port again and again is never made to wait for
// bytes that cannot come.  The machine asks the line at every platform call,
// so a dry line answers at once, and one descriptor serves every run.
class feedline final : public pc::serialline {
public:
    explicit feedline(std::string_view bytes) : bytes_(bytes) {}
    std::size_t send(const char *, std::size_t n) override { return n; }
    std::size_t recv(char *to, std::size_t room) override
    {
        if (at_ == bytes_.size())
            return 0;
        const std::size_t n = std::min(room, bytes_.size() - at_);
        std::memcpy(to, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    int waitfd() const override
    {
        static const pc::descriptor ready(eventfd(1, EFD_CLOEXEC));
        return ready.get();
    }
    bool exhausted() const { return at_ == bytes_.size(); }
    void add(std::string_view more)
    {
        bytes_.erase(0, at_);
        at_ = 0;
        bytes_ += more;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

} // namespace fuzz
