// Receiving the host's galaxy, and starting the graphics again on it.
#include "programs/user/download.h"

#include <cstdio>
#include <cstring>

#include "display/screen.h"
#include "link/connection.h"
#include "link/messages.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "programs/role.h"
#include "world/world.h"

namespace {

// The galaxy as it arrives: chunks land at `at`, in order, since the packet
// layer runs each packet once and in sequence.
uint8_t galaxyimage[SYSTMBYTES];
int at;

// "1,234": a count as a player reads it.
void grouped(int n, char *out)
{
    if (n >= 1000)
        std::sprintf(out, "%d,%03d", n / 1000, n % 1000);
    else
        std::sprintf(out, "%d", n);
}

// How far the galaxy has come, for the window's title.
void tellprogress(int bytes)
{
    char have[16], all[16], text[64];
    grouped(bytes, have);
    grouped(SYSTMBYTES, all);
    std::sprintf(text, "receiving the galaxy: %s of %s bytes", have, all);
    pcactivity(text);
}

} // namespace

void startdownload()
{
    at = 0;
    downloaded = 0;
}

void execdwnloadmsg()
{
    const uint8_t bytes = msg.ioline[1];
    if (bytes > 6 || at + bytes > SYSTMBYTES)
        return;
    std::memcpy(galaxyimage + at, msg.ioline + 2, bytes);
    at += bytes;
    const int complete = at == SYSTMBYTES;
    if (complete && bytes)
        unpacksystm(galaxyimage);
    downloaded = int16_t(complete);
}

int downloaduniverse()
{
    cprintf("Downloading the Universe!\n\r");
    startdownload();
    tellprogress(0);
    int told = 0;
    // If the host goes away during the transfer the galaxy never completes;
    // ESC gives up then, and our own galaxy stays as it was.
    while (!downloaded) {
        receivepackets();
        if (escpressed()) {
            pcactivity(nullptr);
            return 0;
        }
        if (at != told)
            tellprogress(told = at);
        if (!downloaded && getrxcnt(myport) == 0)
            delay(1);
    }
    pcactivity(nullptr);
    // The received records hold the host's icon references: load our own.
    grafinit();
    cleardevice();
    settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    return 1;
}
