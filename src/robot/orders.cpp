// The robot's orders from the command line: its options, registered with
// the machine before it is switched on, and read back when it is loaded.
#include <cstdlib>
#include <cstring>

#include "platform/resident.h"
#include "robot/robot.h"

namespace {

// Gives nullptr for a value it accepts, otherwise the words for what was wanted; the other
// checkers here do the same. An empty value passes, and loadordered then keeps level 2.
const char *levelwanted(const char *v)
{
    if (!*v || std::strcmp(v, "beginner") == 0 || std::strcmp(v, "idle") == 0 || std::strcmp(v, "auto") == 0 ||
        (v[0] >= '1' && v[0] <= '3' && v[1] == '\0'))
        return nullptr;
    return "level 1, 2 or 3, beginner, idle or auto";
}

// Whole numbers only, no sign, no blanks: n gets the value.
bool whole(const char *from, const char *to, int &n)
{
    // Five digits at most keep n to 99999, so the sum below cannot overflow an int.
    if (from == to || to - from > 5)
        return false;
    n = 0;
    for (const char *c = from; c < to; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        n = n * 10 + (*c - '0');
    }
    return true;
}

// Cuts the text at its commas and checks each piece against its own upper limit. The figures are
// stored as they are read, so a refused text can leave the first ones filled in.
bool readship(const char *v, int ship[4])
{
    static const int hi[4] = {8, 10, 20, 30};
    for (int i = 0; i < 4; ++i) {
        const char *comma = std::strchr(v, ',');
        const char *end = comma ? comma : v + std::strlen(v);
        // Only the fourth figure may lack a comma after it: "1,2,3" fails at the third,
        // "1,2,3,4,5" at the fourth. A 0 is refused, since in the orders it means that the robot
        // chooses.
        if ((comma == nullptr) != (i == 3) || !whole(v, end, ship[i]) || ship[i] < 1 || ship[i] > hi[i])
            return false;
        v = comma ? comma + 1 : end;
    }
    return true;
}

const char *shipwanted(const char *v)
{
    int ship[4];
    return readship(v, ship) ? nullptr : "RACE,WARP,TORPS,PHASER (1-8, 1-10, 1-20, 1-30)";
}

const char *dialwanted(const char *v)
{
    const char *colon = nullptr, *end = v;
    bool blank = false;
    for (; *end; ++end) {
        // The last colon wins, so "::1:2323" gives port 2323.
        colon = *end == ':' ? end : colon;
        blank = blank || *end == ' ' || *end == '\t';
    }
    int port;
    // The colon is tested before whole reads past it, and port is compared only once whole has set
    // it.
    if (!colon || colon == v || !whole(colon + 1, end, port) || port < 1 || port > 65535 || end - v > 63 || blank)
        return "HOST:PORT with a port from 1 to 65535";
    return nullptr;
}

const char *filewanted(const char *v) { return *v ? nullptr : "a file name"; }

const residentoption options[] = {
    {"--robot", "[=LEVEL]",
     "a robot captain plays (level 1, 2 or 3; default 2; beginner;\nidle, a ship that only sits there;\nauto, a skill that keeps the score close)", 2, 0,
     levelwanted},
    {"--robot-ship", "R,W,T,P", "the robot's race, warp, torpedoes and phaser setting", 1, 0, shipwanted},
    {"--dial", "HOST:PORT", "where the robot calls (default 127.0.0.1:2323)", 1, 0, dialwanted},
    {"--robot-keys", "FILE", "write the robot's keystrokes as a key script", 1, 1, filewanted},
};

} // namespace

void registerrobot() { residentoptions(options, int(sizeof options / sizeof options[0])); }

void loadordered()
{
    const char *level = residentvalue("--robot");
    if (!level)
        return;
    // The record of its keys first: nothing it or the machine types escapes it.
    if (const char *keys = residentvalue("--robot-keys"))
        residentkeyrecord(keys);
    robotorders orders = {2, {0, 0, 0, 0}, "127.0.0.1:2323", 0};
    if (std::strcmp(level, "beginner") == 0)
        orders.level = ROBOTBEGINNER;
    else if (std::strcmp(level, "idle") == 0)
        orders.level = ROBOTIDLE;
    else if (std::strcmp(level, "auto") == 0)
        orders.level = ROBOTAUTO;
    else if (*level)
        orders.level = level[0] - '0';
    if (const char *ship = residentvalue("--robot-ship"))
        readship(ship, orders.ship);
    // Only the pointer is kept, and converse types from it at each dialling, so the text must last
    // as long as the robot.
    if (const char *dial = residentvalue("--dial"))
        orders.dial = dial;
    orders.seed = residentseed();
    loadrobot(orders);
}
