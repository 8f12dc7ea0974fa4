// The status line, the information line about whatever the sensor cursor
// picked, and the BIOS text cursor.
#include "display/status.h"

#include <cmath>
#include <cstdio>

#include "platform/textscreen.h"
#include "simulation/motion.h"

char grafstats[80], grafinfoline[80], grafmailline[80];
int16_t grafshowmail;

namespace {

// Bearing and range from the local ship to a point, the differences wrapped.
struct sighting { long bearing, range; };

sighting sight(int16_t x, int16_t y)
{
    const VESSEL &me = thisplayer->ship;
    const int16_t dx = wrapdiff(x, me.x), dy = wrapdiff(y, me.y);
    return {findangle(dy, dx), long(std::sqrt(double(dx) * dx + double(dy) * dy))};
}

float permille(float value, float whole) { return value / whole * 1000; }

// A planet's army type comes from the galaxy file or the link; a value that
// names no race is shown as such rather than read past the table.
const char *racename(int16_t armytype) { return armytype >= 0 && armytype <= 8 ? racenames[armytype] : "Unknown"; }

} // namespace

void putstats()
{
    const VESSEL &v = thisplayer->ship;
    const float shields = permille(v.sstat, 4096), warps = float(v.vel) / 2, heading = v.head;
    const float fuel = permille(v.fuel, 32000), temp = permille(float(v.etmp), 16000);
    const float damage = 1000 - permille(v.hstat, 4096);
    const float winloss = v.losses != 0 ? float(v.wins) / float(v.losses) : float(v.wins);
    std::snprintf(grafstats, sizeof grafstats,
                  "S:%3.0f   V:%2.1f   H:%3.0f   F:%3.0f   T:%3.0f   D:%3.0f   A:%3d   W/L: %2.2f", shields, warps,
                  heading, fuel, temp, damage, v.armies, winloss);
}

void displayshipinfo(const VESSEL &v)
{
    const sighting s = sight(v.x, v.y);
    if (perspect < 40000)
        std::snprintf(grafinfoline, sizeof grafinfoline, "ARMIES:%3d AZ:%4ld RNG:%5ld HD:%4d VEL:%3d", v.armies,
                      s.bearing, s.range, v.head, v.vel / 2);
    if (perspect < 10000)
        std::snprintf(grafinfoline, sizeof grafinfoline, "ARMIES:%3d AZ:%4ld RNG:%5ld HULL:%3.0f SHIELDS:%3.0f",
                      v.armies, s.bearing, s.range, permille(v.hstat, 4096), permille(v.sstat, 4096));
}

void displayplanetinfo(const PLANET &p)
{
    const sighting s = sight(p.mass.x, p.mass.y);
    std::snprintf(grafinfoline, sizeof grafinfoline, "%s %6d %s Armies. AZ:%4ld RNG:%6ld du.", p.mass.name,
                  p.armies, racename(p.armytype), s.bearing, s.range);
}

void displaystarinfo(const STAR &s)
{
    const sighting at = sight(s.mass.x, s.mass.y);
    std::snprintf(grafinfoline, sizeof grafinfoline, "%s AZ:%4ld RNG:%5ld du.", s.mass.name, at.bearing, at.range);
}

// Bit 5 of the start line hides the cursor.
void cursoroff() { setcursorshape(0x55, 0x55); }

void cursoron() { setcursorshape(0, 6); }
