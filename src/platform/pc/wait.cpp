// The machine's one wait, and the one place it meets the host's own: the
// block at the bottom, which a host without descriptors to poll replaces.
#include "platform/pc/wait.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/faces/face.h"

namespace pc {

namespace {

std::vector<wakesource> sources;
std::vector<wakeup> watched;   // the last wait's descriptors, ready ones marked

#ifdef __EMSCRIPTEN__
bool pagewoken = false;   // the page has brought something since the last look
hostclock::time_point lastturn;   // when the page last had its turn
// A program that is behind finds every deadline passed; the page still has
// its turn this often, or its keys and the line's messages would never come.
constexpr auto TURNEVERY = std::chrono::milliseconds(10);

void giveturn(unsigned ms)
{
    emscripten_sleep(ms);
    lastturn = hostclock::now();
}

// In a page there is nothing to poll: the program suspends itself and
// gives the page its turn, a slice at a time, until the deadline or, when
// more than the deadline counts, until the page has brought a key or a
// message on the line (which come in only while the program is suspended).
bool block(std::vector<wakeup> &, hostclock::time_point deadline, bool woken = true)
{
    constexpr auto slice = std::chrono::milliseconds(5);
    for (;;) {
        if (woken && pagewoken) {
            pagewoken = false;
            return true;
        }
        const auto now = hostclock::now();
        const auto left = deadline - now;
        if (left <= hostclock::duration::zero()) {
            if (now - lastturn < TURNEVERY)
                return false;
            giveturn(0);
            continue;
        }
        const auto part = std::min<hostclock::duration>(left, slice);
        giveturn(unsigned(std::chrono::ceil<std::chrono::milliseconds>(part).count()));
    }
}
#else
// The host's side: until the deadline or one of the descriptors is ready,
// marking the ready ones.  Returns whether one was.
bool block(std::vector<wakeup> &fds, hostclock::time_point deadline, bool = true)
{
    thread_local std::vector<pollfd> polled;
    polled.clear();
    for (const wakeup &w : fds)
        polled.push_back({w.fd, short(w.write ? POLLOUT : POLLIN), 0});
    for (;;) {
        const auto left = std::max(deadline - hostclock::now(), hostclock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec span{time_t(ns / 1000000000), long(ns % 1000000000)};
        const int n = ::ppoll(polled.data(), nfds_t(polled.size()), &span, nullptr);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (size_t i = 0; i < fds.size(); ++i)
            fds[i].ready = polled[i].revents != 0;
        return true;
    }
}
#endif

} // namespace

#ifdef __EMSCRIPTEN__
void pageevent() { pagewoken = true; }

void pageturn()
{
    if (hostclock::now() - lastturn >= TURNEVERY)
        giveturn(0);
}
#endif

void onwake(wakesource source)
{
    if (std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

bool wait(hostclock::time_point deadline, wakeon on)
{
    watched.clear();
    bool already = false;
    if (on != wakeon::deadline) {
        if (face *f = currentface()) {
            f->present();
            already = f->wakeups(watched);
        }
    }
    if (on == wakeon::anything)
        for (const wakesource s : sources)
            already = s(watched) || already;
    // Something is there already: the descriptors are still looked at, so
    // that what is ready on them is known after every wait.
    if (already) {
        block(watched, hostclock::now(), false);
        return true;
    }
    return block(watched, deadline, on != wakeon::deadline);
}

bool wait(hostclock::time_point deadline, std::vector<wakeup> &only) { return block(only, deadline); }

bool readable(int fd)
{
    for (const wakeup &w : watched)
        if (w.fd == fd && !w.write && w.ready)
            return true;
    return false;
}

bool writable(int fd)
{
    for (const wakeup &w : watched)
        if (w.fd == fd && w.write && w.ready)
            return true;
    return false;
}

void drained(int fd)
{
    for (wakeup &w : watched)
        if (w.fd == fd && !w.write)
            w.ready = false;
}

} // namespace pc
