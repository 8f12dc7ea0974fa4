// Loading the robot on the timer tick, its fingers and its chance.
#include "robot/robot.h"

#include "input/keyboard.h"
#include "platform/gameport.h"
#include "platform/keyboard.h"
#include "platform/resident.h"
#include "platform/textscreen.h"
#include "robot/crew.h"

ROBOTSTATE robot;

namespace {

constexpr int TIMERTICK = 0x1C;
constexpr int KEYBOARDSERVICE = 0x16;
constexpr int BUFFERKEYS = 15;   // what the BIOS buffer holds
constexpr int TEXTMODE = 3;

interrupt_handler oldtick, oldkeyboard;

// The tick handler of a resident program: the BIOS's chain first, then one
// look at the machine.
void robothandler()
{
    if (oldtick)
        oldtick();
    robottick();
}

// The keyboard service: the game asks for a key, and the robot, due a look
// since the last tick, takes it now and types before the BIOS answers.
void robotkeyboard()
{
    if (oldkeyboard)
        oldkeyboard();
    robotlook();
}

// A person's keys while the robot has the keyboard: only ESC, and a second
// ESC in a row ends the program, whatever the robot or the game was doing
// with the first (a dialogue takes every key it finds).
int robotkeys(uint16_t key)
{
    if (key != KEYESC)
        return KEYDROP;
    return robot.personesc ? KEYLEAVE : KEYPASS;
}

void robotheard(uint16_t key)
{
    if (key == KEYESC)
        robot.personesc = 1;
}

} // namespace

int chance(int n)
{
    // A small linear congruential generator of the robot's own.
    robot.chance = robot.chance * 1103515245u + 12345u;
    return n > 0 ? int((robot.chance >> 16) % unsigned(n)) : 0;
}

void typekey(uint16_t key)
{
    if (robot.queued >= MAXQUEUED)
        return;
    if (robot.queued == 0)
        robot.queuedfor = biosvideomode();
    robot.queue[robot.queued] = key;
    robot.ends[robot.queued] = 0;
    ++robot.queued;
}

void typetext(const char *text)
{
    for (; *text; ++text)
        if (const uint16_t key = keystrokeof(*text))
            typekey(key);
}

void endcommand()
{
    if (robot.queued > 0)
        robot.ends[robot.queued - 1] = 1;
}

void typenumberline(const char *prefix, int n)
{
    char digits[12];
    int len = 0;
    unsigned v = unsigned(n);
    do
        digits[len++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    typetext(prefix);
    while (len > 0) {
        const char c[2] = {digits[--len], '\0'};
        typetext(c);
    }
    typekey(0x1C0D);
    endcommand();
}

// Whole commands go into an empty buffer while they fit: a line is never
// left half typed with something else (a person's ESC) after it.
void typequeued()
{
    // Keys meant for the other screen are not typed into this one: a game
    // command left over when the memorial came up, or an answer to a prompt
    // the game has left.
    if (robot.queued > 0 && robot.queuedfor != biosvideomode())
        robot.queued = 0;
    if (robot.queued == 0 || bioskeycount() != 0)
        return;
    int upto = 0;
    for (int i = 0; i < robot.queued && i < BUFFERKEYS; ++i)
        if (robot.ends[i])
            upto = i + 1;
    if (upto == 0)
        upto = robot.queued < BUFFERKEYS ? robot.queued : BUFFERKEYS;   // a long answer goes in parts
    for (int i = 0; i < upto; ++i)
        bioskeystore(robot.queue[i]);
    robot.personesc = 0;   // typed after it: the person's ESC was dealt with
    for (int i = upto; i < robot.queued; ++i) {
        robot.queue[i - upto] = robot.queue[i];
        robot.ends[i - upto] = robot.ends[i];
    }
    robot.queued -= upto;
}

// The text screen's prompts are answered at the tick, as the game waits
// for a key.  In the game the tick only makes a look due: the tick may come
// in the middle of the game's frame (a hit half counted while its sound
// plays, a ship being rebuilt), and the game asks for keys where its frame
// is whole.
void robottick()
{
    ++robot.clock;
    if (biosvideomode() != TEXTMODE) {
        robot.lookdue = 1;
        return;
    }
    robot.lookdue = 0;
    if (robot.queued == 0 && bioskeycount() == 0)
        converse();
    typequeued();
}

void robotlook()
{
    if (!robot.lookdue || biosvideomode() == TEXTMODE)
        return;
    robot.lookdue = 0;
    if (robot.queued == 0 && bioskeycount() == 0)
        captain();
    typequeued();
}

void loadrobot(const robotorders &orders)
{
    robot = {};
    robot.orders = orders;
    robot.chance = orders.seed ^ 0x5EEDu;
    robot.escprompt = -1;
    robot.target = -1;
    robot.patrolstar = -1;
    robot.jumpstar = -1;
    robot.sighted = -1;
    robot.skill = 2.0;   // the automatic level begins as level 2
    oldtick = getvect(TIMERTICK);
    setvect(TIMERTICK, robothandler);
    oldkeyboard = getvect(KEYBOARDSERVICE);
    setvect(KEYBOARDSERVICE, robotkeyboard);
    residentkeyfilter(robotkeys, robotheard);
    residentpromptwait(5 * 18);   // it takes its time at a prompt as a person does
}

void unloadrobot()
{
    if (getvect(TIMERTICK) != robothandler)
        return;   // not loaded
    setvect(TIMERTICK, oldtick);
    setvect(KEYBOARDSERVICE, oldkeyboard);
    oldtick = oldkeyboard = nullptr;
    residentkeyfilter(nullptr, nullptr);
    residentpromptwait(18);
}
