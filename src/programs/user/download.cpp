// Receiving the host's galaxy, and starting the graphics again on it.
#include "link/connection.h"

#include "display/screen.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "world/world.h"

int downloaduniverse()
{
    cprintf("Downloading the Universe!\n\r");
    startdownload();
    // If the host goes away during the transfer the galaxy never completes;
    // ESC gives up then, and our own galaxy stays as it was.
    while (!downloaded) {
        receivepackets();
        if (escpressed())
            return 0;
        if (!downloaded && getrxcnt(myport) == 0)
            delay(1);
    }
    // The received records hold the host's icon references: load our own.
    grafinit();
    cleardevice();
    settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    return 1;
}
