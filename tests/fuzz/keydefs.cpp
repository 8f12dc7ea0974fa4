// keydefs.dat as it may be found: any bytes read as the forty function-key
// macros.
#include "fuzz/harness.h"
#include "input/fkeys.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::switchon();
    fuzz::ownfolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writefile("keydefs.dat", data, size);
    fuzz::run(loadkeydefs);
    return 0;
}
