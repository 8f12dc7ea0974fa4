// The analogue joystick: a handler on the timer tick reads the game port and
// types arrow keys, SPACE and RETURN into the BIOS keyboard buffer.
#include "input/joystick.h"

#include "input/keyboard.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/textscreen.h"

int16_t jmaxx, jmaxy, jminx, jminy, jmidx, jmidy;
interrupt_handler oldclock;

namespace {

constexpr uint16_t GAMEPORT = 0x201;
constexpr int TIMERTICK = 0x1C;
constexpr uint16_t either = 3;   // the port bits of stick A's X and Y timers

// The handler's own state.  On this machine the tick hook runs on the
// program's stack inside platform calls, so there is no stack to switch;
// sflag still counts how deep the handler is nested.
int16_t joyx, joyy, fireb;
uint16_t call_ctr;
int16_t sflag;
bool installed;

// One corner of the calibration: readings until a button is pressed.
void calibrate(const char *prompt, int16_t &x, int16_t &y)
{
    clrscr();
    cprintf("%s", prompt);
    int16_t buttons;
    do
        readjoy(x, y, buttons);
    while (!fire());
}

void waitrelease()
{
    while (fire()) {
    }
}

} // namespace

int readjoy(int16_t &xcnt, int16_t &ycnt, int16_t &buttons)
{
    buttons = ycnt = xcnt = 0;
    outportb(GAMEPORT, 0);
    uint8_t port = inportb(GAMEPORT);
    while (port & either) {
        if (port & 1)
            ++xcnt;
        if (port & 2)
            ++ycnt;
        if (xcnt >= 32767 || ycnt >= 32767)
            return 0;   // no stick answers on that axis
        port = inportb(GAMEPORT);
    }
    if (!(port & 0x10))
        buttons = 1;
    if (!(port & 0x20))
        buttons = int16_t(buttons + 2);
    return 1;
}

int fire()
{
    int16_t x, y, buttons;
    readjoy(x, y, buttons);
    return buttons;
}

void stufkey(uint16_t key)
{
    bioskeystore(key);   // a full buffer loses the keystroke
}

int init_j_stick(int16_t &hix, int16_t &hiy, int16_t &lox, int16_t &loy, int16_t &midx, int16_t &midy)
{
    hiy = 0;
    hix = 0;
    loy = 32000;
    lox = 32000;
    if (!readjoy(joyx, joyy, fireb)) {
        tprintf("No joystick installed.\n");
        waitsecs(3);
        clrscr();
        return 0;
    }
    // The handler runs from here on, through the calibration too.
    oldclock = getvect(TIMERTICK);
    setvect(TIMERTICK, joydrvr);
    installed = true;

    calibrate("Move the joystick to the upper left corner and press fire.\n\r", lox, loy);
    waitrelease();
    calibrate("Move the joystick to the lower right corner and press fire.\n\r", hix, hiy);
    waitrelease();
    calibrate("Center the joystick and press fire.\n\r", midx, midy);

    // The thresholds lie halfway between the centre and each corner.
    hix = int16_t((hix + midx) / 2);
    lox = int16_t((lox + midx) / 2);
    hiy = int16_t((hiy + midy) / 2);
    loy = int16_t((loy + midy) / 2);
    return 1;
}

void joydrvr()
{
    // The port reads of a reading are platform calls, in which a tick that
    // falls due enters this handler again: that entry leaves the port to the
    // reading under way and only passes the tick on.
    if (sflag) {
        if (oldclock)
            oldclock();
        return;
    }
    ++sflag;
    ++call_ctr;
    readjoy(joyx, joyy, fireb);
    if (call_ctr % 9 != 0) {
        if (joyx < jminx)
            stufkey(KEYLEFT);
        else if (joyx > jmaxx)
            stufkey(KEYRIGHT);
        // Speed only while the stick is inside the turning dead band, so a
        // diagonal just turns.
        const bool centred = jminx < joyx && joyx < jmaxx;
        if (joyy < jminy && centred)
            stufkey(KEYUP);
        else if (joyy > jmaxy && centred)
            stufkey(KEYDOWN);
        if (fireb == 1)
            stufkey(KEYSPACE);
        else if (fireb == 2)
            stufkey(KEYRETURN);
    }
    if (oldclock)
        oldclock();   // other users of the tick keep their share
    --sflag;
}

void restoreclock()
{
    if (!installed)
        return;
    setvect(TIMERTICK, oldclock);
    installed = false;
}
