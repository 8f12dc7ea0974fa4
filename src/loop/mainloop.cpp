// The frame loop: draw, move, read the keyboard and the link, run the tasks
// that the clock says are due, wait for the next tick and flip the pages.
#include "loop/mainloop.h"

#include <cctype>

#include "display/screen.h"
#include "display/status.h"
#include "display/tactical.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "link/mail.h"
#include "link/messages.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/textscreen.h"
#include "programs/role.h"
#include "simulation/defence.h"
#include "simulation/motion.h"
#include "simulation/shipsystems.h"
#include "simulation/torpedoes.h"
#include "world/startup.h"

uint32_t framecount, frameticks;

namespace {

constexpr int32_t SECOND = 18, TENSECONDS = 182;

// Each ship of the ring once, beginning with the local ship: the others move,
// every ship's torpedoes move, and the keyboard and the link are served.
void walkring()
{
    do {
        crntplayer = crntplayer->ship.next;
        if (crntplayer != thisplayer)
            updateship(crntplayer);
        if (crntplayer->ship.torpsout != 0)
            updatetorps(crntplayer);
        checkkeyboard();
        receivepackets();
    } while (crntplayer->ship.next != thisplayer);
}

// Each task's start time is the tick count read when its check found it due:
// the tasks themselves take no ticks, and a second read back to back would
// count as waiting for the next tick.
void scheduledtasks()
{
    int32_t now = biostime();
    if (tickselapsed(now, startsec) < SECOND)
        return;
    if (connected) {
        sendvectormsg(thisplayer);
        sendstatusmsg(thisplayer);
    }
    defendsystems();
    if (!gettinghelp)
        putstats();
    startsec = now;
    if (tickselapsed(now, starttensec) >= TENSECONDS) {
        checkmail();
        starttensec = now;
    }
    roleminutetasks(now);
}

// The frame lasts until the next tick; ticks is its length, never negative
// across midnight.
void pace()
{
    int32_t elapsed;
    do
        elapsed = tickselapsed(biostime(), startframe);
    while (elapsed == 0);
    ticks = int16_t(elapsed > 32767 ? 32767 : elapsed);
    ++framecount;
    frameticks += uint32_t(ticks);
}

void drawoverlay()
{
    if (pointmode == 1) {
        puticon(cursorx, cursory, grafkursor);
        outtextxy(0, grafline2, grafinfoline);
    }
    if (editing)
        outtextxy(0, grafline2, command);
    else if (grafshowmail)
        outtextxy(0, grafline2, grafmailline);
    outtextxy(40, grafline1, grafstats);
}

} // namespace

void moveworld()
{
    walkring();
    updateshieldsnhull(thisplayer, 3);
    updatefuel(thisplayer);
    updatetemp(thisplayer);
    updateship(thisplayer);
    updateplanettorps();
}

void frame()
{
    startframe = biostime();
    if (!gettinghelp) {
        cleardevice();
        displaysystems();
    }
    moveworld();
    scheduledtasks();
    pace();
    if (gettinghelp)
        return;
    drawoverlay();
    graftogl();
}

void gameloop()
{
    initialize();
    cprintf("Do you want to use a joystick? ");
    const int key = std::toupper(getch());
    if (key == 0)
        getch();   // the scan code of an extended key
    clrscr();
    if (key == 'Y' && init_j_stick(jmaxx, jmaxy, jminx, jminy, jmidx, jmidy)) {
        tprintf("Joy stick driver installed\n");
        waitsecs(1);
    }
    grafinit();
    cleardevice();
    starttime = biostime();
    startsec = starttensec = startmin = startten = starttime;
    for (;;)
        frame();
}
