// The host's receiving end of the link: whatever a hostile or broken peer
// sends once the host is connected, from the joining ship's new-player
// message on, goes through the packet layer into every handler.
#include "fuzz/linkfeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::connecthost(data, size);
    fuzz::run(fuzz::receiveall);
    fuzz::closeline();
    return 0;
}
