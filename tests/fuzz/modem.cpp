// The virtual modem's command parser: any bytes typed at it in command mode
// are answered with result codes.  Dialling is left out, since a dial goes
// to the network; S0=n listens, on the loopback only.  Inputs are held to
// 1,024 bytes (modem.options): eight command lines of the longest the modem
// holds, with their settings carried from line to line.  A longer input
// only types more lines of the same kind, and slows the search: with inputs
// up to four kilobytes it ran about 3,900 times a second, up to one kilobyte
// over 12,000.
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "platform/line/modem.h"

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
