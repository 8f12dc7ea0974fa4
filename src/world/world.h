// The game's records and global tables.
//
// Conventions relied on throughout the game code (C++20): converting a wider
// integer to int16_t wraps modulo 65536, and >> on a negative value is an
// arithmetic shift.  World coordinates are 16-bit and wrap, so the galaxy is a
// torus; a difference of two coordinates is always taken as int16_t.
#pragma once

#include <cstdint>

struct PLAYER;

struct ICON {
    int16_t xoffset;   // half of width - 1: the icon is centred on its point
    int16_t yoffset;   // half of height - 1
    uint16_t size;     // bytes in buf
    uint8_t *buf;      // image block of the graphics kit
};

struct BODY {
    char name[15];
    ICON image[3];     // [0] tactical, [1] system map, [2] star map
    int16_t sx, sy;    // where the display last projected it
    int16_t id;        // 4 * system + 0 for the star, + 1..3 for planet slots
    int16_t cls;       // the body's class (class is a keyword): 0 empty, 1-2 planets, 3-5 stars
    int16_t x, y;
    int16_t head;      // 1: angle decreases each step, else increases
    int16_t radius;
    int16_t angle;
    int16_t inc;
};

struct STAR {
    BODY mass;
    int16_t xc, yc;    // the point the star circles
};

struct PLANET {
    BODY mass;
    int16_t armies;
    int16_t armytype;  // race of the armies, 0 nonaligned
    BODY *body;        // the planet's own star
};

struct SYSTEM {
    STAR star;
    PLANET planet[3];
};

struct VESSEL {
    int16_t id;        // team index * 16 + serial
    PLAYER *next;      // ring of active ships
    int16_t sx, sy, shd;
    int16_t x, y;
    int16_t head;
    int16_t vel;
    int16_t wins, losses;
    int32_t etmp;      // held in 32 bits so that a long frame's heat and the
                       // overheat penalty can never wrap it
    int16_t fuel;
    int16_t hstat, sstat;
    int16_t sup;
    int16_t cloaked;
    int16_t maxwarp;
    int16_t lastbearing;
    int16_t secsshot;
    int32_t lastshot;
    int16_t maxtorps;
    int16_t torpsout;
    int16_t inorbit;
    int16_t orbitdir;
    int16_t orbitangle;
    int16_t orbitdist;
    int16_t armies;
    int16_t hostiles;
    BODY *body;
    BODY *home;
};

struct TORP {
    int16_t sx, sy, x, y, head, vel, maxhit, maxrng;
    int16_t ltime;     // low 16 bits of the tick count at launch
};

struct PTORP {
    int16_t sx, sy, x, y, head, vel, maxhit, maxrng;
    int16_t rtime;     // ticks left before it detonates by itself
    int16_t local;     // 1: launched by this program's planets
    int16_t playerid;
    int16_t id;
    PTORP *next;
};

constexpr int MAXTORPS = 20;

struct PLAYER {
    VESSEL ship;
    TORP torps[MAXTORPS];
    uint8_t ptorpsout;
};

struct ltable {
    char name[20];
    int16_t type;      // 1 star, 2 planet, 3 ship
    BODY *body;
};

constexpr int NSYSTEMS = 10;
constexpr int NPLAYERS = 32;
constexpr int NSHIPIDS = 128;
constexpr int NNAMES = 41;
constexpr int SYSTMBYTES = 2920;   // the galaxy image that crosses the link
constexpr int SYSTEMBYTES = 292;

extern SYSTEM systm[NSYSTEMS];
extern PLAYER player[NPLAYERS];
extern int16_t playercnt;
extern PLAYER *thisplayer;
extern PLAYER *crntplayer;
extern PLAYER *pmap[NSHIPIDS];
extern PTORP *torplist;
extern ltable names[NNAMES];
extern const char *const racenames[9];

extern int16_t connected;
extern int16_t downloaded;
extern int16_t myport;

extern int32_t starttime, startframe, startsec, starttensec, startmin, startten;
extern int16_t ticks;
extern int16_t gettinghelp;

extern int16_t maxx, maxy, hafx, hafy, qtrx, qtry, charwd, charht;
extern int32_t perspect;
extern float xsf, ysf;
extern int16_t nameson;
extern int16_t cursorx, cursory, pointmode;   // the sensor and aiming cursor

// Wrapped difference of two world coordinates: the shorter way round.
inline int16_t wrapdiff(int16_t a, int16_t b) { return static_cast<int16_t>(a - b); }

// Team index (0-7) and race (1-8) of a ship.
inline int16_t teamof(const VESSEL &v) { return (v.id >> 4) & 15; }
inline int16_t raceof(const VESSEL &v) { return teamof(v) + 1; }

// The star of system s, or planet slot p of it.
inline BODY &starbody(int s) { return systm[s].star.mass; }
inline BODY &planetbody(int s, int p) { return systm[s].planet[p].mass; }

// The galaxy image of the link: ten 292-byte records, little-endian.
void packsystm(uint8_t out[SYSTMBYTES]);
void unpacksystm(const uint8_t in[SYSTMBYTES]);
