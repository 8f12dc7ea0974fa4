// The user's side of the connection: it dials the host, takes the host's
// galaxy and announces its ship; the host answers with the ids of the ring.
#include "link/connection.h"
#include "programs/role.h"
#include "programs/user/download.h"

#include "link/messages.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "world/world.h"

void setupmodem(int port) { hayessetup(port, 0); }

void setupcomms()
{
    playercnt = 0;   // the host's first announcement, our own id, lands in slot 0 again
    openport("Open Failure\n\r\r");
    cprintf("Number to dial? ");
    // Room for a host name and a port as well as a telephone number.
    char number[64] = {};
    cscanf("%63s", number);
    cprintf("%s%s\n\r\n\r", "Dialing ", number);
    hmdial(myport, number);
    // A busy line or no answer would leave the player here for ever: ESC
    // gives up the call and the game goes on alone.
    do {
        waitsecs(1);
        if (escpressed()) {
            playalone();
            return;
        }
    } while (!modemanswer(1));
    if (!downloaduniverse()) {
        playalone();
        return;
    }
    sendnewplayermsg(uint8_t(thisplayer->ship.id));
    startframe = biostime();
    clrscr();
}

// The first id to arrive is our own as the host registered it: it lands in
// slot 0, since Ctrl-D emptied the count, and the local ship takes it.
void execplayermsg(uint8_t id) { linkplayer(id); }
