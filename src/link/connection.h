// The modem connection and the new-player handshake: what both sides share
// (each side's own part is declared in programs/role.h).
#pragma once

#include <cstdint>

// Take the next player slot for ship id and ring it in right after the
// local ship; 0 when the id is out of range or every slot is taken.
int linkplayer(uint8_t id);

// Ask for the port and the speed and open the port with the modem set up;
// failuretext is the side's own "Open Failure" line.  Returns the speed.
int16_t openport(const char *failuretext);

// The Hayes set-up shared by both sides; they differ in the rings to answer at.
void hayessetup(int port, int rings);

// Read what the modem said (at most 40 bytes) and act on its first byte:
// 1 when connected, 0 to wait on; no dial tone ends the program here.
// userside selects the user's texts for RING, NO CARRIER and ERROR.
int modemanswer(int userside);

// ESC during one of the dialogue's open-ended waits: 1 when the player has
// given up the call.  Other keys stay in the buffer for the game.
int escpressed();

// Give up the call and play on alone: the port is closed, the ring holds
// the local ship alone, and Ctrl-D may try again.
void playalone();

// Close the port, wait a second, put the clock back and end with code.
[[noreturn]] void quitcomms(int code);

// Milliseconds that one 10-byte packet takes on the line at rate.
unsigned packetwait(int16_t rate);
