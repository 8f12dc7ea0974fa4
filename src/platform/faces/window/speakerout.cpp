#include "platform/faces/window/speakerout.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "platform/pc/wait.h"
#include "platform/pc/speaker.h"

namespace pc {

namespace {

constexpr int16_t LOUDNESS = 6000;
constexpr size_t MS = AUDIORATE / 1000;
constexpr size_t LOW = 40 * MS, HIGH = 60 * MS;
// More than this queued means the clock runs far ahead of real time: tones
// beyond it are dropped rather than heard seconds late.
constexpr size_t MOST = 1000 * MS;

int64_t sampleat(double ms) { return std::llround(ms * AUDIORATE / 1000.0); }

// ALSA's library tells each step of a failed opening on standard error
// itself, eight or ten lines on a machine without a sound card, where the
// one "no sound" line says all a player needs.  Its reports are held back
// while the device is opened and printed as the library prints them
// afterwards.  The library is reached at run time, where it is there at all,
// so that the program needs it no more than SDL does.
namespace alsa {

using reporter = void (*)(const char *file, int line, const char *function, int err, const char *fmt, ...);

std::atomic<bool> opening{false};
const char *(*describe)(int err) = nullptr;

void report(const char *file, int line, const char *function, int err, const char *fmt, ...)
{
    if (opening.load())
        return;
    std::fprintf(stderr, "ALSA lib %s:%i:(%s) ", file, line, function);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    if (err != 0)
        std::fprintf(stderr, ": %s", describe ? describe(err) : std::strerror(err < 0 ? -err : err));
    std::fputc('\n', stderr);
}

template <typename F>
F symbol(void *library, const char *name)
{
    F f = nullptr;
    if (void *at = dlsym(library, name))
        std::memcpy(&f, &at, sizeof f);
    return f;
}

// Once a process: the library stays loaded, with its reports coming here.
void takereports()
{
    static const bool taken = [] {
        void *library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        const auto sethandler = symbol<int (*)(reporter)>(library, "snd_lib_error_set_handler");
        if (!sethandler) {
            dlclose(library);
            return false;
        }
        describe = symbol<const char *(*)(int)>(library, "snd_strerror");
        sethandler(report);
        return true;
    }();
    (void)taken;
}

// The device's opening, with the library's reports held back.
struct quietopening {
    quietopening()
    {
        takereports();
        opening = true;
    }
    ~quietopening() { opening = false; }
};

} // namespace alsa

} // namespace

void squarewave(unsigned hz, int64_t fromsample, std::vector<int16_t> &out, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (hz == 0) {
            out.push_back(0);
            continue;
        }
        const uint64_t halfperiods = uint64_t(fromsample + int64_t(i)) * hz * 2 / AUDIORATE;
        out.push_back(halfperiods % 2 == 0 ? LOUDNESS : int16_t(-LOUDNESS));
    }
}

size_t silencetoqueue(size_t due, size_t queued, size_t low, size_t high)
{
    if (queued >= high)
        return 0;
    return std::max(low > queued ? low - queued : 0, std::min(due, high - queued));
}

speakerout::speakerout(double nowms) : originms(nowms)
{
    const alsa::quietopening quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = AUDIORATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

speakerout::~speakerout()
{
    if (device == 0)
        return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void speakerout::catchup(double nowms)
{
    const int64_t due = sampleat(nowms - originms) - rendered;
    if (due <= 0)
        return;
    const int64_t from = rendered - tonestart;
    rendered += due;
    if (device == 0)
        return;
    const size_t queued = SDL_GetQueuedAudioSize(device) / sizeof(int16_t);
    size_t count = size_t(due);
    if (hz == 0)
        count = silencetoqueue(count, queued, LOW, HIGH);
    else if (queued >= MOST)
        count = 0;
    if (count == 0)
        return;
    buffer.clear();
    squarewave(hz, from, buffer, count);
    SDL_QueueAudio(device, buffer.data(), Uint32(buffer.size() * sizeof(int16_t)));
}

void speakerout::play(unsigned tone, double nowms)
{
    catchup(nowms);
    hz = tone;
    tonestart = rendered;
}

void speakerout::drain(double nowms)
{
    catchup(nowms);
    if (device == 0)
        return;
    // Bounded by what is queued, which is never much more than a second:
    // as long as what is queued takes to play, and again for what the
    // device had not yet taken.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (size_t queued; (queued = SDL_GetQueuedAudioSize(device) / sizeof(int16_t)) > 0 &&
                        std::chrono::steady_clock::now() < until;)
        wait(std::min(until, std::chrono::steady_clock::now() + std::chrono::microseconds(queued * 1000000 / AUDIORATE + 1)),
             wakeon::deadline);
    // The device's last buffer is still being played.
    wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(25), wakeon::deadline);
}

} // namespace pc
