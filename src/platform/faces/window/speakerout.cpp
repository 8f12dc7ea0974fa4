#include "platform/faces/window/speakerout.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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

// How long that many samples take to be heard, with the device's own buffer.
std::chrono::steady_clock::duration playtime(size_t samples)
{
    return std::chrono::microseconds(int64_t(samples + 2 * 512) * 1000000 / AUDIORATE);
}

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

namespace {

SDL_AudioDeviceID opendevice()
{
    SDL_AudioSpec want{};
    want.freq = AUDIORATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id != 0)
        SDL_PauseAudioDevice(id, 0);
    return id;
}

} // namespace

audiodevice::audiodevice()
{
    if (::pipe2(pipefds, O_CLOEXEC | O_NONBLOCK) != 0)
        pipefds[0] = pipefds[1] = -1;
    worker = std::thread([this] { run(); });
}

audiodevice::~audiodevice()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    asked.notify_one();
    worker.join();
    if (answered && opened != 0)
        SDL_CloseAudioDevice(opened);
    for (int fd : pipefds)
        if (fd >= 0)
            ::close(fd);
}

void audiodevice::open()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        jobs.push_back(0);
    }
    asked.notify_one();
}

void audiodevice::close(SDL_AudioDeviceID id)
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        jobs.push_back(id);
    }
    asked.notify_one();
}

bool audiodevice::take(SDL_AudioDeviceID &id, std::string &error)
{
    const std::lock_guard<std::mutex> hold(lock);
    if (!answered)
        return false;
    answered = false;
    id = opened;
    error = failure;
    opened = 0;
    char drop[16];
    while (pipefds[0] >= 0 && ::read(pipefds[0], drop, sizeof drop) > 0) {
    }
    return true;
}

// The jobs in the order asked, a closing before the opening that follows
// it; those still asked for when the speaker goes are done all the same.
void audiodevice::run()
{
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        asked.wait(hold, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty())
            return;
        const SDL_AudioDeviceID job = jobs.front();
        jobs.pop_front();
        hold.unlock();
        SDL_AudioDeviceID id = 0;
        std::string error;
        if (job != 0) {
            SDL_CloseAudioDevice(job);
        } else {
            const alsa::quietopening quiet;
            id = opendevice();
            if (id == 0)
                error = SDL_GetError();
        }
        hold.lock();
        if (job == 0) {
            answered = true;
            opened = id;
            failure = error;
            if (pipefds[1] >= 0)
                (void)!::write(pipefds[1], "", 1);
        }
    }
}

speakerout::speakerout(double nowms, std::chrono::milliseconds silence) : rest(silence), originms(nowms)
{
    // The library's reports are held back from the start of the sound
    // system to the first opening: its threads look for cards meanwhile.
    const alsa::quietopening quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        return;
    }
    // Opened once now, so that a machine without sound says so as it
    // starts; closed off the main thread until there is a tone to play.
    const SDL_AudioDeviceID id = opendevice();
    if (id == 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sound = true;
    card = std::make_unique<audiodevice>();
    card->close(id);
}

speakerout::~speakerout()
{
    if (!card)
        return;
    card.reset();
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int speakerout::wakefd() const { return opening ? card->fd() : -1; }

void speakerout::answer()
{
    SDL_AudioDeviceID id = 0;
    std::string error;
    if (!opening || !card->take(id, error))
        return;
    opening = false;
    if (id == 0) {
        // The card that opened at the start is gone: no more sound.
        std::fprintf(stderr, "no sound: %s\n", error.c_str());
        sound = false;
        pending.clear();
        return;
    }
    device = id;
    heard = std::chrono::steady_clock::now() + playtime(pending.size());
    if (!pending.empty())
        SDL_QueueAudio(device, pending.data(), Uint32(pending.size() * sizeof(int16_t)));
    pending.clear();
}

void speakerout::catchup(double nowms)
{
    answer();
    const int64_t due = sampleat(nowms - originms) - rendered;
    if (due <= 0)
        return;
    const int64_t from = rendered - tonestart;
    rendered += due;
    if (!sound)
        return;
    if (device == 0) {
        // While the device opens what sounds is kept, from the tone that
        // asked for it, to be queued as soon as it is open.
        if (opening && pending.size() < MOST)
            squarewave(hz, from, pending, std::min(size_t(due), MOST - pending.size()));
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (hz == 0 && now >= heard + rest) {
        card->close(device);
        device = 0;
        return;
    }
    const size_t queued = SDL_GetQueuedAudioSize(device) / sizeof(int16_t);
    size_t count = size_t(due);
    if (hz == 0)
        count = silencetoqueue(count, queued, LOW, HIGH);
    else if (queued >= MOST)
        count = 0;
    if (hz != 0)
        heard = std::max(heard, now + playtime(queued + count));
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
    if (tone != 0 && sound && device == 0 && !opening) {
        opening = true;
        card->open();
    }
}

void speakerout::drain(double nowms)
{
    catchup(nowms);
    if (opening) {
        // What sounded while the device opened is heard before the end.
        std::vector<wakeup> fds{{card->fd(), false}};
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (opening && std::chrono::steady_clock::now() < until) {
            wait(until, fds);
            answer();
        }
    }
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
