// A face of the machine: how it is shown and how a person reaches it (a
// window, a page, or none when headless).
#pragma once

#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/wait.h"

namespace pc {

// A window, when the machine has one: it shows renderscreen() and delivers
// keystrokes.  The headless face has none.  service() polls it every time;
// it presents the screen after a flip, at a tick, and before the machine
// waits, and only when the change counts say the screen changed.
struct face {
    virtual ~face() = default;
    virtual void poll() = 0;                 // events, keys into the BIOS buffer
    virtual void present() = 0;              // show what the screen holds now, if it changed
    // The descriptors on which its events arrive, for the machine's wait;
    // true when events are waiting already.
    virtual bool wakeups(std::vector<wakeup> &) { return false; }
    virtual void playtone(unsigned hz) = 0;  // 0 for silence
    // At an ending with something on the screen: show it, the title saying
    // "press any key to close", until a key is pressed or the window is
    // closed.  Not when the ending is the window's closing (leaving()).
    virtual void hold() {}
    virtual bool leaving() const { return false; }
};
void setface(face *f);
face *currentface();
// The window face, in a build with SDL2 (VX_WINDOW): nullptr when no
// window can be opened, and the program then ends.
face *openwindow(const options &o);
// The page's face, in the build for a browser (VX_PAGE): a canvas, the
// page's keys and its audio.
face *openpage(const options &o);

// The window's title after the program's name: the state of the call on
// the serial line (waiting, dialling, connected, silent, dropped), or while
// the call is up and talking what the program said it is doing with it.
std::string titlestate();
// What pcactivity last said ("" for nothing).
const std::string &activity();
// The program waits for a line typed at the console: the lines behind the
// open ports hear of it (serialline::programwaits).
void waitingforline();

} // namespace pc
