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
uint16_t mailtextowed;

namespace {

constexpr int SLOTS = 12, LINE = 80, ERRLEN = 70;

// The frame waits for a mail text ten seconds at most from its header,
// looking at the line once a tick (55 ms) while nothing has come.
constexpr int32_t TEXTWAIT = 182;   // ticks
constexpr unsigned POLLMS = 55;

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
    const int32_t header = biostime();
    char text[LINE] = {};
    unsigned taken = 0;
    // The frame stands still while the text comes in, but however slowly it
    // trickles the wait ends ten seconds after the header: what has come by
    // then is shown, and the rest is taken off the line as it arrives.
    while (taken < groups) {
        char chunk[LINE];
        unsigned want = groups - taken;
        if (const unsigned waiting = getrxcnt(myport); want > waiting)
            want = waiting;
        if (want > sizeof chunk)
            want = sizeof chunk;
        const int n = want ? asigetb(myport, chunk, int(want)) : 0;
        if (n <= 0)
            delay(POLLMS);
        for (int i = 0; i < n; ++i, ++taken)
            if (taken < LINE - 1)
                text[taken] = chunk[i];   // the rest is taken off the line and dropped
        if (taken < groups && tickselapsed(biostime(), header) >= TEXTWAIT) {
            mailtextowed = uint16_t(groups - taken);
            if (taken == 0)
                return;
            break;
        }
    }
    messages.front = nextslot(messages.front);
    std::memcpy(messages.msgs[messages.front], text, LINE);
}

unsigned dropmailtext(unsigned waiting)
{
    const unsigned n = waiting < mailtextowed ? waiting : mailtextowed;
    char sink[LINE];
    unsigned done = 0;
    while (done < n) {
        const int got = asigetb(myport, sink, int(n - done < sizeof sink ? n - done : sizeof sink));
        if (got <= 0)
            break;
        done += unsigned(got);
    }
    mailtextowed = uint16_t(mailtextowed - done);
    return done;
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
