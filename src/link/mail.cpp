// One-line mail.  The header goes as a packet; the text follows it raw on the
// line, outside any packet, and lands in a ring of twelve lines shown one
// every ten seconds.  The command language's error reports share the ring.
#include "link/mail.h"

#include <cstdio>
#include <cstring>

#include "display/status.h"
#include "input/keyboard.h"
#include "link/kinds.h"
#include "link/messages.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "platform/serial.h"

mailque messages;

namespace {

constexpr int SLOTS = 12, LINE = 80, ERRLEN = 70;

// How long the text may keep us waiting without a single new byte before
// we decide the peer has gone and give the line up.
constexpr unsigned POLLMS = 10, GIVEUPMS = 10000;

int16_t nextslot(int16_t i) { return int16_t((i + 1) % SLOTS); }

} // namespace

void sendmailmsg()
{
    // The text is what follows the "M", with the zero the editor put at cctr.
    const uint16_t count = cctr < sizeof command ? cctr : uint16_t(sizeof command - 1);
    msg.ioline[0] = MAIL;
    msg.ioline[1] = uint8_t(thisplayer->ship.id);
    putword(2, count);
    sendpacket(msg.ioline, msg_length(MAIL));
    asiputb(myport, command + 1, count);
}

void execmailmsg()
{
    const uint16_t groups = getword(2);
    char text[LINE] = {};
    unsigned taken = 0, idle = 0;
    // The frame stands still while the text comes in.  A peer that sends a
    // header and then goes quiet would hold it for ever; after ten seconds
    // without a byte the line is dropped and play goes on.
    while (taken < groups) {
        char chunk[LINE];
        unsigned want = groups - taken;
        if (want > getrxcnt(myport))
            want = getrxcnt(myport);
        if (want > sizeof chunk)
            want = sizeof chunk;
        const int n = want ? asigetb(myport, chunk, int(want)) : 0;
        if (n <= 0) {
            if ((idle += POLLMS) >= GIVEUPMS)
                return;
            delay(POLLMS);
            continue;
        }
        idle = 0;
        for (int i = 0; i < n; ++i, ++taken)
            if (taken < LINE - 1)
                text[taken] = chunk[i];   // the rest is taken off the line and dropped
    }
    messages.front = nextslot(messages.front);
    std::memcpy(messages.msgs[messages.front], text, LINE);
}

void reporterr(const char *errstr)
{
    messages.front = nextslot(messages.front);
    char *slot = messages.msgs[messages.front];
    // A report fits in 70 bytes with its terminator, whatever is handed in.
    std::strncpy(slot, errstr, ERRLEN - 1);
    slot[ERRLEN - 1] = 0;
}

void checkmail()
{
    grafshowmail = 0;
    if (cctr != 0 || messages.rear == messages.front)
        return;
    messages.rear = nextslot(messages.rear);
    grafshowmail = 1;
    std::snprintf(grafmailline, sizeof grafmailline, "%s", messages.msgs[messages.rear]);
}
