// images.dat as it may be found: any bytes loaded as the 508 icon records
// by the graphics start-up, or refused with the record named.
#include "display/screen.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::switchon();
    fuzz::ownfolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writefile("images.dat", data, size);
    fuzz::run(grafinit);
    return 0;
}
