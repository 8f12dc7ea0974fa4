// The host's side of the connection: it waits for the call, answers at the
// first ring, sends its galaxy and registers the ship that joins.
#include "link/connection.h"

#include <cstring>

#include "link/kinds.h"
#include "link/messages.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "programs/role.h"
#include "world/world.h"

namespace {

// While the galaxy goes out we answer what the user sends (its NACKs) at
// once: a replay asked for late would find the ring of 256 packets already
// holding later chunks.
void servingwait(unsigned ms)
{
    constexpr unsigned SLICE = 10;
    receivepackets();
    for (; ms > SLICE; ms -= SLICE) {
        delay(SLICE);
        receivepackets();
    }
    delay(ms);
    receivepackets();
}

void sendgalaxy(int16_t rate)
{
    uint8_t image[SYSTMBYTES];
    packsystm(image);
    const unsigned wait = packetwait(rate);
    // Each chunk is built apart from msg, which every packet we read in
    // between overwrites: the end mark goes out with the last chunk's bytes.
    uint8_t chunk[8] = {DOWNLOAD};
    int remaining = SYSTMBYTES, at = 0, packcnt = 0;
    while (remaining > 0) {
        ++packcnt;
        const int bytes = remaining < 6 ? remaining : 6;
        chunk[1] = uint8_t(bytes);
        std::memcpy(chunk + 2, image + at, size_t(bytes));
        at += bytes;
        std::memcpy(msg.ioline, chunk, sizeof chunk);
        sendpacket(msg.ioline, msg_length(DOWNLOAD));
        remaining = SYSTMBYTES - at;
        // About what one packet takes on the line, so the transmit buffer
        // never fills.
        servingwait(wait);
    }
    // The end mark: no bytes; the data field keeps the last chunk.
    ++packcnt;
    chunk[1] = 0;
    std::memcpy(msg.ioline, chunk, sizeof chunk);
    sendpacket(msg.ioline, msg_length(DOWNLOAD));
    cprintf("Sent packet %d bytes remaining %d\n", packcnt, remaining);
    servingwait(wait);
}

} // namespace

void setupmodem(int port) { hayessetup(port, 1); }

void setupcomms()
{
    const int16_t rate = openport("Open Failure\n\r");
    do {
        waitsecs(1);
        cprintf("*");
        if (escpressed()) {
            playalone();
            return;
        }
    } while (!modemanswer(0));
    cprintf("\n\rConnected, sending the universe.\n\r");
    waitsecs(1);
    asiclear(myport, 1);
    sendgalaxy(rate);
    // The user's download normally ends within this wait; what it still asks
    // for is answered meanwhile.
    servingwait(10000);
    startframe = biostime();
    clrscr();
}

// The host keeps its own galaxy: chunks of one are not for it.
void execdwnloadmsg() {}

void execplayermsg(uint8_t id)
{
    if (id >= NSHIPIDS)
        return;
    // A newcomer of another team keeps its id; one of ours takes the next
    // free serial after it.
    int newid = id;
    while (newid < id + 15 && newid < NSHIPIDS && pmap[newid])
        ++newid;
    if (newid >= NSHIPIDS)
        return;
    if (!linkplayer(uint8_t(newid)))
        return;
    const PLAYER *slot = thisplayer->ship.next;
    // Tell the newcomer every ship on the ring, its own first.
    const PLAYER *p = slot;
    do {
        sendnewplayermsg(uint8_t(p->ship.id));
        p = p->ship.next;
    } while (p != slot);
}
