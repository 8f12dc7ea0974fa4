// Recordings: any bytes are read as a recording or refused with a reason;
// what is read holds places that never run backwards and writes out again
// to a recording that reads back the same.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/recorder/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    pc::recordfile r;
    std::string error;
    if (!pc::readrecording(bytes, r, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::string again = pc::recordingstart(r.header), payload;
    uint64_t place = 0;
    for (const auto &e : r.events) {
        if (e.place < place)
            std::abort();
        pc::appendevent(payload, e, place);
        place = e.place;
    }
    if (!payload.empty())
        again += pc::recordblock(payload);
    // Written again whole, the recording is cut short only if it holds no end.
    pc::recordfile back;
    const bool ended = !r.events.empty() && r.events.back().kind == pc::recordkind::exit;
    if (!pc::readrecording(again, back, error) || back.events.size() != r.events.size() ||
        back.header.program != r.header.program || back.header.args != r.header.args ||
        back.header.starttick != r.header.starttick || back.cut == ended)
        std::abort();
    for (size_t i = 0; i < r.events.size(); ++i) {
        const auto &a = r.events[i], &b = back.events[i];
        if (a.kind != b.kind || a.place != b.place || a.value != b.value || a.port != b.port || a.x != b.x ||
            a.y != b.y || a.bytes != b.bytes)
            std::abort();
    }
    return 0;
}
