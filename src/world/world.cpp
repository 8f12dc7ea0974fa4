// The game's global tables.
#include "world/world.h"

// Filled from universe.dat by universereadin or from the link by unpacksystm. Both write in place,
// so pointers into the table, such as a ship's home or the rows of names, stay valid when the
// galaxy is replaced.
SYSTEM systm[NSYSTEMS];
PLAYER player[NPLAYERS];
int16_t playercnt;
// Null until initialize points it at player[0]; the state dump tests for that before it walks the
// ring.
PLAYER *thisplayer;
PLAYER *crntplayer;
// The size matches the ids: 8 teams of 16 serials give 0 to 127.
PLAYER *pmap[NSHIPIDS];
// Head of a list chained through next; null means that no planet torpedo is in flight.
PTORP *torplist;

// Indexed by race and not by team, so a planet's armytype can be used directly, while a ship goes
// through raceof, which adds 1 to the team index.
const char *const racenames[9] = {
    "Nonaligned", "Terran", "Orion", "Alphan", "Deltan",
    "Omegan", "Thetan", "Centaurian", "Saurian",
};

// Row i names body i: the star of system i / 4 when i % 4 is 0, else planet
// slot i % 4 - 1 of that system; row 40 is the ship.
ltable names[NNAMES] = {
    {"Eridani", 1, &systm[0].star.mass}, {"Vulcan", 2, &systm[0].planet[0].mass},
    {"Charis", 2, &systm[0].planet[1].mass}, {"T'Waet", 2, &systm[0].planet[2].mass},
    {"Sol", 1, &systm[1].star.mass}, {"Telos", 2, &systm[1].planet[0].mass},
    {"Earth", 2, &systm[1].planet[1].mass}, {"Omega", 2, &systm[1].planet[2].mass},
    {"Betelgeuse", 1, &systm[2].star.mass}, {"Orion", 2, &systm[2].planet[0].mass},
    {"Umbriel", 2, &systm[2].planet[1].mass}, {"Oberon", 2, &systm[2].planet[2].mass},
    {"Sirius", 1, &systm[3].star.mass}, {"Romulus", 2, &systm[3].planet[0].mass},
    {"Rho", 2, &systm[3].planet[1].mass}, {"Remus", 2, &systm[3].planet[2].mass},
    {"Kejela", 1, &systm[4].star.mass}, {"Klingus", 2, &systm[4].planet[0].mass},
    {"Leudus", 2, &systm[4].planet[1].mass}, {"Tarsus", 2, &systm[4].planet[2].mass},
    {"Epsilon-Indi", 1, &systm[5].star.mass}, {"Fesor", 2, &systm[5].planet[0].mass},
    {"Andor", 2, &systm[5].planet[1].mass}, {"Fesoana", 2, &systm[5].planet[2].mass},
    {"Tholia", 1, &systm[6].star.mass}, {"Crystalia", 2, &systm[6].planet[0].mass},
    {"Facettii", 2, &systm[6].planet[1].mass}, {"Larieon", 2, &systm[6].planet[2].mass},
    {"Tau-Ceti", 1, &systm[7].star.mass}, {"Kaferia", 2, &systm[7].planet[0].mass},
    {"Kaferna", 2, &systm[7].planet[1].mass}, {"Kaferin", 2, &systm[7].planet[2].mass},
    {"Tau-Lacerate", 1, &systm[8].star.mass}, {"Gornar", 2, &systm[8].planet[0].mass},
    {"Medeusas", 2, &systm[8].planet[1].mass}, {"Cestus-III", 2, &systm[8].planet[2].mass},
    {"Lactra", 1, &systm[9].star.mass}, {"Sessaline", 2, &systm[9].planet[0].mass},
    {"Varlox", 2, &systm[9].planet[1].mass}, {"Ristoal", 2, &systm[9].planet[2].mass},
    {"ship", 3, nullptr},
};

int16_t connected;
int16_t downloaded;
int16_t myport;

int32_t starttime, startframe, startsec, starttensec, startmin, startten;
int16_t ticks = 1;
int16_t gettinghelp;

int16_t maxx, maxy, hafx, hafy, qtrx, qtry;
int16_t charwd = 1, charht = 1;
// A divisor in initialize, so it needs a value other than zero from the start.
int32_t perspect = 40000;
// Both are 0 until initialize derives them from the screen halves and perspect.
float xsf, ysf;
int16_t nameson = 1;
int16_t cursorx, cursory, pointmode;
