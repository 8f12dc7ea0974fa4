// The window face: the PC's screen in an SDL window with its keyboard,
// speaker and joystick.
#pragma once

#include <SDL.h>
#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/gameport.h"
#include "platform/faces/face.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "platform/pc/wait.h"
#include "platform/faces/window/speakerout.h"
#include "platform/faces/window/stick.h"

namespace pc {

// The window's size for --scale N (640N x 480N; 0: the largest 4:3 that fits
// the usable part of the desktop, or of what is left of it once the window
// manager's frame is taken off).
SDL_Point windowsize(int scale, const SDL_Rect &usable);
// What the title says until the first key is pressed.
inline constexpr const char *FULLSCREENHINT = "Alt+Enter: full screen or window";

// Where the 4:3 picture stands in a window of w x h pixels: as large as
// fits, centred.
SDL_Rect pictureplace(int w, int h);

// SDL with the window, its renderer and the texture of the picture.
class screenparts {
public:
    explicit screenparts(const options &o);   // ok() tells whether they all opened
    ~screenparts();
    screenparts(const screenparts &) = delete;
    screenparts &operator=(const screenparts &) = delete;
    bool ok() const { return texture != nullptr; }
    bool reached() const { return sdl; }   // the display answered

    SDL_Window *win = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int eventfd = -1;   // the display's connection, where events arrive; -1 if unknown

    // The screen enlarged by whole factors for a picture of that place, or
    // nullptr when the renderer cannot draw into a texture.
    SDL_Texture *enlarged(const SDL_Rect &place);
    // The window's title, in the names every X client reads.
    void entitle(const std::string &title);

private:
    void fitframe(const SDL_Rect &usable);

    bool sdl = false;
    SDL_Texture *sharp = nullptr;
    int sharpw = 0, sharph = 0;
};

class window final : public face {
public:
    explicit window(const options &o);   // ok() tells whether it opened
    bool ok() const { return parts.ok(); }
    bool reached() const { return parts.reached(); }

    void poll() override;
    void present() override;
    bool wakeups(std::vector<wakeup> &fds) override;
    void playtone(unsigned hz) override;
    void hold() override;
    bool leaving() const override { return closing; }

    void finish();   // at exit: let the last tone be heard

private:
    void key(const SDL_KeyboardEvent &k);
    void feedheld();
    [[noreturn]] void closed();
    void entitle(const std::string &state);
    std::string state() const;

    screenparts parts;                    // first in, last out: SDL itself
    std::optional<speakerout> speaker;
    std::optional<stick> joystick;
    interrupt_handler biostick;           // the 1Ch vector the machine started with
    std::array<uint32_t, 16> colours;
    std::vector<uint8_t> screen, pixels;   // the screen now; what the window shows
    // Where the picture shown may be other than black: a page's drawn
    // blocks when it was copied, or anywhere after the text screen.
    std::array<uint16_t, GRAFH> shownblocks{};
    bool anywhere = true;
    screenversion shown;                  // what the window shows, by the machine's change counts
    bool stale = true;                    // the window needs drawing even if the screen is unchanged
    bool closing = false;                 // the player has closed the window
    bool holding = false;                 // the program has ended; the final screen waits for a key
    bool hinting = true;                  // no key has been pressed yet
    std::string program, title;           // the program's name, the title shown
    std::chrono::steady_clock::time_point polled, pumped;   // the last poll; the last fetch of events
    bool queued = false;                  // events were waiting when the machine last went to wait
    bool watched = false;                 // the machine has waited on the display since the last fetch
    static constexpr auto PUMPEVERY = std::chrono::milliseconds(250);
    std::deque<uint16_t> held;            // keys typed that the BIOS buffer had no room for yet
};

} // namespace pc
