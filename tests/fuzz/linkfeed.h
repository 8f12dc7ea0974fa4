// The receiving end of the link under fuzzing: the bytes of one input
// arrive on serial port 0 and the packet layer reads and executes them, as
// the main loop does every frame, until nothing more comes of them.
#pragma once

#include <cstring>
#include <memory>

#include "display/screen.h"
#include "fuzz/harness.h"
#include "link/connection.h"
#include "link/mail.h"
#include "link/messages.h"
#include "link/packet.h"
#include "platform/serial.h"
#include "platform/line/serialline.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/speaker.h"
#include "support/reset.h"
#include "world/startup.h"
#include "world/trig.h"
#include "world/universe.h"
#include "world/world.h"

namespace fuzz {

inline feedline *line;                 // the line behind port 0 during a run
inline std::string_view incoming;      // what it will deliver
inline SYSTEM shippedgalaxy[NSYSTEMS];

// Once per process: the machine, the shipped galaxy, the angle tables and
// the icons.
inline void startgame()
{
    switchon();
    ownfolder();
    pc::setlinemaker([](int) {
        auto l = std::make_unique<feedline>(incoming);
        line = l.get();
        return std::unique_ptr<pc::serialline>(std::move(l));
    });
    run([] {
        universereadin();
        maketrigtables();
        grafinit();
    });
    std::memcpy(shippedgalaxy, systm, sizeof systm);
}

// A fresh ship of race `race` with ship id `id` in slot `slot`.
inline void makeship(int slot, int race, uint8_t id)
{
    PLAYER &p = player[slot];
    p = PLAYER{};
    VESSEL &v = p.ship;
    v.id = id;
    v.home = &systm[race].star.mass;
    v.x = v.home->x;
    v.y = v.home->y;
    v.sstat = v.hstat = 4096;
    v.fuel = 32000;
    v.maxwarp = 10;
    v.maxtorps = 10;
    v.secsshot = 10;
    pmap[id] = &p;
}

// Our ship alone on the ring, in the shipped galaxy, with fresh packet
// counters and an empty mail ring, on a clock that starts again at midnight
// (the waits of a run move it on) and a speaker that has played nothing.
inline void resetgame(uint8_t ourid)
{
    pc::resetclock();
    pc::setbiostime(0);
    pc::resetspeaker();
    // The icons are the ones loaded last (the user side loads them again).
    ::resetgame(shippedgalaxy);
    makeship(0, (ourid >> 4) + 1, ourid);
    player[0].ship.next = &player[0];
}

// Port 0 opened on the input's bytes, as the connection dialogue opens it.
inline void openline(const uint8_t *data, size_t size)
{
    incoming = std::string_view(reinterpret_cast<const char *>(data), size);
    myport = 0;
    if (asiopen(0, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1) != 0)
        std::abort();
}

// The host as its connection dialogue leaves it: our ship alone, the line
// up, and port 0 delivering the bytes given (and any added later).
inline void connecthost(const uint8_t *data, size_t size)
{
    resetgame(0x30);
    connected = 1;
    openline(data, size);
}

// One call of receivepackets after another until the line has nothing left
// and the port's bytes stop moving (the last packet may stay incomplete).
inline void receiveall()
{
    for (;;) {
        const bool dry = line->exhausted();
        const unsigned before = getrxcnt(myport);
        receivepackets();
        pc::service();
        if (dry && getrxcnt(myport) == before)
            return;
    }
}

inline void closeline()
{
    asiquit(0);
    line = nullptr;
    freeplanettorps();
}

} // namespace fuzz

// Every link target starts the same game once per process.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startgame();
    return 0;
}
