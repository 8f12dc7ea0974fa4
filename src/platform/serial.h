// The serial kit: buffered ports 0-3 and the Hayes modem commands.
#pragma once

int asiopen(int port, int mode, unsigned rxsize, unsigned txsize, long baud,
            int parity, int stopbits, int databits, int dtr, int rts);   // 0 when open
int asiquit(int port);
[[noreturn]] void _asiexit(int code);   // close every port and end the process
int asiputb(int port, const char *buf, int count);   // bytes appended
int asigetb(int port, char *buf, int count);         // bytes taken
unsigned getrxcnt(int port);
int asiclear(int port, int which);

int hmreset(int port);
int hmduplex(int port, int full);
int hmcarrdisc(int port, int tenths);
int hmdialmode(int port, int pulse);
int hmecho(int port, int on);
int hmextend(int port, int level);
int hmringnum(int port, int rings);
int hmverbose(int port, int on);
int hmdial(int port, const char *number);
