// Long stalls: frames of any length the frame loop can measure, up to its
// cap of 32,767 ticks, between messages from the other machine and the
// local captain's flight keys.  Every law that multiplies by the frame's
// length runs on them: ships in flight and in orbit, torpedoes, planet
// torpedoes, fuel and engine heat, and the planets' defences.
//
// The input is a run of frames.  Each begins with four bytes:
//   length   two bytes, little-endian: the frame's ticks (the low 15 bits;
//            0 is a frame of 1 tick)
//   key      a flight key pressed before the frame (see keys below; 0 none)
//   kind     the kind of the message that arrives during the frame
// and goes on with the rest of that message's bytes; a mail header is
// followed by its text.  A kind with no message brings none.  Each message
// reaches the line as a whole packet, numbered in turn and with its checksum
// right: what damaged packets do is the link targets' business.  A run
// plays at most eight frames, up to four hours of the game: the faults
// sought here come from the length of a frame, not the length of a game, and
// the fuzzer searches best with many short runs.
#include "fuzz/linkfeed.h"
#include "input/keyboard.h"
#include "link/kinds.h"
#include "loop/mainloop.h"
#include "simulation/defence.h"
#include "platform/pc/clock.h"

namespace {

// The keys that fly the ship and fire its weapons; the keys that open the
// help, the command line, the pointer or the exit dialogue stay out.
constexpr uint16_t keys[] = {
    KEYUP, KEYDOWN, KEYLEFT, KEYRIGHT,
    0x246A,                      // j: jump
    0x186F,                      // o: orbit
    0x2E43,                      // C: cloak
    KEYPADPLUS, KEYPADMINUS,     // shields
    KEYRETURN, KEYSPACE,         // torpedo, phasers ahead
    0x2044,                      // D: detonate
    0x3062, 0x3042,              // b, B: beam armies up, down
};
constexpr size_t NKEYS = sizeof keys / sizeof keys[0];
constexpr int MAXFRAMES = 8;
constexpr int32_t SECOND = 18;   // ticks

uint8_t sequence;   // the other machine's next packet number

// One message of len bytes as the other machine's packet layer sends it.
void sendmessage(const uint8_t *bytes, size_t len)
{
    char pack[sizeof(packet::data) + 2];
    uint8_t sum = sequence;
    for (size_t i = 0; i < len; ++i)
        sum = uint8_t(sum + bytes[i]);
    std::memcpy(pack, bytes, len);
    pack[len] = char(sequence);
    pack[len + 1] = char(sum);
    fuzz::line->add(std::string_view(pack, len + 2));
    if (bytes[0] != NACK)
        ++sequence;
}

void frames(const uint8_t *data, size_t size)
{
    int32_t sincedefence = 0;
    for (int frame = 0; frame < MAXFRAMES && size >= 4; ++frame) {
        const int16_t length = int16_t(std::max((data[0] | data[1] << 8) & 0x7FFF, 1));
        const uint8_t key = data[2];
        const size_t len = msg_length(data[3]);
        if (len > size - 3)
            return;   // the input ends inside the message
        if (len > 0)
            sendmessage(data + 3, len);
        size_t used = 3 + std::max<size_t>(len, 1);
        if (data[3] == MAIL) {
            const size_t text = std::min<size_t>(data[5] | data[6] << 8, size - used);
            fuzz::line->add(std::string_view(reinterpret_cast<const char *>(data + used), text));
            used += text;
        }
        data += used;
        size -= used;

        if (key % (NKEYS + 1) != 0)
            executekey(keys[key % (NKEYS + 1) - 1]);
        // The frame as the frame loop leaves it after a stall: the clock
        // has moved on by its length, which is what `ticks` says.
        pc::holdup(length);
        ticks = length;
        moveworld();
        // The planets defend themselves in the seconds task, due after a
        // second of frames.
        if ((sincedefence += length) >= SECOND) {
            defendsystems();
            sincedefence = 0;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::connecthost(nullptr, 0);
    sequence = 0;
    fuzz::run([&] { frames(data, size); });
    fuzz::closeline();
    return 0;
}
