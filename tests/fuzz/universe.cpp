// universe.dat as the player may leave it: any bytes read as the galaxy's
// forty records, or refused with the record named.
#include "fuzz/harness.h"
#include "world/universe.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::switchon();
    fuzz::ownfolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writefile("universe.dat", data, size);
    fuzz::run(universereadin);
    return 0;
}
