// One-line mail between the players, and the local error reports.
#pragma once

#include <cstdint>

struct mailque {
    int16_t front;
    int16_t rear;
    char msgs[12][80];
};
extern mailque messages;

// What is still to come of a mail text whose wait has ended: it is taken
// off the line as it arrives, never read as packets.
extern uint16_t mailtextowed;

void sendmailmsg();
void execmailmsg();
void checkmail();
void reporterr(const char *errstr);
// Takes up to `waiting` bytes of a text still owed; how many it took.
unsigned dropmailtext(unsigned waiting);
