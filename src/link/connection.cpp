// What both sides of the connection share: opening the port and setting up
// the modem, reading its numeric result codes, the ways out of the
// dialogue, and the ring of ships that joining ships enter.
#include "link/connection.h"

#include "input/joystick.h"
#include "link/messages.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "programs/role.h"
#include "world/world.h"

namespace {

constexpr uint16_t ESCKEY = 0x011B;

} // namespace

int16_t openport(const char *failuretext)
{
    clrscr();
    cprintf("Which port? ");
    int port = myport;
    cscanf("%d", &port);
    myport = int16_t(port - 1);
    cprintf("What Baud Rate? ");
    int typed = 2400;
    cscanf("%d", &typed);
    const int16_t rate = int16_t(typed);
    if (asiopen(myport, 3, 4096, 4096, rate, 0, 1, 8, 1, 1) != 0) {
        cprintf("%s", failuretext);
        restoreclock();
        _asiexit(1);
    }
    setupmodem(myport);
    waitsecs(1);
    asiclear(myport, 1);
    return rate;
}

void hayessetup(int port, int rings)
{
    hmreset(port);
    delay(500);
    hmduplex(port, 1);
    delay(500);
    hmcarrdisc(port, 100);
    delay(500);
    hmdialmode(port, 0);
    delay(500);
    hmecho(port, 0);
    delay(500);
    hmextend(port, 1);
    delay(500);
    hmringnum(port, rings);
    delay(500);
    hmverbose(port, 0);
    delay(1000);
    asiclear(port, 1);
}

int modemanswer(int userside)
{
    char response[40] = {};
    unsigned n = getrxcnt(myport);
    if (n > sizeof response)
        n = sizeof response;
    if (n)
        asigetb(myport, response, int(n));
    switch (response[0]) {
    case '1':
    case '5':
        cprintf("Connected!\n\r");
        return 1;
    case '2':
        cprintf(userside ? "Error?!\n\r" : "Ring\n\r");
        break;
    case '3':
    case '4':
        if (userside)
            cprintf("Error?!\n\r");
        break;
    case '6':
        cprintf("No dial tone?!\n\r");
        cprintf("Quitting.\n\r");
        quitcomms(0);
    case '7':
        cprintf("Busy.\n\r");
        break;
    case '8':
        cprintf("No answer.\n\r");
        break;
    default:
        break;
    }
    return 0;
}

int escpressed()
{
    // Other keys stay in the buffer, in their order, for the game to act on;
    // so do the ESCs after the first: a player who gives up and at once
    // types ESC ESC to leave the game leaves it.
    uint16_t kept[16];
    int n = 0, esc = 0;
    while (bioskeyready()) {
        const uint16_t key = bioskeyread();
        if (key == ESCKEY && !esc)
            esc = 1;
        else if (n < int(sizeof kept / sizeof kept[0]))
            kept[n++] = key;
    }
    for (int i = 0; i < n; ++i)
        bioskeystore(kept[i]);
    return esc;
}

void playalone()
{
    restartreceiving();
    asiquit(myport);
    connected = 0;
    playercnt = 1;
    startframe = biostime();
    clrscr();
}

void quitcomms(int code)
{
    asiquit(myport);
    waitsecs(1);
    restoreclock();
    _asiexit(code);
}

unsigned packetwait(int16_t rate)
{
    const int q = rate / 100;
    if (q > 0)
        return unsigned(1000.0 * (1.0 / q));
    // Below 100 bits per second the whole-hundreds rule has nothing to go on:
    // wait what 100 bits take at that speed.
    return rate > 0 ? unsigned(100000 / rate) : 0;
}

int linkplayer(uint8_t id)
{
    if (id >= NSHIPIDS || playercnt < 0 || playercnt >= NPLAYERS)
        return 0;
    PLAYER *slot = &player[playercnt];
    pmap[id] = slot;
    slot->ship.next = thisplayer->ship.next;
    thisplayer->ship.next = slot;
    slot->ship.id = id;
    ++playercnt;
    return 1;
}
