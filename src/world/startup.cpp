// Start-up on the text screen: the title, the galaxy, the macros, the angle
// tables and the ship design dialogue.
#include "world/startup.h"

#include <cstdio>

#include "display/status.h"
#include "input/fkeys.h"
#include "platform/random.h"
#include "platform/textscreen.h"
#include "programs/role.h"
#include "simulation/motion.h"
#include "world/trig.h"
#include "world/universe.h"

// The day the programs were built, unless the build names another.
#ifdef VX_TITLE_DATE
#define TITLEDATE VX_TITLE_DATE
#else
// The compiler fills in the day this source file is compiled, as a string; VX_TITLE_DATE must be a
// string too, since the title prints it with %s.
#define TITLEDATE __DATE__
#endif

namespace {

// Asks until the answer is a whole number in lo..hi; a line that is not a
// number counts as out of range.
int ask(const char *prompt, int lo, int hi, bool clearafter)
{
    for (;;) {
        cprintf("%s", prompt);
        int n = 0;
        const bool read = cscanf("%d", &n) == 1;
        // With clearafter set, a rejected answer wipes the explanation too and the prompt comes
        // back alone; without it the prompt repeats below the text.
        if (clearafter)
            clrscr();
        if (read && n >= lo && n <= hi)
            return n;
    }
}

} // namespace

void copyrite()
{
    clrscr();
    cprintf("\n\r");
    textcolor(2);
    cprintf("\n\r                             V e x t a r a !");
    cprintf("\n\r\n\r");
    textcolor(1);
    cprintf("\n\r                           A Space Ship Combat Game");
    cprintf("\n\r");
    textcolor(14);
    cprintf("\n\r                               EGA Version - 1.0");
    cprintf("\n\r                                  %s", TITLEDATE);
    cprintf("\n\r");
    textcolor(5);
    cprintf("%s", roletitle);
    textcolor(9);
    cprintf("\n\r                          Press <RETURN> to Start");
    if (getch() == 0)
        getch();   // the scan code of an extended key
    textcolor(15);
}

void shipdesignmenu()
{
    VESSEL &me = thisplayer->ship;

    clrscr();
    cprintf("You must select a team to join.  There are a total of 8");
    cprintf("\n\r");
    cprintf("races represented in this galaxy:");
    cprintf("\n\r\n\r");
    cprintf(" 1. Terran\n\r 2. Orion\n\r 3. Alphan\n\r 4. Deltan\n\r");
    cprintf(" 5. Omegan\n\r 6. Thetan\n\r 7. Centaurian\n\r 8. Saurian\n\r");
    cprintf("\n\r");
    const int team = ask("Please enter the number of your team choice (1-8): ", 1, 8, true);
    // Answer 3 is stored as 32: team index 2 above the low four bits and serial 0 in them, so
    // raceof gives 3 back.
    me.id = int16_t((team - 1) * 16);
    // Answers 1 to 8 pick systems 1 to 8. The pointer leads into systm, so resetplayer reads the
    // star's position as it is at the time of the reset.
    me.home = &systm[team].star.mass;

    clrscr();
    cprintf("You must specify the maximum velocity which your ship is\n\r");
    cprintf("capable of attaining.  It may vary from warp 1 to warp 10.\n\r");
    cprintf("Vessels designed to fly at slower speeds can carry more and\n\r");
    cprintf("fly further but are less maneuverable.....");
    cprintf("\n\r\n\r\n\r");
    // Stored doubled: warp 10 becomes 20.
    me.maxwarp = int16_t(2 * ask("Please enter the maximum speed of your ship (1-10): ", 1, 10, true));

    clrscr();
    cprintf("You must specify the maximum number of torpedos which you\n\r");
    cprintf("may have in flight at one time.  It may vary from 1 to %d\n\r", MAXTORPS);
    cprintf("This number controls the size of your torpedos.  The larger\n\r");
    cprintf("the number the smaller, weaker, and faster your torpedos\n\r");
    cprintf("will be....\n\r\n\r\n\r");
    // Both prompts fit with their numbers filled in; the longer one, for the phasers, takes 57
    // characters and the terminator.
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Please enter the torp number for your ship (1-%d): ", MAXTORPS);
    me.maxtorps = int16_t(ask(prompt, 1, MAXTORPS, false));

    clrscr();
    cprintf("You must specify phaser recharge time for your ship's beam");
    cprintf("\n\r");
    cprintf("weapons.  It may vary between 1 ms and %d ms.", 30);
    cprintf("\n\r");
    cprintf("This number controls power your phasers have and the fuel");
    cprintf("\n\r");
    cprintf("required when you fire them.  Longer recharge times hit");
    cprintf("\n\r");
    cprintf("harder and require more fuel.\n\r\n\r");
    cprintf("\n\r");
    std::snprintf(prompt, sizeof prompt, "Please, enter the recharge time for your phasers (1-%d): ", 30);
    me.secsshot = int16_t(ask(prompt, 1, 30, false));

    clrscr();
}

// Needs ship.home, which shipdesignmenu sets. The id, the design values and the win and loss
// counts stay as they are.
void resetplayer(PLAYER *p)
{
    VESSEL &v = p->ship;
    // tendorbiter runs while the ship still has its old position and armies.
    if (v.inorbit)
        tendorbiter(p);
    const int32_t r1 = rnd();
    const int32_t r2 = rnd();
    // Within 8192 of the home star on each axis: a draw of 0 gives -8192, 16384 gives 0 and 32767
    // gives +8192. The cast wraps at the world's edge, so 30000 + 8192 becomes -27344.
    v.x = int16_t(v.home->x - 8192 + r1 * 16384 / 32767);
    v.y = int16_t(v.home->y - 8192 + r2 * 16384 / 32767);
    v.sstat = 4096;
    v.hstat = 4096;
    v.fuel = 32000;
    v.armies = 0;
    v.head = 0;
    v.vel = 0;
    v.etmp = 0;
    v.hostiles = 0;
}

// The order matters: the random generator is seeded and the galaxy read before resetplayer draws a
// place near the home star, and thisplayer is set before the design dialogue writes through it.
void initialize()
{
    randomize();
    copyrite();
    universereadin();
    loadkeydefs();
    maketrigtables();
    cursoroff();
    textbackground(0);
    textcolor(15);
    clrscr();

    maxx = 640;
    maxy = 350;
    hafx = int16_t(maxx / 2);
    qtrx = int16_t(hafx / 2);
    hafy = int16_t(maxy / 2);
    qtry = int16_t(hafy / 2);
    // Without the casts the integer division would give 0 for a perspect above 320; at 4000 the
    // factors are 0.08 and 0.04375.
    xsf = float(hafx) / float(perspect);
    ysf = float(hafy) / float(perspect);

    crntplayer = thisplayer = &player[0];
    // A ring of one: a walk along next that ends when it is back at thisplayer visits this ship
    // once.
    thisplayer->ship.next = thisplayer;

    shipdesignmenu();
    resetplayer(thisplayer);
    playercnt = 1;
    registerlocalship();
}
