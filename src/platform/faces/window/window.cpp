#include "platform/faces/window/window.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/recorder/recorder.h"
#include "platform/serial.h"
#include "platform/faces/window/keymap.h"
#include "platform/faces/face.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "platform/pc/wait.h"

#ifdef VX_X11
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#endif

namespace pc {

namespace {

// 640 x 350 filled the EGA monitor's 4:3 tube: its pixels are taller than wide.
constexpr int SHOWNW = 640, SHOWNH = 480;
constexpr int TICKVECTOR = 0x1C;
constexpr size_t HELDKEYS = 256;   // keys typed ahead of a busy program, at most

std::unique_ptr<window> thewindow;

// The display the desktop names; without one SDL would fall back on a
// window nobody sees, or take over the console.  SDL_VIDEODRIVER, when set,
// chooses for itself.
bool choosedisplay()
{
    if (std::getenv("SDL_VIDEODRIVER"))
        return true;
    std::string drivers;
    if (std::getenv("WAYLAND_DISPLAY"))
        drivers = "wayland";
    if (std::getenv("DISPLAY"))
        drivers += drivers.empty() ? "x11" : ",x11";
    return !drivers.empty() && SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

#ifdef VX_X11
// The X display and window behind an SDL window, when it is on X.
bool xwindowof(SDL_Window *win, Display *&display, Window &xwin)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwin = info.info.x11.window;
    return true;
}
#endif

// Whether a window manager will frame the window.  Off X there is no telling
// beforehand; SDL reports the frame where it can.
bool windowmanaged([[maybe_unused]] SDL_Window *win)
{
#ifdef VX_X11
    Display *display;
    Window xwin;
    if (!xwindowof(win, display, xwin))
        return true;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *value = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0,
                           1, False, AnyPropertyType, &type, &format, &count, &after, &value) == Success &&
        count > 0;
    if (value)
        XFree(value);
    return found;
#else
    return true;
#endif
}

// The descriptor of the display's connection, on which its events arrive.
int connectionof([[maybe_unused]] SDL_Window *win)
{
#ifdef VX_X11
    Display *display;
    Window xwin;
    if (xwindowof(win, display, xwin))
        return ConnectionNumber(display);
#endif
    return -1;
}

// Whether GL here could only be drawn by the processor: a display that
// offers no direct rendering (a virtual X server, a remote one), or Mesa
// told to draw in software.
bool softwaregl([[maybe_unused]] SDL_Window *win)
{
    if (const char *soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0)
        return true;
#ifdef VX_X11
    Display *display;
    Window xwin;
    if (!xwindowof(win, display, xwin))
        return false;
    int opcode, event, error;
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
#else
    return false;
#endif
}

} // namespace

SDL_Point windowsize(int scale, const SDL_Rect &usable)
{
    if (scale >= 1)
        return {SHOWNW * scale, SHOWNH * scale};
    // The largest 4:3 that fits, never below 640 x 480.
    const int k = std::max(std::min(usable.w / 4, usable.h / 3), SHOWNH / 3);
    return {4 * k, 3 * k};
}

SDL_Rect pictureplace(int w, int h)
{
    int pw = w, ph = w * 3 / 4;
    if (ph > h) {
        ph = h;
        pw = h * 4 / 3;
    }
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

screenparts::screenparts(const options &o)
{
    // The title is UTF-8 (the line state has a dash in it): SDL and Xlib
    // take it as UTF-8 only in a UTF-8 character type.
    if (!std::setlocale(LC_CTYPE, "") || !std::strstr(std::setlocale(LC_CTYPE, nullptr), "UTF-8"))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!choosedisplay() || SDL_Init(SDL_INIT_VIDEO) != 0)
        return;
    sdl = true;
    SDL_Rect usable{0, 0, SHOWNW, SHOWNH};
    SDL_GetDisplayUsableBounds(0, &usable);
    const SDL_Point size = windowsize(o.scale, usable);
    const std::string title = o.program + " - Vextara";
    // Shown only once the renderer is made: an OpenGL renderer puts a new X
    // window in place of the first, which would otherwise flash up and vanish.
    win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                           SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!win)
        return;
    eventfd = connectionof(win);
    // Where GL would be drawn by the processor, SDL's own software renderer
    // does the same far leaner (no GL library, no pool of drawing threads).
    // Its window surface is then the display's own (shared memory on X),
    // not a GL texture.
    if (!std::getenv("SDL_RENDER_DRIVER") && softwaregl(win)) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    renderer = SDL_CreateRenderer(win, -1, 0);
    if (!renderer)
        renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
        return;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, GRAFW, GRAFH);
    if (!texture)
        return;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetWindowMinimumSize(win, SHOWNW / 2, SHOWNH / 2);
    entitle(title);
    SDL_ShowWindow(win);
    if (o.scale < 1 && !o.fullscreen)
        fitframe(usable);
}

// A window manager puts a title bar and borders round the window, which are
// known once the window is up: the window is made small enough (still 4:3)
// for window and frame to fit the usable part of the desktop, and placed so
// that both lie in it.
void screenparts::fitframe(const SDL_Rect &usable)
{
    const bool managed = windowmanaged(win);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int top = 0, left = 0, bottom = 0, right = 0;
    for (;;) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right) != 0)
            return;   // this display does not tell
        if (top || left || bottom || right || !managed || std::chrono::steady_clock::now() >= until)
            break;
        // Until the display says something more (the frame's size comes as
        // an event), or a little while where its connection is not known.
        std::vector<wakeup> display;
        if (eventfd >= 0)
            display.push_back({eventfd, false});
        wait(std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(eventfd >= 0 ? 1000 : 5)),
             display);
    }
    if (!top && !left && !bottom && !right)
        return;
    const SDL_Rect inside{usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom};
    const SDL_Point size = windowsize(0, inside);
    SDL_SetWindowSize(win, size.x, size.y);
    SDL_SetWindowPosition(win, inside.x + std::max(0, (inside.w - size.x) / 2),
                          inside.y + std::max(0, (inside.h - size.y) / 2));
}

void screenparts::entitle(const std::string &title)
{
    SDL_SetWindowTitle(win, title.c_str());
#ifdef VX_X11
    // SDL writes WM_NAME in the encoding of the character type, which X
    // calls "UTF-8", a type that X clients do not read; _NET_WM_NAME, in
    // UTF8_STRING, is right.  WM_NAME is written again as X clients expect
    // it: Latin-1 or compound text when the title goes into them whole,
    // UTF8_STRING otherwise.
    Display *display;
    Window xwin;
    if (!xwindowof(win, display, xwin))
        return;
    char *text = const_cast<char *>(title.c_str());
    XTextProperty name{};
    int made = Xutf8TextListToTextProperty(display, &text, 1, XStdICCTextStyle, &name);
    if (made != Success) {
        if (made > 0)
            XFree(name.value);
        name = {};
        made = Xutf8TextListToTextProperty(display, &text, 1, XUTF8StringStyle, &name);
    }
    if (made == Success) {
        XSetWMName(display, xwin, &name);
        XFlush(display);
    }
    if (made >= 0 && name.value)
        XFree(name.value);
#endif
}

// "Sharp bilinear": the screen is first enlarged by whole factors, each EGA
// row and column into the same number of pixels, and only the last step to
// the picture's size is filtered, so that every row looks the same and no
// stroke is thicker than another.
SDL_Texture *screenparts::enlarged(const SDL_Rect &place)
{
    if (!SDL_RenderTargetSupported(renderer))
        return nullptr;
    const int w = GRAFW * std::max(1, place.w / GRAFW), h = GRAFH * std::max(1, place.h / GRAFH);
    if (!sharp || sharpw != w || sharph != h) {
        if (sharp)
            SDL_DestroyTexture(sharp);
        sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        sharpw = w, sharph = h;
        if (!sharp)
            return nullptr;
        SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
    }
    if (SDL_SetRenderTarget(renderer, sharp) != 0)
        return nullptr;
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    return sharp;
}

screenparts::~screenparts()
{
    if (sharp)
        SDL_DestroyTexture(sharp);
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (win)
        SDL_DestroyWindow(win);
    if (sdl)
        SDL_Quit();
}

window::window(const options &o)
    : parts(o), biostick(getvect(TICKVECTOR)), screen(size_t(GRAFW) * GRAFH), pixels(size_t(GRAFW) * GRAFH),
      program(o.program)
{
    if (!parts.ok())
        return;
    speaker.emplace(machinems());
    joystick.emplace();
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | uint32_t(egapalette[i][0]) << 16 | uint32_t(egapalette[i][1]) << 8 |
                     uint32_t(egapalette[i][2]);
    SDL_StopTextInput();   // keys are read as keys; no input method in the way
}

// The machine polls at every platform call, thousands of times a frame
// when the game reads the game port; the host's events are fetched at most
// once a millisecond, and not at all while the machine's last wait found
// the display quiet (it wakes for the display's events), unless a stick is
// there, whose moves come on descriptors of SDL's own.  Now and then they
// are fetched all the same, for a stick plugged in.
void window::poll()
{
    if (!held.empty())
        feedheld();
    const auto now = std::chrono::steady_clock::now();
    const int opened = speaker->wakefd();
    const bool told = queued || (parts.eventfd >= 0 && readable(parts.eventfd)) || (opened >= 0 && readable(opened));
    if (!told && now - polled < std::chrono::milliseconds(1))
        return;
    polled = now;
    const bool quiet = watched && parts.eventfd >= 0 && !joystick->attached() && now - pumped < PUMPEVERY;
    if (told || !quiet) {
        pumped = now;
        watched = queued = false;
        if (told)
            drained(parts.eventfd);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                closed();
            case SDL_KEYDOWN:
                key(e.key);
                break;
            case SDL_WINDOWEVENT:
                stale = true;
                break;
            default:
                joystick->event(e);
            }
        }
    }
    speaker->catchup(machinems());
}

void window::key(const SDL_KeyboardEvent &k)
{
    hinting = false;
    const bool enter = k.keysym.scancode == SDL_SCANCODE_RETURN || k.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (k.keysym.mod & KMOD_ALT)) {
        if (!k.repeat) {
            const bool full = SDL_GetWindowFlags(parts.win) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(parts.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return;
    }
    const uint16_t code = bioskey(k.keysym.scancode, k.keysym.mod);
    if (!code)
        return;
    // In a replay the keys steer the replay.
    if (replaying()) {
        storekey(code);
        return;
    }
    // A key held down types again at the host's repeat rate, and a full
    // buffer drops the repeat as the PC's did.  A key pressed waits for room
    // while the program is busy (setting up the modem, say), in order.
    if (k.repeat) {
        if (held.empty())
            storekey(code);
        return;
    }
    if (held.size() < HELDKEYS)
        held.push_back(code);
    feedheld();
}

// The keys waiting enter the BIOS buffer as it takes them, each exactly as
// if it had been typed then.
void window::feedheld()
{
    while (!held.empty() && storekey(held.front()))
        held.pop_front();
}

// Closing the window leaves as the confirmed ESC does: the tick vector put
// back, every port closed, exit status 0.
void window::closed()
{
    closing = true;
    if (tickhooked())
        setvect(TICKVECTOR, biostick);
    _asiexit(0);
}

// "hostplayer - Vextara", then what the replay and the line are doing.
void window::entitle(const std::string &state)
{
    std::string t = program + " - Vextara";
    if (!state.empty())
        t += " - " + state;
    if (t != title) {
        title = t;
        parts.entitle(title);
    }
}

void window::hold()
{
    holding = true;
    stale = true;
    present();
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // A key pressed now, not one still repeating from the game.
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat))
                return;
            if (e.type == SDL_WINDOWEVENT)
                stale = true;
        }
        present();
        wait(std::chrono::steady_clock::now() + std::chrono::seconds(1), wakeon::face);
    }
}

bool window::wakeups(std::vector<wakeup> &fds)
{
    if (parts.eventfd >= 0)
        fds.push_back({parts.eventfd, false});
    watched = true;
    // The sound device opening for a tone: what sounded meanwhile is queued
    // as soon as it is open.
    if (const int opened = speaker->wakefd(); opened >= 0)
        fds.push_back({opened, false});
#ifdef VX_X11
    // Events the display's library has read already wake nothing.
    Display *display;
    Window xwin;
    if (xwindowof(parts.win, display, xwin)) {
        XFlush(display);
        queued = XEventsQueued(display, QueuedAlready) > 0;
    }
#endif
    queued = queued || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return queued;
}

// In a replay the title says first how the replay goes, then the line.
// Until the first key (while the game's title screen waits for it) it
// tells how to have the screen full.
std::string window::state() const
{
    if (holding)
        return "press any key to close";
    const std::string replay = replaystate(), line = titlestate();
    if (hinting && replay.empty() && line.empty())
        return FULLSCREENHINT;
    return replay.empty() || line.empty() ? replay + line : replay + " - " + line;
}

void window::present()
{
    entitle(state());
    if (SDL_GetWindowFlags(parts.win) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
        return;
    const screenversion now = screennow();
    if (!stale && now == shown)
        return;
    shown = now;
    // The game draws every frame afresh, mostly the same picture: only what
    // differs is drawn into the window.  A graphics page is compared where it
    // lies, and only in the blocks drawn on it or on the picture shown (the
    // rest of both is black); only the rows and columns that differ go to
    // the texture.
    SDL_Rect changed{0, 0, GRAFW, GRAFH};
    if (const uint8_t *page = visiblepage()) {
        const uint16_t *drawn = drawnblocks(visualpage());
        int top = GRAFH, bottom = -1;
        unsigned columns = 0;
        for (int y = 0; y < GRAFH; ++y) {
            const size_t row = size_t(y) * GRAFW;
            eachrun(drawn[y] | (anywhere ? 0xFFFFu : shownblocks[size_t(y)]), [&](int first, int run) {
                const uint8_t *from = page + row + size_t(first) * BLOCKW;
                uint8_t *to = pixels.data() + row + size_t(first) * BLOCKW;
                if (std::equal(from, from + run * BLOCKW, to))
                    return;
                std::copy_n(from, run * BLOCKW, to);
                top = std::min(top, y), bottom = y;
                columns |= ((1u << run) - 1) << first;
            });
            shownblocks[size_t(y)] = drawn[y];
        }
        anywhere = false;
        if (!stale && bottom < 0)
            return;
        if (!stale) {
            const int left = std::countr_zero(columns), right = 16 - std::countl_zero(uint16_t(columns));
            changed = {left * BLOCKW, top, (right - left) * BLOCKW, bottom - top + 1};
        }
    } else {
        renderscreen(screen);   // the text screen with its cursor in the shape set
        if (!stale && screen == pixels)
            return;
        std::swap(screen, pixels);
        anywhere = true;
    }
    stale = false;
    void *texels;
    int pitch;
    if (SDL_LockTexture(parts.texture, &changed, &texels, &pitch) == 0) {
        for (int y = 0; y < changed.h; ++y) {
            auto *out = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(texels) + ptrdiff_t(y) * pitch);
            const uint8_t *in = pixels.data() + size_t(changed.y + y) * GRAFW + size_t(changed.x);
            for (int x = 0; x < changed.w; ++x)
                out[x] = colours[in[x] & 0x0F];
        }
        SDL_UnlockTexture(parts.texture);
    }
    // The picture keeps the monitor's shape in a window of any size.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(parts.renderer, &w, &h);
    const SDL_Rect place = pictureplace(w, h);
    SDL_Texture *big = parts.enlarged(place);
    SDL_SetRenderDrawColor(parts.renderer, 0, 0, 0, 255);
    SDL_RenderClear(parts.renderer);
    SDL_RenderCopy(parts.renderer, big ? big : parts.texture, nullptr, &place);
    SDL_RenderPresent(parts.renderer);
}

void window::playtone(unsigned hz) { speaker->play(hz, machinems()); }

void window::finish() { speaker->drain(machinems()); }

face *openwindow(const options &o)
{
    thewindow = std::make_unique<window>(o);
    if (!thewindow->ok()) {
        // A display that answered but gave no window: say what went wrong.
        if (thewindow->reached())
            std::fprintf(stderr, "%s: the window cannot be opened: %s\n", o.program.c_str(), SDL_GetError());
        thewindow.reset();
        return nullptr;
    }
    onexit([] {
        if (!thewindow)
            return;
        thewindow->finish();
        setface(nullptr);
        thewindow.reset();
    });
    return thewindow.get();
}

} // namespace pc
