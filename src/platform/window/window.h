// The window face: the PC's screen in an SDL window with its keyboard,
// speaker and joystick.
#pragma once

#include <SDL.h>
#include <array>
#include <memory>
#include <vector>

#include "platform/gameport.h"
#include "platform/pc.h"
#include "platform/window/speakerout.h"
#include "platform/window/stick.h"

namespace pc {

// The window's size for --scale (0: the largest whole multiple of 640 x 480
// that fits the usable part of the desktop).
SDL_Point windowsize(int scale, const SDL_Rect &usable);

class window final : public face {
public:
    window(SDL_Window *w, SDL_Renderer *r, SDL_Texture *t);
    ~window() override;
    window(const window &) = delete;
    window &operator=(const window &) = delete;

    void poll() override;
    void present() override;
    void playtone(unsigned hz) override;

    void finish();   // at exit: let the last tone be heard

private:
    void key(const SDL_KeyboardEvent &k);
    [[noreturn]] void closed();

    SDL_Window *win;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    speakerout speaker;
    stick joystick;
    interrupt_handler biostick;   // the 1Ch vector the machine started with
    std::array<uint32_t, 16> colours;
    std::vector<uint8_t> screen, shown;
    bool stale = true;            // the window needs drawing even if the screen is unchanged
};

} // namespace pc
