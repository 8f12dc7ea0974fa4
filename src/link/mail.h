// One-line mail between the players, and the local error reports.
#pragma once

#include <cstdint>

struct mailque {
    int16_t front;
    int16_t rear;
    char msgs[12][80];
};
extern mailque messages;

void sendmailmsg();
void execmailmsg();
void checkmail();
void reporterr(const char *errstr);
