// What only the host does: it owns the galaxy file, drives the planets'
// minute clock for both machines and enters its own ship in the id map.
#include "link/messages.h"
#include "link/packet.h"
#include "platform/clock.h"
#include "programs/role.h"
#include "simulation/armies.h"
#include "simulation/planetorbits.h"
#include "world/universe.h"

const char *const roletitle = "\n\r                            HOST Player System";
const char *const rolename = "host";
const char *const universeadvice =
    "universe.bak holds the last save: copy it over, or delete universe.dat for the built-in galaxy";

void registerlocalship() { pmap[thisplayer->ship.id] = thisplayer; }

void execalarmmsg() { ++foreignalarms; }

void roleminutetasks(int32_t now)
{
    if (tickselapsed(now, startmin) < 1092)
        return;
    if (connected)
        sendminutealarm();
    updatesystems();
    startmin = now;
    if (tickselapsed(now, startten) >= 10920) {
        universebackup();
        updatearmies();
        startten = now;
    }
}
