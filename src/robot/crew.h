// The robot's own records, shared by its parts: the orders it was loaded
// with, its fingers on the keyboard, its chance, and what it remembers.
#pragma once

#include <cstdint>

#include "platform/machine.h"

constexpr int MAXQUEUED = 48;

struct ROBOTSTATE {
    robotorders orders;
    uint32_t chance;            // its own generator: the game's numbers are the game's
    int32_t clock;              // ticks since it was loaded
    uint16_t queue[MAXQUEUED];  // keystrokes still to type, in whole commands
    int16_t ends[MAXQUEUED];    // 1 where a command ends
    int queued;

    // The dialogue on the text screen.
    int answered;               // the prompt last answered (its row * 80 + col + 1)
    int32_t answeredat;
    int32_t escprompt;          // when the exit question was first seen, -1 if not showing
    int32_t nextcall;           // Ctrl-D no sooner than this
    int failedcalls;
    int calling;                // 1 from Ctrl-D until back in the game
    int dialling;               // 1 from "Dialing" until the call is made or given up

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
    int16_t lastsstat, lasthstat;
    int32_t lastlog;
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

void converse();   // the text screen's prompts
void captain();    // the game, in the graphics screen
