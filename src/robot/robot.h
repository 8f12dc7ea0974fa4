// The robot captain: a program resident beside the game that flies the
// local ship as a person would, by reading what this machine holds (the
// text screen, the galaxy, the ships) and typing into the BIOS keyboard
// buffer from the timer tick.  The game does not know it is there.
#pragma once

// What the robot captain is asked to be.
constexpr int ROBOTBEGINNER = 4, ROBOTIDLE = 5, ROBOTAUTO = 6;
struct robotorders {
    int level;           // 1-3 by skill, ROBOTBEGINNER, ROBOTIDLE (answers, calls, then does nothing),
                         // or ROBOTAUTO (a skill that follows the score)
    int ship[4];         // race, warp, torpedoes, phaser; 0s: the robot chooses
    const char *dial;    // HOST:PORT for the user's call
    unsigned seed;       // its own chance
};

// Its options (--robot and the ones that go with it), with the machine
// before it is switched on; then, once it is on, loadordered loads the
// robot when --robot was given.
void registerrobot();
void loadordered();

// Hooks the robot on the timer tick and the keyboard service, chaining what
// was there; before the title screen, so that it answers the start-up
// dialogue too.  unloadrobot puts the vectors back.
void loadrobot(const robotorders &orders);
void unloadrobot();

// What the robot does at one tick (answers a prompt on the text screen, or
// makes a look at the game due) and when the game asks for a key (the look:
// decide, type).  The hooks run them; the benchmark calls them directly.
void robottick();
void robotlook();
