// One-line mail between the players, and the local error reports.
#pragma once

#include <cstdint>

struct mailque {
    int16_t front;
    int16_t rear;
    char msgs[12][80];
};
extern mailque messages;

// A mail text that follows its header: gathered frame by frame as it comes,
// for ten seconds from the header at most, with no frame waiting for it.
struct mailtext {
    uint16_t due;     // bytes of it still to come; 0 when none is awaited
    uint16_t taken;   // bytes of it taken so far
    int32_t header;   // the tick its header was run
    char text[80];    // its first 79 bytes
};
extern mailtext mailcoming;

// What is still to come of a mail text whose wait has ended: it is taken
// off the line as it arrives, never read as packets.
extern uint16_t mailtextowed;

void sendmailmsg();
void execmailmsg();
void checkmail();
void reporterr(const char *errstr);
// Takes up to `waiting` bytes of the text being gathered; how many it took.
// The text joins the ring when whole, or what came of it when its ten
// seconds are up (the rest is then owed).
unsigned gathermailtext(unsigned waiting);
// Takes up to `waiting` bytes of a text still owed; how many it took.
unsigned dropmailtext(unsigned waiting);
