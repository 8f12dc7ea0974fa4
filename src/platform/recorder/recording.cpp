// The recording's file format: writing events into blocks and reading a
// file back block by block, checking every block.
#include "platform/recorder/recording.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc {

namespace {

// One past the largest 24-bit length, so MAXBLOCK - 1 also serves as the mask that parts the
// length from its check byte.
constexpr uint32_t MAXBLOCK = 1u << 24;   // no block the recorder writes comes near this
// Keeping each place at or below this bound means MAXPLACE - place in readevent cannot wrap, and a
// gap of 15 plus a number this large still fits in 64 bits.
constexpr uint64_t MAXPLACE = uint64_t(1) << 62;
constexpr uint64_t MAXTICKS = INT32_MAX;   // the replay counts its ticks in 32 bits
constexpr std::size_t START = sizeof RECORDINGMARK + 2;

// The check of a block's 24-bit length, in the top byte of its word.
uint8_t crc8(uint32_t length)
{
    // The bytes go in low first, the order in which they lie in the file. Length 1 takes c through
    // 0x07, 0x15 and 0x6B, so its word is 0x6B000001; length 0 has check 0.
    uint8_t c = 0;
    for (int i = 0; i < 3; ++i) {
        c ^= uint8_t(length >> (8 * i));
        for (int k = 0; k < 8; ++k)
            c = uint8_t(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
    }
    return c;
}

// Entry i is what eight shifts make of the byte i, which lets crc32 take a whole byte per step.
// The polynomial is in its bit-reversed form because the shifts go right.
std::array<uint32_t, 256> crctable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02. Zero still takes one byte.
void putnumber(std::string &out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

void putword(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

void putbytes(std::string &out, std::string_view s)
{
    putnumber(out, s.size());
    out.append(s);
}

// The caller must have four bytes at `at`; nothing is checked here. The cast through uint8_t keeps
// a negative char from spreading its sign into the higher bytes.
uint32_t getword(std::string_view s, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
    return v;
}

// Reads the payload of one block; every read checks that the bytes are there.
struct reader {
    // Only a view: the payload must outlive the reader and stay unchanged while it is in use.
    std::string_view s;
    std::size_t at = 0;
    // Once false it stays false, so a caller can read several fields in a row and test it once at
    // the end.
    bool ok = true;

    bool done() const { return at >= s.size(); }
    uint8_t byte()
    {
        if (at >= s.size()) {
            ok = false;
            return 0;
        }
        return uint8_t(s[at++]);
    }
    // A number above limit, or one still unfinished after ten bytes, clears ok and gives 0. When
    // the payload runs out, byte() returns 0, which has no continuation bit, so the loop ends
    // there too.
    uint64_t number(uint64_t limit)
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = byte();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                if (v > limit)
                    ok = false;
                return ok ? v : 0;
            }
        }
        ok = false;
        return 0;
    }
    std::string bytes()
    {
        const uint64_t n = number(MAXBLOCK);
        // Compared with what is left rather than as at + n, and tested before the copy, so a
        // damaged length cannot reach past the payload.
        if (!ok || n > s.size() - at) {
            ok = false;
            return {};
        }
        std::string v(s.substr(at, n));
        at += n;
        return v;
    }
};

// The reverse of appendevent, and the two must change together. It is stricter than the writer: an
// event outside the ranges tested here can be encoded but not read back. place holds the previous
// event's place on entry and this one's afterwards.
bool readevent(reader &rd, recordevent &e, uint64_t &place)
{
    const uint8_t head = rd.byte();
    const unsigned kind = head & 0x0F;
    uint64_t gap = head >> 4;
    // A gap of 20 is stored as 15 in the head byte and then the number 5.
    if (gap == 15)
        gap += rd.number(MAXPLACE);
    if (!rd.ok || kind == 0 || kind >= RECORDKINDS || gap > MAXPLACE - place)
        return false;
    place += gap;
    e = {};
    e.kind = recordkind(kind);
    e.place = place;
    switch (e.kind) {
    case recordkind::tick:
    case recordkind::samestick:
        break;
    case recordkind::ticks:
        e.value = uint32_t(rd.number(MAXTICKSEVENT));
        // A single tick has its own kind, so 1 is refused here; a failed read gives 0 and is
        // refused as well.
        if (e.value < 2)
            return false;
        break;
    case recordkind::key:
        e.value = uint32_t(rd.number(0xFFFF));
        break;
    case recordkind::arrived:
    case recordkind::sent:
        e.port = rd.byte();
        if (e.kind == recordkind::sent)
            e.value = uint32_t(rd.number(UINT32_MAX));
        e.bytes = rd.bytes();
        // Ports run from 0 to 3. An arrival must bring at least one byte, while a sent event may
        // hold none, when nothing went in, but never more than the program asked for.
        if (e.port > 3 || (e.kind == recordkind::arrived && e.bytes.empty()) ||
            (e.kind == recordkind::sent && e.bytes.size() > e.value))
            return false;
        break;
    case recordkind::opened:
        e.port = rd.byte();
        e.value = rd.byte();
        if (e.port > 3 || e.value > 1)
            return false;
        break;
    case recordkind::stick:
        e.value = rd.byte();
        e.x = uint32_t(rd.number(UINT32_MAX));
        e.y = uint32_t(rd.number(UINT32_MAX));
        if (e.value > 7)
            return false;
        break;
    case recordkind::seed:
        e.value = uint32_t(rd.number(UINT32_MAX));
        e.x = uint32_t(rd.number(UINT32_MAX));
        break;
    case recordkind::file: {
        std::string name = rd.bytes();
        e.value = rd.byte();
        std::string content = rd.bytes();
        // The name ends at the first NUL once it is joined to the content, so it may not hold one
        // itself; the content may.
        if (name.empty() || name.find('\0') != std::string::npos || e.value > 2)
            return false;
        e.bytes = name + '\0' + content;
        break;
    }
    case recordkind::exit:
        e.value = uint32_t(rd.number(255));
        e.x = rd.byte();
        if (e.x > 1)
            return false;
        break;
    }
    // A field cut off by the end of the payload reads as 0 and can pass the range tests above; ok
    // is what catches it.
    return rd.ok;
}

} // namespace

uint32_t crc32(std::string_view bytes)
{
    // Built on the first call and kept for later ones. Starting from all ones and inverting at the
    // end gives the common CRC-32: "123456789" yields 0xCBF43926, and an empty payload 0.
    static const std::array<uint32_t, 256> table = crctable();
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

const char *recordkindname(recordkind k)
{
    // Indexed by the enum's values, so the order must follow recordkind; slot 0 stands for no
    // kind.
    static const char *const names[RECORDKINDS] = {"?", "tick", "ticks", "key", "arrived", "sent",
                                                   "opened", "stick", "samestick", "seed", "file", "exit"};
    const auto i = unsigned(k);
    return i < RECORDKINDS ? names[i] : "?";
}

std::string recordblock(std::string_view payload)
{
    std::string b;
    // The payload must be smaller than MAXBLOCK, since only the low 24 bits of its size are kept.
    const uint32_t length = uint32_t(payload.size()) & (MAXBLOCK - 1);
    putword(b, length | uint32_t(crc8(length)) << 24);
    putword(b, crc32(payload));
    b.append(payload);
    return b;
}

std::string recordingstart(const recordheader &h)
{
    // The fields go out in the order in which recordingstream::start takes them back; a change to
    // one needs the same change in the other.
    std::string out(RECORDINGMARK, sizeof RECORDINGMARK);
    out.push_back(char(RECORDINGVERSION & 0xFF));
    out.push_back(char(RECORDINGVERSION >> 8));
    std::string header;
    putbytes(header, h.program);
    putnumber(header, h.args.size());
    for (const auto &a : h.args)
        putbytes(header, a);
    putnumber(header, h.starttick);
    return out + recordblock(header);
}

void appendevent(std::string &payload, const recordevent &e, uint64_t previousplace)
{
    // Events must come in order of place, or this unsigned difference wraps. The reader carries
    // its place across blocks and starts from 0, so previousplace must not be reset at a new
    // block. A tick at 107 after an event at 100 is the single byte 0x71.
    const uint64_t gap = e.place - previousplace;
    payload.push_back(char(unsigned(e.kind) | (gap < 15 ? gap : 15) << 4));
    if (gap >= 15)
        putnumber(payload, gap - 15);
    switch (e.kind) {
    case recordkind::tick:
    case recordkind::samestick:
        break;
    case recordkind::ticks:
    case recordkind::key:
        putnumber(payload, e.value);
        break;
    case recordkind::seed:
        putnumber(payload, e.value);
        putnumber(payload, e.x);
        break;
    case recordkind::arrived:
    case recordkind::sent:
        payload.push_back(char(e.port));
        if (e.kind == recordkind::sent)
            putnumber(payload, e.value);
        putbytes(payload, e.bytes);
        break;
    case recordkind::opened:
        payload.push_back(char(e.port));
        payload.push_back(char(e.value));
        break;
    case recordkind::stick:
        payload.push_back(char(e.value));
        putnumber(payload, e.x);
        putnumber(payload, e.y);
        break;
    case recordkind::file: {
        // Without a NUL the whole of bytes is the name, and the content is written as empty.
        const auto nul = e.bytes.find('\0');
        putbytes(payload, std::string_view(e.bytes).substr(0, nul));
        payload.push_back(char(e.value));
        putbytes(payload, nul == std::string::npos ? std::string_view() : std::string_view(e.bytes).substr(nul + 1));
        break;
    }
    case recordkind::exit:
        putnumber(payload, e.value);
        payload.push_back(char(e.x));
        break;
    }
}

// The source may hand over less than asked, so it is called until n bytes are there, the file ends
// or a read fails. A short count alone means the end of the file; failed is set, never cleared,
// for a read error.
std::size_t recordingstream::fill(char *to, std::size_t n, bool &failed)
{
    std::size_t have = 0;
    while (have < n) {
        const long got = from_(to + have, n - have);
        if (got < 0) {
            failed = true;
            return have;
        }
        if (got == 0)
            break;
        have += std::size_t(got);
    }
    return have;
}

// Must succeed once before next() is called, since it sets the version that nextblock goes by and
// moves past the header.
bool recordingstream::start(recordheader &h, std::string &error)
{
    h = {};
    char head[START];
    bool failed = false;
    const std::size_t got = fill(head, START, failed);
    if (failed) {
        error = "cannot be read";
        return false;
    }
    if (got < START || std::memcmp(head, RECORDINGMARK, sizeof RECORDINGMARK) != 0) {
        error = "not a recording";
        return false;
    }
    // The version must be known before the first block is read, because it decides how the length
    // word is taken apart.
    version_ = uint8_t(head[8]) | uint8_t(head[9]) << 8;
    if (version_ != 1 && version_ != RECORDINGVERSION) {
        error = "a recording of format version " + std::to_string(version_) + ", not 1 or " +
                std::to_string(RECORDINGVERSION);
        return false;
    }
    const int b = nextblock(error);
    if (b < 0)
        return false;
    if (b == 0) {
        error = "block 0 is cut short: the recording holds no header";
        return false;
    }
    reader rd{payload_};
    h.program = rd.bytes();
    const uint64_t n = rd.number(1000);
    for (uint64_t i = 0; rd.ok && i < n; ++i)
        h.args.push_back(rd.bytes());
    // The largest count is one less than MAXTICKSEVENT, the ticks in a day.
    h.starttick = uint32_t(rd.number(1573039));
    // The header has to fill block 0 exactly; bytes left over count as damage.
    if (!rd.ok || !rd.done() || h.program.empty()) {
        error = "block 0 is damaged (the header cannot be read)";
        return false;
    }
    // Marks block 0 as used up, so the first next() goes on to block 1 instead of reading the
    // header as events.
    at_ = payload_.size();
    return true;
}

// 1 with the next block's payload checked, 0 at the end of the file (cut
// set when it ends inside the block), -1 with the error.
int recordingstream::nextblock(std::string &error)
{
    const std::string which = "block " + std::to_string(blocks_);
    char head[8];
    bool failed = false;
    const std::size_t got = fill(head, sizeof head, failed);
    if (failed) {
        error = which + " cannot be read";
        return -1;
    }
    if (got < sizeof head) {
        // A file that stops right at a block's end is not cut; one with 1 to 7 stray bytes after
        // it is.
        cut_ = got > 0;
        return 0;
    }
    const std::string_view h(head, sizeof head);
    const uint32_t word = getword(h, 0), crc = getword(h, 4);
    uint32_t length = word;
    // In version 1 the whole word is the length, so only there can the MAXBLOCK test below fail;
    // it keeps a damaged length from asking for gigabytes.
    if (version_ > 1) {
        length = word & (MAXBLOCK - 1);
        if (word >> 24 != crc8(length)) {
            error = which + " is damaged (its length does not match its check)";
            return -1;
        }
    }
    if (length > MAXBLOCK) {
        error = which + " is damaged (its length is " + std::to_string(length) + ")";
        return -1;
    }
    payload_.resize(length);
    if (fill(payload_.data(), length, failed) < length) {
        if (failed) {
            error = which + " cannot be read";
            return -1;
        }
        cut_ = true;
        // at_ still points to the end of the previous block. Without the clear, a further next()
        // could find it inside the longer, unchecked buffer and decode events from it.
        payload_.clear();
        return 0;
    }
    if (crc32(payload_) != crc) {
        error = which + " is damaged (its checksum does not match)";
        return -1;
    }
    // Reached only by a block that passed its checks, so blocks_ counts whole blocks and blocks_ -
    // 1 is the number of the one held.
    at_ = 0;
    ++blocks_;
    return 1;
}

int recordingstream::next(recordevent &e, std::string &error)
{
    // A loop, because a block with an empty payload is valid and is passed over.
    while (at_ >= payload_.size()) {
        const int b = nextblock(error);
        if (b <= 0)
            return b;
    }
    reader rd{payload_, at_};
    const std::string which = "block " + std::to_string(blocks_ - 1);
    if (!readevent(rd, e, place_)) {
        error = which + " is damaged (event " + std::to_string(events_ + 1) + " cannot be read)";
        return -1;
    }
    at_ = rd.at;
    ++events_;
    e.block = blocks_ - 1;
    if (e.kind == recordkind::tick || e.kind == recordkind::ticks) {
        // The sum is 64 bits wide and one event adds at most MAXTICKSEVENT, so it cannot wrap
        // before the test against MAXTICKS.
        ticks_ += e.kind == recordkind::tick ? 1 : e.value;
        if (ticks_ > MAXTICKS) {
            error = which + " is damaged (its ticks take the clock past 2^31)";
            return -1;
        }
    }
    return 1;
}

// Runs the stream over bytes already in memory: the lambda copies out the next piece and returns 0
// once at reaches the end. On failure r keeps the events read before the error, so the result must
// be tested first.
bool readrecording(std::string_view file, recordfile &r, std::string &error)
{
    r = {};
    std::size_t at = 0;
    recordingstream in([&](char *to, std::size_t room) {
        const std::size_t n = std::min(room, file.size() - at);
        std::memcpy(to, file.data() + at, n);
        at += n;
        return long(n);
    });
    if (!in.start(r.header, error))
        return false;
    for (;;) {
        recordevent e;
        const int got = in.next(e, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        r.events.push_back(std::move(e));
    }
    r.blocks = in.blocks();
    // A run that ended wrote its end last; one that was killed did not.
    r.cut = in.cut() || r.events.empty() || r.events.back().kind != recordkind::exit;
    return true;
}

} // namespace pc
