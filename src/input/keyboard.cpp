// The keyboard: every keystroke goes to the open command line, a function-key
// macro, the sensor and aiming cursor, or the key map, in that order.
#include "input/keyboard.h"

#include <cstdlib>
#include <cstring>

#include "display/screen.h"
#include "display/status.h"
#include "display/tactical.h"
#include "input/commands.h"
#include "input/fkeys.h"
#include "input/joystick.h"
#include "link/mail.h"
#include "link/messages.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/textscreen.h"
#include "programs/role.h"
#include "simulation/armies.h"
#include "simulation/damage.h"
#include "simulation/motion.h"
#include "simulation/shipsystems.h"
#include "simulation/torpedoes.h"
#include "sound/effects.h"
#include "world/startup.h"
#include "world/trig.h"
#include "world/world.h"

int16_t editing;
char command[80];
uint16_t cctr;

namespace {

// The longest command line: the last byte of command is always left for the
// terminator, so a full line has no room for the cursor mark.
constexpr uint16_t MAXTYPED = sizeof command - 1;

constexpr char DEGREE = char(248);   // the degree sign of the PC's character set

void turn(int16_t by)
{
    VESSEL &me = thisplayer->ship;
    me.head = reducedeg(int32_t(me.head) + by);
    if (me.inorbit)
        tendorbiter(thisplayer);   // turning breaks the orbit
}

// ESC asks once more; only a second ESC leaves the program.
void confirmexit()
{
    restorecrtmode();
    gotoxy(1, 1);
    cprintf("Press ESCAPE again to exit else you will continue.");
    if (bioskeyread() != KEYESC) {
        restoregamescreen();
        return;
    }
    asiquit(myport);
    delay(500);
    cursoron();
    clrscr();
    restoreclock();
    _asiexit(0);
}

// Ctrl-D: connect to the other player.  Once connected, it stays so; a call
// given up in the dialogue leaves connected 0, and Ctrl-D may try again.
void connect()
{
    if (connected)
        return;
    connected = 1;
    restorecrtmode();
    resetplayer(thisplayer);
    setupcomms();
    restoregamescreen();
}

void finishline()
{
    command[cctr] = '\0';
    performcommand();
    cctr = 0;
    editing = 0;
    std::memset(command, ' ', MAXTYPED);
    command[MAXTYPED] = '\0';
}

// The typed text, then the cursor mark while there is room for it.
void markcursor()
{
    if (cctr < MAXTYPED) {
        command[cctr] = '_';
        command[cctr + 1] = '\0';
    } else {
        command[cctr] = '\0';
    }
}

bool hit(int16_t sx, int16_t sy)
{
    return std::abs(sx - cursorx) < 9 && std::abs(sy - cursory) < 15;
}

// "s45", "5+10", "s-45": the characters after the first, the last of them
// the units and each one before it the next decimal place, any non-digit
// counting as 0.  Returns -1 for 360 or more, however long the text.
int32_t numericbearing(const char *digits, size_t len)
{
    static const int32_t placevalue[3] = {1, 10, 100};
    int32_t value = 0;
    for (size_t place = 0; place < len; ++place) {
        const char c = digits[len - 1 - place];
        if (c < '1' || c > '9')
            continue;
        if (place >= 3)
            return -1;
        value += (c - '0') * placevalue[place];
    }
    return value < 360 ? value : -1;
}

int16_t letterangle(char c, char other)
{
    switch (c) {
    case 'd': case 'D':
        return (other == 'c' || other == 'C' || other == '3') ? 360 : 0;
    case 'e': case 'E': case '9': return 45;
    case 'w': case 'W': case '8': return 90;
    case 'q': case 'Q': case '7': return 135;
    case 'a': case 'A': case '4': return 180;
    case 'z': case 'Z': case '1': return 225;
    case 'x': case 'X': case '2': return 270;
    case 'c': case 'C': case '3': return 315;
    default: return -1;
    }
}

} // namespace

void torpshot()
{
    if (launchtorp(thisplayer)) {
        sendlaunchmsg(thisplayer);
        sndtorplaunch();
    }
}

void phasershot()
{
    if (firephaser()) {
        sendpshootmsg();
        displayphaser(thisplayer, thisplayer->ship.lastbearing);
    }
}

void torpshotat(int16_t bearing)
{
    const int16_t kept = thisplayer->ship.lastbearing;
    thisplayer->ship.lastbearing = bearing;
    torpshot();
    thisplayer->ship.lastbearing = kept;
}

void phasershotat(int16_t bearing)
{
    const int16_t kept = thisplayer->ship.lastbearing;
    thisplayer->ship.lastbearing = bearing;
    phasershot();
    thisplayer->ship.lastbearing = kept;
}

void checkkeyboard()
{
    if (gettinghelp) {
        // The key that closes the help stays in the buffer for the next call.
        if (kbhit()) {
            gettinghelp = 0;
            restoregamescreen();
        }
        return;
    }
    if (!kbhit())
        return;
    while (bioskeyready()) {
        const uint16_t key = bioskeyread();
        if (editing) {
            editor(key);
        } else if (!execfkey(key)) {
            if (pointmode) {
                setpointer(key);
                execcurfunc(pointmode);
            } else {
                executekey(key);
            }
        }
    }
}

void executekey(uint16_t keyhit)
{
    VESSEL &me = thisplayer->ship;
    // A ship at its top speed turns a degree a key; a slower one turns faster.
    const int16_t step = int16_t(std::abs(me.maxwarp - me.vel) + 1);
    switch (keyhit) {
    case KEYUP: increasevelocity(); break;
    case KEYDOWN: decreasevelocity(); break;
    case KEYLEFT: turn(step); break;
    case KEYRIGHT: turn(int16_t(-step)); break;
    case 0x246A:   // j
        execjump();
        sendvectormsg(thisplayer);
        break;
    case 0x186F: tendorbiter(thisplayer); break;   // o
    case 0x2E43:   // C
        updatecloak(thisplayer);
        sendstatusmsg(thisplayer);
        break;
    case KEYPADPLUS: updateshieldsnhull(thisplayer, 1); break;
    case KEYPADMINUS: updateshieldsnhull(thisplayer, 0); break;
    case 0x1769: pointmode = 1; break;   // i
    case 0x352F: setperspect(40000); break;   // /  star map
    case 0x342E: setperspect(10000); break;   // .  system map
    case 0x332C: setperspect(4000); break;    // ,  tactical map
    case KEYCTRLN: nameson = !nameson; break;
    case KEYPADSTAR: torpshot(); break;
    case KEYRETURN:
        if (editing)
            editor(keyhit);
        else
            torpshotat(me.head);
        break;
    case 0x1970: phasershot(); break;   // p
    case KEYSPACE:
        if (editing)
            editor(keyhit);
        else
            phasershotat(me.head);
        break;
    case 0x2044:   // D
        if (me.torpsout != 0) {
            senddetonatemsg(thisplayer, 0);
            detonatetorp(thisplayer, 0, 1, 1);
        }
        break;
    case 0x3062: beam_up(); break;     // b
    case 0x3042: beam_down(); break;   // B
    case 0x2368:   // h
        restorecrtmode();
        gettinghelp = 1;
        helpscreen();
        break;
    case 0x1372: break;   // r is taken and does nothing
    case KEYCTRLD: connect(); break;
    case KEYESC: confirmexit(); break;
    default:
        // Any other key opens the command line as its first character.
        editing = 1;
        editor(keyhit);
        break;
    }
}

void editor(uint16_t keyhit)
{
    if (keyhit == KEYBACKSPACE || keyhit == KEYDELETE) {
        if (cctr == 0)
            return;
        --cctr;
        markcursor();
        if (cctr == 0)
            finishline();   // the line was emptied: it closes doing nothing
        return;
    }
    if (keyhit == KEYRETURN) {
        finishline();
        return;
    }
    if (cctr >= MAXTYPED)
        return;
    command[cctr++] = char(keyhit & 0xFF);
    markcursor();
}

void performcommand()
{
    const char first = command[0];
    if (first == '!')
        execcmd(command, getcmdnum(command));
    else if ((first >= '0' && first <= '9') || (first != '\0' && std::strchr("acdeqswxz", first)))
        thisplayer->ship.lastbearing = direction(command);
    else if (first == 'M')
        sendmailmsg();
}

int16_t direction(const char *str)
{
    const int16_t last = thisplayer->ship.lastbearing;
    const size_t len = std::strlen(str);
    if (len == 0)
        return last;
    if (str[0] == '5' || str[0] == 's' || str[0] == 'S') {
        const int32_t n = numericbearing(str + 1, len - 1);
        if (n < 0)
            return last;
        if (len > 1 && str[1] == '+')
            return reducedeg(last + n);
        if (len > 1 && str[1] == '-')
            return reducedeg(last - n);
        return int16_t(n);
    }
    const char a = str[0], b = len > 1 ? str[1] : '\0';
    const int16_t angles[2] = {letterangle(a, b), len > 1 ? letterangle(b, a) : int16_t(-1)};
    int32_t sum = 0, count = 0;
    for (const int16_t angle : angles) {
        if (angle >= 0) {
            sum += angle;
            ++count;
        }
    }
    return count ? int16_t(sum / count % 360) : 0;
}

void setpointer(uint16_t keystroke)
{
    switch (keystroke) {
    case KEYUP:
        if (cursory > 4)
            cursory -= 4;
        break;
    case KEYDOWN:
        if (cursory < maxy - 2 * charht)
            cursory += 4;
        break;
    case KEYLEFT:
        if (cursorx > 2)
            cursorx -= 2;
        break;
    case KEYRIGHT:
        if (cursorx < maxx - 2)
            cursorx += 2;
        break;
    case 0x1769: pointmode = 1; break;   // i: sensor
    case 0x1E61: pointmode = 2; break;   // a: aiming
    case KEYRETURN: pointmode = 0; break;
    default: break;
    }
}

void execcurfunc(int16_t mode)
{
    if (mode == 1)
        getinfo();
    else if (mode == 2)
        aimwpns();
}

void getinfo()
{
    for (auto &sys : systm) {
        if (hit(sys.star.mass.sx, sys.star.mass.sy)) {
            displaystarinfo(sys.star);
            return;
        }
        for (auto &pl : sys.planet) {
            if (hit(pl.mass.sx, pl.mass.sy)) {
                displayplanetinfo(pl);
                return;
            }
        }
    }
    // The other ships of the ring; the local ship is never reported.
    PLAYER *p = thisplayer->ship.next;
    for (int n = 0; p && p != thisplayer && n < NPLAYERS; ++n, p = p->ship.next) {
        if (hit(p->ship.sx, p->ship.sy)) {
            displayshipinfo(p->ship);
            return;
        }
    }
}

void aimwpns()
{
    // Screen offsets to map units in the proportions the display squeezes
    // the map by, so the bearing points where the cursor is seen.
    const VESSEL &me = thisplayer->ship;
    const int16_t dx = int16_t((perspect / maxx) * (cursorx - me.sx));
    const int16_t dy = int16_t((perspect / maxy) * (cursory - me.sy));
    thisplayer->ship.lastbearing = findangle(dy, dx);
}

int helpscreen()
{
    clrscr();
    tprintf("     *****   M  O  V  M  E  N  T   *****\n");
    tprintf("'%s' = Accelerate  '%s' = Decelerate\n", "Up Arrow", "Down Arrow");
    tprintf("'%s' = Turn Clockwise  ", "Right Arrow");
    tprintf("'%s' = Turn Counter Clockwise\n", "Left Arrow");
    tprintf("'j' = Make Hyperspace Jump (while passing thru stars only)\n");
    tprintf("'o' = Orbit planet (if your close enough).\n");
    tprintf("     *****   D  E  F  E  N  S  E  S   *****\n");
    tprintf("'C' = Cloak ON/OFF Toggle\n");
    tprintf("'+' = Shields +10 percent   '-' = Shields -10 percent\n");
    tprintf("'i' = Turns on sensor, arrow keys move it, RETURN exits\n");
    tprintf("     *****   N  A  V  I  G  A  T  I  O  N   *****\n");
    tprintf("'/' = Star Map    '.' = System Map    ',' = Tactical Map\n");
    tprintf("     *****   C  O  M  M  U  N  I  C  A  T  I  O  N   *****\n");
    tprintf("'M' then your message, then RETURN.\n");
    tprintf("     *****   W  E  A  P  O  N  S   *****\n");
    tprintf("Weapons must be aimed BEFORE they are fired!\n");
    tprintf(" 'd' =   0%c  'q' = 135%c  'x' = 270%c\n", DEGREE, DEGREE, DEGREE);
    tprintf(" 'e' =  45%c  'a' = 180%c  'c' = 315%c\n", DEGREE, DEGREE, DEGREE);
    tprintf(" 'w' =  90%c  'z' = 225%c\n", DEGREE, DEGREE);
    tprintf("Use pairs of keys (like 'az', 'de') to get finer resolution.\n");
    tprintf("'*' = Launch Torpedo at planet or player\n");
    tprintf("'p' = Fire phasers at planet or player\n");
    tprintf("'D' = Detonate oldest torpedo\n");
    tprintf("'b' = Beam up armies (only your race).\n");
    tprintf("'B' = Beam down armies (to any planet).\n");
    tprintf("Hit any key to continue:");
    return 1;
}
