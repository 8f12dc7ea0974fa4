// The user's receiving end of the link: the host's bytes while the galaxy
// downloads, the icons loaded again on the galaxy received, and then the
// host's answer to our new-player message and the rest of play.
#include "fuzz/linkfeed.h"
#include "programs/user/download.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startgame();
    return 0;
}

namespace {

void downloadandplay()
{
    // As the connection dialogue leaves it: connected, the ring to be
    // filled by the host's answer, nothing of the galaxy yet.
    connected = 1;
    playercnt = 0;
    startdownload();
    for (;;) {
        const bool dry = fuzz::line->exhausted();
        const unsigned before = getrxcnt(myport);
        receivepackets();
        pc::service();
        if (downloaded)
            break;
        if (dry && getrxcnt(myport) == before)
            return;   // the galaxy never completes
    }
    grafinit();
    sendnewplayermsg(uint8_t(thisplayer->ship.id));
    fuzz::receiveall();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetgame(0x41);
    fuzz::openline(data, size);
    fuzz::run(downloadandplay);
    fuzz::closeline();
    return 0;
}
