// Sequenced, checksummed packets with go-back-N resending.
#pragma once

#include <cstdint>

struct packet {
    uint8_t data[8];
    uint8_t sequence;
    uint8_t cksum;
};

extern uint8_t out_sequence, in_sequence, pack_size;
extern packet out_packs[256];
extern packet in_pack;
// Minute alarms that came to the host, which sends them and never takes one.
extern uint32_t foreignalarms;

void sendpacket(const uint8_t *inbufr, uint16_t bufsiz);
int receivepackets();
// Takes bytes until a message identifier, at most `left` of them (counted down).
int get_msg_len(packet &p, unsigned &left);
void execpacket(const packet &pack);
uint16_t msg_length(uint8_t msg_type);
// A packet's checksum: its number plus each byte of its message, mod 256.
uint8_t packetsum(const uint8_t *message, int length, uint8_t sequence);
void sendnackmsg(uint8_t expected);   // ask the peer to go back to this number
void execnackmsg();
// A call given up: what was half received is thrown away and the numbering
// starts again at 0, as a host started anew will number its packets.
void restartreceiving();
