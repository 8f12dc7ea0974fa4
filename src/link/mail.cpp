// One-line mail.  The header goes as a packet; the text follows it raw on the
// line, outside any packet, and lands in a ring of twelve lines shown one
// every ten seconds.  The command language's error reports share the ring.
#include "link/mail.h"

#include <algorithm>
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
mailtext mailcoming;
uint16_t mailtextowed;

namespace {

constexpr int SLOTS = 12, LINE = 80, ERRLEN = 70;

// A mail text is waited for ten seconds at most from its header.
constexpr int32_t TEXTWAIT = 182;   // ticks

int16_t nextslot(int16_t i) { return int16_t((i + 1) % SLOTS); }

void storemail(const char *text)
{
    messages.front = nextslot(messages.front);
    std::memcpy(messages.msgs[messages.front], text, LINE);
}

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
    mailcoming = mailtext{};
    if (groups == 0) {
        storemail(mailcoming.text);
        return;
    }
    mailcoming.due = groups;
    mailcoming.header = biostime();
    gathermailtext(getrxcnt(myport));
}

unsigned gathermailtext(unsigned waiting)
{
    mailtext &m = mailcoming;
    if (m.due == 0)
        return 0;
    unsigned done = 0;
    while (m.due > 0 && done < waiting) {
        char chunk[LINE];
        unsigned want = std::min(unsigned(m.due), waiting - done);
        if (want > sizeof chunk)
            want = sizeof chunk;
        const int n = asigetb(myport, chunk, int(want));
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i, ++m.taken)
            if (m.taken < LINE - 1)
                m.text[m.taken] = chunk[i];   // the rest is taken off the line and dropped
        m.due = uint16_t(m.due - n);
        done += unsigned(n);
    }
    if (m.due == 0) {
        storemail(m.text);
    } else if (tickselapsed(biostime(), m.header) >= TEXTWAIT) {
        // However slowly it trickles, what has come ten seconds after the
        // header is shown, and the rest is taken off the line as it arrives.
        mailtextowed = m.due;
        m.due = 0;
        if (m.taken > 0)
            storemail(m.text);
    }
    return done;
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
