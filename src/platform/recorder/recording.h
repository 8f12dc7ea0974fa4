// A recording of a run: everything that came into the machine from outside,
// in the order the program took it.  Written by --record, read by --replay
// and by the tools that show a match again.
//
// The file: an 8-byte mark ("VXREC" and three bytes 0x1A 0x0D 0x0A), a
// 16-bit format version, then blocks.  A block is its payload's length
// (24 bits) and a CRC-8 of those three bytes (polynomial 0x07) in the top
// byte of one 32-bit word, the payload's CRC-32 (32 bits) and the payload.
// Version 1, read still, had no check of the length: its top byte is 0, and
// a damaged length there cannot be told from a file cut short.  Block 0 holds
// the header: the program's name, its command line and the BIOS tick count
// at switch-on.  Every later block holds whole events.  All numbers are
// little-endian; counts and values inside payloads are unsigned LEB128.
//
// An event happened at a place in the run: twice the number of platform
// calls the program had made by then, plus one when it came inside one of
// the machine's own waits (calls made inside those do not count, so that the
// place does not depend on how long a wait took).  Each
// event starts with one byte: its kind in the low four bits and how many
// calls passed since the previous event in the high four (15: the rest
// follows as a number).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

constexpr char RECORDINGMARK[8] = {'V', 'X', 'R', 'E', 'C', 0x1A, 0x0D, 0x0A};
constexpr uint16_t RECORDINGVERSION = 2;
// A ticks event moves the clock on by a day at the most (the BIOS count
// says only that midnight passed), and a whole recording runs for fewer
// than 2^31 ticks (about 3.7 years).
constexpr uint32_t MAXTICKSEVENT = 1573040;

enum class recordkind : uint8_t {
    tick = 1,       // the tick count moved on by one
    ticks = 2,      // ... by value (more than one)
    key = 3,        // a keystroke entered the BIOS buffer from the keyboard or the key script
    arrived = 4,    // bytes arrived from the line behind port
    sent = 5,       // the program appended bytes to port's transmit buffer (value: how many it asked for)
    opened = 6,     // opening port's line: value 1 opened, 0 refused
    stick = 7,      // the game port was fired: value bit 0 a stick answered, bits 1-2 buttons; x, y its timers
    samestick = 8,  // ... with the same reading as the time before
    seed = 9,       // the random numbers seeded with x * 2^32 + value
    file = 10,      // a data file read: value 0 from the file, 1 the built-in copy, 2 an error; bytes name NUL content or why
    exit = 11,      // the run ended with status value; x 1 when the end came from outside (the window closed)
};
constexpr int RECORDKINDS = 12;
const char *recordkindname(recordkind k);

struct recordevent {
    recordkind kind{};
    uint64_t place = 0;     // 2 x platform calls made before it happened, + 1 inside a wait
    uint32_t value = 0;
    uint8_t port = 0;
    uint32_t x = 0, y = 0;
    std::string bytes;      // arrived, sent: the line's bytes; file: name NUL content
    uint32_t block = 0;     // the block it came in
};

struct recordheader {
    std::string program;
    std::vector<std::string> args;
    uint32_t starttick = 0;   // the BIOS tick count at switch-on
};

struct recordfile {
    recordheader header;
    std::vector<recordevent> events;
    uint32_t blocks = 0;         // whole blocks, the header's included
    bool cut = false;            // no end of the run: it was killed, or the file was cut
};

// A recording read event by event, one block held at a time, each block
// checked as it comes.
class recordingstream {
public:
    // Up to `room` bytes of the file: 0 at its end, -1 when it cannot be read.
    using source = std::function<long(char *to, std::size_t room)>;
    explicit recordingstream(source from) : from_(std::move(from)) {}
    // The mark, the version and block 0.
    bool start(recordheader &h, std::string &error);
    // 1 with the next event, 0 at the end of the file, -1 with a one-line
    // reason naming the block.
    int next(recordevent &e, std::string &error);
    uint32_t blocks() const { return blocks_; }   // whole blocks read, the header's included
    bool cut() const { return cut_; }             // the file ends inside a block
    uint64_t ticks() const { return ticks_; }     // the clock's ticks in the events read

private:
    std::size_t fill(char *to, std::size_t n, bool &failed);
    int nextblock(std::string &error);
    source from_;
    unsigned version_ = 0;
    std::string payload_;
    std::size_t at_ = 0;
    uint64_t place_ = 0, ticks_ = 0, events_ = 0;
    uint32_t blocks_ = 0;
    bool cut_ = false;
};

// Reads a whole recording.  false with a one-line reason naming the block
// when it is not a recording, of another format version, or damaged; a file
// that ends inside a block is read up to its last whole block, and one
// without the run's end is cut short.
bool readrecording(std::string_view file, recordfile &r, std::string &error);

// Encoding, for the recorder and for tests that make recordings by hand.
std::string recordingstart(const recordheader &h);      // the mark, the version and block 0
void appendevent(std::string &payload, const recordevent &e, uint64_t previousplace);
std::string recordblock(std::string_view payload);      // length, CRC and payload
uint32_t crc32(std::string_view bytes);

} // namespace pc
