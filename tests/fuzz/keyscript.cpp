// Key scripts: any text parsed into timed keystrokes, or refused with the
// line named; the keys parsed before a fault are well formed.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/recorder/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<pc::scriptkey> keys;
    pc::scripterror error;
    const bool ok = pc::parsekeyscript(std::string_view(reinterpret_cast<const char *>(data), size), keys, error);
    // A script's ticks never run backwards, and a refusal always names its line.
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].tick < keys[i - 1].tick)
            std::abort();
    if (ok != (error.line == 0))
        std::abort();
    return 0;
}
