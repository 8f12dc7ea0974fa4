// The death of the local ship: its torpedoes explode, it is rebuilt near its
// home star, and the player stands before its monument while the knell plays.
#include "simulation/death.h"

#include "display/screen.h"
#include "link/messages.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/textscreen.h"
#include "simulation/torpedoes.h"
#include "sound/effects.h"
#include "world/startup.h"

namespace {

// Printed through "%s\n\r", so every "%%" shows as two percent signs.
const char *const memorial[] = {
    "                         _____________                 ",
    "                        /%%%%%%%%%%%%/|                 ",
    "                       /%%%%%%%%%%%%%%|                 ",
    "                      /____________/%%|                 ",
    "            __________|            |%%|____________     ",
    "           /%%%%%%%%%%|            |%%|%%%%%%%%%%%%/|   ",
    "         /%%%%%%%%%%%%|            |%%%%%%%%%%%%%%%%|   ",
    "        /_____________|            |_____________/%%|   ",
    "        |                                        |%%|   ",
    "        |       RRRRR   IIIIII  PPPPP   !!       |%%|   ",
    "        |       R    R    II    P    P  !!       |%%|   ",
    "        |       RRRRR     II    PPPPP   !!       |%%|   ",
    "        |       R   R     II    P                |%%|   ",
    "        |       R    R  IIIIII  P       !!       |%%|   ",
    "        |                                        |%%/   ",
    "        ~~~~~~~~~~~~~~|            |~~~~~~~~~~~~~|/     ",
    "                      |            |%%|                 ",
    "   -    --    -   --  |            |%%|   -   --  -  -  ",
    "       --   -    ---  |            |%%/    ---   -  --  ",
    " -     --   -   --    |____________|/     -    --    -  ",
};

} // namespace

void die()
{
    PLAYER *me = thisplayer;
    VESSEL &v = me->ship;
    // Hidden on the other machine while the ship is being rebuilt.
    v.cloaked = 1;
    randomize();   // the new position must differ from run to run
    while (v.torpsout != 0) {
        senddetonatemsg(me, 0);
        detonatetorp(me, 0, 0, 0);
    }
    resetplayer(me);
    v.losses = int16_t(v.losses + 1);
    sendvectormsg(me);
    sendstatusmsg(me);

    restorecrtmode();
    clrscr();
    gotoxy(1, 6);
    for (const char *line : memorial)
        cprintf("%s\n\r", line);
    snddeathknell();
    clrscr();

    v.cloaked = 0;
    sendstatusmsg(me);
    restoregamescreen();
}
