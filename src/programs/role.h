// What makes a program the host or the user side.  Each program defines
// every name below in its own folder (src/programs/host/, src/programs/user/);
// the shared game calls them and knows nothing else of the role.
#pragma once

#include <cstdint>

// The title screen's line for the role, and the role's name in the state dump.
extern const char *const roletitle;
extern const char *const rolename;

// What a player can do about a universe.dat that cannot be used, told below
// what is wrong with it: the host keeps its last save in universe.bak.
extern const char *const universeadvice;

// At start-up: the host enters its own ship in pmap; the user side's ship
// gets its id only when the host registers it.
void registerlocalship();

// The host's minute and ten-minute tasks, given the tick count of the
// seconds task just run; the user side has none.
void roleminutetasks(int32_t now);

// A minute alarm from the other side.  The host keeps the minute for both
// machines: it counts one from the user side (in foreignalarms) and moves
// nothing, while the user side's planets move on each.
void execalarmmsg();

// Ctrl-D's connection dialogue, and the modem set-up it makes: the host
// answers, the user side dials.
void setupcomms();
void setupmodem(int port);

// The handshake and the galaxy transfer: a ship's id announced by the other
// side, and a chunk of the host's galaxy (which only the user side takes).
void execplayermsg(uint8_t id);
void execdwnloadmsg();
