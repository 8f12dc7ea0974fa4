// The packet layer on the serial line: every message goes out as its own
// bytes, a sequence number and a checksum.  The receiver finds a packet by
// its first byte, runs packets strictly in order and asks the sender to go
// back (a NACK) on a bad checksum or when the gap in the numbering reaches
// a multiple of five; the sender then repeats everything from there.
#include "link/packet.h"

#include <algorithm>
#include <cstring>

#include "link/kinds.h"
#include "link/mail.h"
#include "link/messages.h"
#include "platform/serial.h"
#include "programs/role.h"
#include "simulation/defence.h"
#include "world/world.h"

uint8_t out_sequence, in_sequence, pack_size;
packet out_packs[256];
packet in_pack;
uint32_t foreignalarms;

namespace {

// Fourteen 0xFF bytes: no message identifier, so a receiver looking for a
// packet start skips them, and one stuck in a damaged packet completes it
// with them and throws it away.
constexpr char preamble[] = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";

void put(const uint8_t *bytes, int count) { asiputb(myport, reinterpret_cast<const char *>(bytes), count); }
void take(uint8_t *bytes, int count) { asigetb(myport, reinterpret_cast<char *>(bytes), count); }

// A stored packet as it goes on the line: its message, number and checksum.
int packetbytes(const packet &p, uint8_t *to)
{
    const int len = msg_length(p.data[0]);
    std::memcpy(to, p.data, len);
    to[len] = p.sequence;
    to[len + 1] = p.cksum;
    return len + 2;
}

} // namespace

uint16_t msg_length(uint8_t msg_type)
{
    return msg_type < sizeof kindlength ? kindlength[msg_type] : 0;
}

uint8_t packetsum(const uint8_t *message, int length, uint8_t sequence)
{
    uint8_t sum = sequence;
    for (int i = 0; i < length; ++i)
        sum = uint8_t(sum + message[i]);
    return sum;
}

void sendpacket(const uint8_t *inbufr, uint16_t bufsiz)
{
    if (bufsiz > sizeof(packet::data))
        bufsiz = sizeof(packet::data);
    packet &p = out_packs[out_sequence];
    p = packet{};
    std::memcpy(p.data, inbufr, bufsiz);
    p.sequence = out_sequence;
    p.cksum = packetsum(p.data, bufsiz, out_sequence);
    put(p.data, bufsiz);
    put(&p.sequence, 1);
    put(&p.cksum, 1);
    if (p.data[0] != NACK)
        ++out_sequence;
}

int get_msg_len(packet &p, unsigned &left)
{
    // The count is asked once: the bytes counted stay in the buffer until
    // they are taken, so only the taking is a call for each byte.
    for (unsigned n = std::min(left, getrxcnt(myport)); n > 0; --n) {
        take(p.data, 1);
        --left;
        if (const uint16_t len = msg_length(p.data[0]))
            return len + 1;
    }
    return 0;
}

int receivepackets()
{
    // Only the bytes that were waiting when the call began: a peer that never
    // stops sending must not keep the frame, the screen and the keyboard
    // waiting on the link.
    unsigned left = getrxcnt(myport);
    for (unsigned waiting = left;; waiting = std::min(getrxcnt(myport), left)) {
        if (pack_size == 0) {
            // A mail text still coming is this call's share of the line: the
            // frame goes on, and the next call takes what has come since.
            const unsigned gathered = gathermailtext(waiting);
            waiting -= gathered;
            left -= gathered;
            if (mailcoming.due != 0)
                return 0;
            const unsigned dropped = dropmailtext(waiting);
            waiting -= dropped;
            left -= dropped;
        }
        if (pack_size == 0 ? waiting == 0 : waiting < pack_size)
            return 0;
        if (pack_size == 0) {
            pack_size = uint8_t(get_msg_len(in_pack, left));
            if (pack_size == 0 || std::min(getrxcnt(myport), left) < pack_size)
                return 0;
        }
        // The rest of the packet in one call: message, number, checksum.
        uint8_t rest[sizeof(packet)];
        take(rest, pack_size);
        std::memcpy(in_pack.data + 1, rest, pack_size - 2);
        in_pack.sequence = rest[pack_size - 2];
        in_pack.cksum = rest[pack_size - 1];
        left -= pack_size;

        const uint8_t sum = packetsum(in_pack.data, pack_size - 1, in_pack.sequence);
        pack_size = 0;

        if (sum != in_pack.cksum) {
            if (in_pack.data[0] != NACK)
                sendnackmsg(in_sequence);
        } else if (in_pack.data[0] == NACK) {
            execpacket(in_pack);
        } else if (in_pack.sequence == in_sequence) {
            ++in_sequence;
            execpacket(in_pack);
            // The mail text that followed the header has been taken, as much
            // of it as has come: that is this call's share of the line.
            if (in_pack.data[0] == MAIL)
                return 0;
        } else {
            // The gap is taken between the plain numbers 0-255, not round the ring.
            const int d = int(in_pack.sequence) - int(in_sequence);
            if (d % 5 == 0)
                sendnackmsg(in_sequence);
        }
    }
}

void execpacket(const packet &pack)
{
    std::memcpy(msg.ioline, pack.data, sizeof pack.data);
    const uint8_t id = msg.ioline[0];
    if (!connected) {
        // Until this side is connected, only a ship's announcement counts.
        if (id == NEWPLAYER) {
            execplayermsg(msg.ioline[1]);
            connected = 1;
        }
        return;
    }
    switch (id) {
    case VECTOR: execvectormsg(); break;
    case LAUNCH: execlaunchtorpmsg(); break;
    case PHASER: execshootphasermsg(); break;
    case DETONATE: execdetonatemsg(); break;
    case STATUS: execstatusmsg(); break;
    case ORBIT: execorbitermsg(); break;
    case ALARM: execalarmmsg(); break;
    case MAIL: execmailmsg(); break;
    case NEWPLAYER: execplayermsg(msg.ioline[1]); break;
    case PLANETPHASER: {
        const int16_t px = int16_t(getword(2)), py = int16_t(getword(4));
        const uint16_t angle = getword(6);
        // Unsigned: byte 128 and above is a beam of 32,768 or more, not less than 0.
        const int32_t power = int32_t(msg.ioline[1]) * 256;
        // A bearing outside 0-359 cannot come from a planet and would aim the
        // beam outside the angle tables.
        if (angle < 360)
            execplanetphasermsg(px, py, int16_t(angle), power);
        break;
    }
    case PLANETTORP: execplanettorpmsg(); break;
    case PLANETDETONATE: execplanetdetonatemsg(); break;
    case BEAM: execbeammsg(); break;
    case PLANETARMIES: execphitmsg(); break;
    case DOWNLOAD: execdwnloadmsg(); break;
    case NACK: execnackmsg(); break;
    default: break;
    }
}

void sendnackmsg(uint8_t expected)
{
    const uint8_t nack[4] = {NACK, uint8_t(thisplayer->ship.id), expected, 0};
    sendpacket(nack, msg_length(NACK));
}

void execnackmsg()
{
    // The preamble and the whole replay go into the transmit buffer in one
    // append: the bytes on the line are those of the packets one by one.
    uint8_t replay[sizeof preamble - 1 + 255 * sizeof(packet)];
    std::memcpy(replay, preamble, sizeof preamble - 1);
    int n = int(sizeof preamble - 1);
    for (uint8_t seq = msg.ioline[2]; seq != out_sequence; ++seq)
        n += packetbytes(out_packs[seq], replay + n);
    put(replay, n);
}

void restartreceiving()
{
    in_sequence = 0;
    pack_size = 0;
    in_pack = packet{};
    mailcoming = mailtext{};
    mailtextowed = 0;
    asiclear(myport, 1);
}
