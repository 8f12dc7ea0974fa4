// The virtual modem's command parser: any bytes typed at it in command mode
// are answered with result codes.  Dialling is left out, since a dial goes
// to the network; S0=n listens, on the loopback only.
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "platform/modem.h"

namespace {

std::string listenat;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::switchon();
    // A port that nothing listens on now, on the loopback.
    listenat = "127.0.0.1:" + std::to_string(40000 + getpid() % 20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 'D' || data[i] == 'd')
            return 0;
    pc::modem m(listenat);
    const char *bytes = reinterpret_cast<const char *>(data);
    if (m.send(bytes, size) != size)
        std::abort();   // in command mode the modem takes every byte
    m.service();
    char said[4096];
    while (m.recv(said, sizeof said) == sizeof said) {
    }
    return 0;
}
