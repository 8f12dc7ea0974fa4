// The user's receiving end of the link: the host's bytes while the galaxy
// downloads, the icons loaded again on the galaxy received, and then the
// host's answer to our new-player message and the rest of play.
//
// The galaxy takes nearly five thousand bytes of packets, which the fuzzer
// would have to carry, and keep their checksums right, in every input that
// gets as far as play.  So the first byte says how it comes.  0: over the
// line, in the host's download packets, with the rest of the input.  Any
// other value: it has come already; the next byte is the sequence number
// that its packets left, the 2,920 bytes after that are the galaxy as
// received, and the rest is what the host sends next.
#include "fuzz/linkfeed.h"
#include "programs/user/download.h"
#include "platform/pc/machine.h"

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

// What the last of the download packets leaves behind, for the play that
// follows.  The icons that the program loads again here are the built-in
// ones loaded at start, which nothing in a galaxy reaches: that reload is
// the images target's business, and left out.
void receivedandplay(uint8_t sequence, const uint8_t *galaxy)
{
    connected = 1;
    playercnt = 0;
    unpacksystm(galaxy);
    in_sequence = sequence;
    downloaded = 1;
    sendnewplayermsg(uint8_t(thisplayer->ship.id));
    fuzz::receiveall();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool overline = data[0] == 0;
    if (!overline && size < 2 + size_t(SYSTMBYTES))
        return 0;
    const size_t skip = overline ? 1 : 2 + size_t(SYSTMBYTES);
    fuzz::resetgame(0x41);
    fuzz::openline(data + skip, size - skip);
    if (overline)
        fuzz::run(downloadandplay);
    else
        fuzz::run([&] { receivedandplay(data[1], data + 2); });
    fuzz::closeline();
    return 0;
}
