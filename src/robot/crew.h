// The robot's own records, shared by its parts: the orders it was loaded
// with, its fingers on the keyboard, its chance, and what it remembers.
#pragma once

#include <cstdint>

#include "robot/robot.h"
#include "world/world.h"

constexpr int MAXQUEUED = 48;
constexpr int16_t SLOWEST = 2;      // the slowest speed that moves on every course
constexpr int32_t CLOAKHOLD = 54;   // ticks from one press of C to the next

struct ROBOTSTATE {
    robotorders orders;
    uint32_t chance;            // its own generator: the game's numbers are the game's
    int32_t clock;              // ticks since it was loaded
    uint16_t queue[MAXQUEUED];  // keystrokes still to type, in whole commands
    int16_t ends[MAXQUEUED];    // 1 where a command ends
    int queued;
    int queuedfor;              // the video mode the queued keys were meant for
    int lookdue;                // a tick has come since the last look
    int personesc;              // a person's ESC went in, and nothing the robot typed since

    // The dialogue on the text screen.
    int answered;               // the prompt last answered (its row * 80 + col + 1)
    int32_t answeredat;
    int32_t escprompt;          // when the exit question was first seen, -1 if not showing
    int32_t nextcall;           // Ctrl-D no sooner than this
    int failedcalls;
    int calling;                // 1 from Ctrl-D until back in the game
    int dialling;               // 1 from the number typed until the call is made or given up
    int32_t unanswered;         // when the call was found busy or unanswered, -1 while it is not

    // Play.
    int32_t nextthought;
    int mission;
    int target;                 // planet slot (system * 3 + slot) of the mission, -1 none
    int patrolstar;             // the system it flies to with nothing else to do, -1 none
    int16_t seenx, seeny;       // where the other ship was last seen
    int seen;                   // 1 once it has been seen
    int32_t lasttorp, lastphaser, lastlowered;   // when it last fired, last lowered its shields
    int taken;                  // planets taken
    int cooling;                // 1 while the engines are let cool
    int16_t lastsstat, lasthstat;   // shields and hull at the last tick, to notice hits
    int32_t lastlog;                // when the last hit was told
    int32_t stirred;                // when the other ship last moved, fired, hid or hit
    int shotat;                     // 1 once the other ship has fired at all
    int16_t losses;                 // the ship's losses at the last look: a new one is a death
    int32_t lastcloak;              // when it last pressed C
    int avoidside;                  // the way it turned from a star in its course: 1, -1, 0 none
    int jumpstar;                   // the star it flies to to jump from, -1 none
    int16_t jumpx, jumpy;           // where the jump is for
    int32_t jumpuntil, nextjump;    // the approach given up then; no new one before
    int jumpaway;                   // 1: the jump planned is an escape, on what the tank holds
    int refuelled;                  // 1 from the end of a retreat to the start of the next
    int backing;                    // 1 while it backs out of phaser range to torpedo range
    int32_t backedat;               // when it last turned in or out

    // A person's hand and eye.
    int32_t sighted;                // when the other ship came into view, -1 while out of it
    int wander;                     // how far its aim has drifted, degrees
    double skill;                   // 0-3, the automatic level's setting now (0: below level 1)
    int16_t wins;                   // the ship's wins at the last look
    int16_t wasinorbit;             // in orbit at the last look
    const char *nearness;           // what threatened the ship most at the last look
    // Mail.
    int greeted;
    int32_t mailat;                 // a line to send then, 0 for none
    int mailkind;                   // which kind of line
};

extern ROBOTSTATE robot;

// Whole numbers 0..n-1 from the robot's own generator.
int chance(int n);

// Typing: a command is typed only whole, into an empty buffer.
void typekey(uint16_t key);
void typetext(const char *text);   // printable characters as the US keyboard gives them
void endcommand();
void typenumberline(const char *prefix, int n);   // prefix, the number (0 or more), RETURN
void typequeued();

// What it sees (senses.cpp).
struct LOOK {
    int16_t dx, dy;   // from the local ship, the short way round
    double dist;
    int16_t bearing;
};
int16_t bearingof(int16_t dy, int16_t dx);
LOOK lookat(int16_t x, int16_t y);
int angleoff(int a, int b);                      // degrees between two bearings, 0-180
PLAYER *othership();                             // on the ring, or nullptr
bool visible(const PLAYER *p);                   // shown on this screen
PLANET &planetat(int slot);                      // system * 3 + planet slot
bool isplanet(const PLANET &pl);
int pickplanet(bool ours, int armies);           // a planet slot, -1 for none
int16_t leadbearing(const VESSEL &t, int lead);  // a torpedo's course to meet t
// How near a torpedo launched now on `bearing` comes to t on its course
// (the larger of the two axes' distances at the closest), within its life;
// over the 100 du fuse it misses.
double torpmiss(const VESSEL &t, int16_t bearing);
// The automatic level's setting after a ship was destroyed, by the score.
double stepskill(double skill, int wins, int losses);
bool danger(const PLAYER *enemy);

// How it flies (helm.cpp).
void press(uint16_t key);
void press(char c);
void aim(int16_t bearing);                       // a direction line
void steer(int16_t head);
void throttle(int16_t want);
int16_t cruise(bool hurry);                      // the speed to fly at, never below SLOWEST
void setcloak(bool on);
void orbit(const BODY &b);
int16_t heatlimit(const VESSEL &v);
int16_t fuellimit(const VESSEL &v);

void converse();   // the text screen's prompts
void captain();    // the game, in the graphics screen
