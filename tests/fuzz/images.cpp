// images.dat as it may be found: any bytes loaded as the 508 icon records
// by the graphics start-up, or refused with the record named.  The corpus
// starts from a file whose icons are two pixels square: every record and
// every check is there as in the shipped file, in a twelfth of its bytes,
// which the fuzzer would otherwise copy, mutate and write at every run.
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
