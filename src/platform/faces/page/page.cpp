// The page's face: the EGA screen drawn into the page's canvas, the page's
// key events through the machine's keymap, the speaker as a square wave of
// the page's audio.  The page has no game port.
#include <emscripten.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/faces/keymap.h"
#include "platform/faces/face.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/screen.h"
#include "platform/pc/wait.h"
#include "platform/recorder/recorder.h"

namespace pc {

namespace {

constexpr size_t HELDKEYS = 256;   // keys typed ahead of a busy program, at most

class page final : public face {
public:
    explicit page(const options &o) : program(o.program), screen(size_t(GRAFW) * GRAFH), shown(size_t(GRAFW) * GRAFH),
                                      rgba(size_t(GRAFW) * GRAFH * 4)
    {
        for (size_t i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                colours[i][c] = egapalette[i][c];
    }

    void poll() override
    {
        while (!typed.empty()) {
            auto [code, repeat] = typed.front();
            typed.pop_front();
            press(code, repeat);
        }
        feedheld();
    }

    void present() override
    {
        entitle();
        // Every wait asks for a picture, and a page's program waits often:
        // the screen is drawn afresh only when the machine's counts moved.
        const screenversion now = screennow();
        if (drawn && now == version)
            return;
        version = now;
        renderscreen(screen);   // the text screen with its cursor in the shape set
        if (drawn && screen == shown)
            return;
        drawn = true;
        std::swap(screen, shown);
        for (size_t i = 0; i < shown.size(); ++i) {
            const uint8_t *c = colours[shown[i] & 0x0F];
            uint8_t *out = &rgba[i * 4];
            out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = 255;
        }
        EM_ASM({ Module.vxdraw($0, $1, $2); }, rgba.data(), GRAFW, GRAFH);
    }

    // The page's keys come in while the machine waits; keys taken in and
    // not yet given to the program end the wait at once.
    bool wakeups(std::vector<wakeup> &) override { return !typed.empty(); }

    void playtone(unsigned hz) override { EM_ASM({ Module.vxtone($0); }, hz); }

    // The page stays as the program left it, its title saying so.
    void hold() override
    {
        ended = true;
        drawn = false;
        present();
    }

    void type(uint16_t code, bool repeat)
    {
        typed.emplace_back(code, repeat);
        pageevent();
    }

private:
    // As at the window: a key held down types again at the page's repeat
    // rate, dropped by a full buffer; a key pressed waits for room in order.
    void press(uint16_t code, bool repeat)
    {
        if (replaying()) {
            storekey(code);
            return;
        }
        if (repeat) {
            if (held.empty())
                storekey(code);
            return;
        }
        if (held.size() < HELDKEYS)
            held.push_back(code);
    }

    void feedheld()
    {
        while (!held.empty() && storekey(held.front()))
            held.pop_front();
    }

    void entitle()
    {
        const std::string replay = replaystate(), line = ended ? "the game has ended" : titlestate();
        const std::string state = replay.empty() || line.empty() ? replay + line : replay + " - " + line;
        std::string t = program + " - Vextara";
        if (!state.empty())
            t += " - " + state;
        if (t == title)
            return;
        title = t;
        EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
    }

    std::string program, title;
    std::vector<uint8_t> screen, shown, rgba;
    screenversion version;   // what the canvas shows, by the machine's change counts
    uint8_t colours[16][3];
    bool drawn = false, ended = false;
    std::deque<std::pair<uint16_t, bool>> typed;   // from the page's events, for the next poll
    std::deque<uint16_t> held;
};

page *thepage = nullptr;

} // namespace

face *openpage(const options &o)
{
    static page p(o);
    thepage = &p;
    // Once the program has left (every file closed), the page says so and
    // offers what the run wrote for the player to keep.
    onexit([] { EM_ASM({ setTimeout(function() { Module.vxended(); }, 0); }); });
    return thepage;
}

} // namespace pc

// The page's key events come here (between the program's turns): the
// position's name, the modifiers as bits (1 Shift, 2 Ctrl, 4 Alt, 8 Caps
// Lock, 16 Num Lock) and whether it is the key's repeat.  It answers whether
// the PC keyboard has the key, so that the page keeps the others.
extern "C" EMSCRIPTEN_KEEPALIVE int vx_key(const char *code, int mods, int repeat)
{
    const pc::keypos pos = pc::keyatcode(code);
    if (pos == pc::keypos::none || !pc::thepage)
        return 0;
    const pc::keymods m{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0, (mods & 16) != 0};
    if (const uint16_t key = pc::bioskey(pos, m))
        pc::thepage->type(key, repeat != 0);
    return 1;
}

// What the text screen shows, for the page's script (and its tests).
extern "C" EMSCRIPTEN_KEEPALIVE const char *vx_screentext()
{
    static std::string text;
    text = pc::screentext();
    return text.c_str();
}
