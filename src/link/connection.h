// The modem connection, the galaxy transfer and the new-player handshake.
// setupcomms, setupmodem and execplayermsg are each program's own.
#pragma once

#include <cstdint>

void setupcomms();
void setupmodem(int port);
void execplayermsg(uint8_t id);
void execdwnloadmsg();
void linkplayer(uint8_t id);   // take the next slot for a ship and ring it in
