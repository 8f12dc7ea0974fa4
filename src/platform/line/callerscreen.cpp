/*
 * Recognises, in the raw bytes of a call, a dialling modem's greeting line and two of the game's
 * packets. Nothing is kept between calls, so the modem passes in the bytes it holds and asks again
 * when more have come. The packet searches try successive offsets and accept a match only when its
 * checksum agrees.
 */
#include "platform/line/callerscreen.h"

#include <algorithm>
#include <cctype>

namespace pc::callerscreen {

namespace {

const std::string PREFIX = "VXCALL ";

constexpr unsigned char NEWPLAYER = 9, UNIVERSE = 15;
constexpr std::size_t NEWPLAYERLEN = 2 + 2, UNIVERSELEN = 8 + 2;   // message, sequence, checksum

unsigned char byte(const std::string &s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The checksum of the len-byte packet at i: its sequence plus its message
// bytes, modulo 256.
bool checksout(const std::string &s, std::size_t i, std::size_t len)
{
    // The caller ensures that i + len is within s. Message 9, 0 with sequence 5 needs checksum 14.
    unsigned sum = byte(s, i + len - 2);
    for (std::size_t k = 0; k + 2 < len; ++k)
        sum += byte(s, i + k);
    return (sum & 0xFF) == byte(s, i + len - 1);
}

} // namespace

bool validcode(const std::string &code)
{
    return !code.empty() && code.size() <= CODEMAX && std::all_of(code.begin(), code.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::string greeting(const std::string &code) { return PREFIX + code + "\n"; }

opening readopening(const std::string &first, std::size_t &length, std::string &code)
{
    // Only the bytes so far are compared: "VXC", or nothing at all, still gives more.
    const std::size_t n = std::min(first.size(), PREFIX.size());
    if (first.compare(0, n, PREFIX, 0, n) != 0)
        return opening::none;
    if (first.size() <= PREFIX.size())
        return opening::more;
    const std::size_t end = first.find('\n', PREFIX.size());
    // Without a newline, up to 7 + 32 + 1 = 40 bytes may still become a greeting, the last being a
    // '\r'.
    if (end == std::string::npos)
        return first.size() <= PREFIX.size() + CODEMAX + 1 ? opening::more : opening::none;
    code = first.substr(PREFIX.size(), end - PREFIX.size());
    if (!code.empty() && code.back() == '\r')
        code.pop_back();
    // Counts the '\r' and newline too, so the modem takes the whole line off the call.
    length = end + 1;
    return opening::greeting;
}

bool joins(const std::string &bytes)
{
    for (std::size_t i = 0; i + NEWPLAYERLEN <= bytes.size(); ++i)
        if (byte(bytes, i) == NEWPLAYER && checksout(bytes, i, NEWPLAYERLEN))
            return true;
    return false;
}

// The end mark is a universe-data packet carrying no bytes, numbered right
// after a chunk of one to six bytes that it directly follows.
std::size_t galaxyend(const std::string &sent, std::size_t from)
{
    // i is the end mark's offset; starting at UNIVERSELEN or later keeps chunk from wrapping below
    // zero.
    for (std::size_t i = std::max(from, UNIVERSELEN); i + UNIVERSELEN <= sent.size(); ++i) {
        const std::size_t chunk = i - UNIVERSELEN;
        if (byte(sent, i) != UNIVERSE || byte(sent, i + 1) != 0 || byte(sent, chunk) != UNIVERSE ||
            byte(sent, chunk + 1) < 1 || byte(sent, chunk + 1) > 6)
            continue;
        // Sequence numbers wrap: a chunk numbered 255 is followed by an end mark numbered 0.
        if (checksout(sent, i, UNIVERSELEN) && checksout(sent, chunk, UNIVERSELEN) &&
            byte(sent, i + UNIVERSELEN - 2) == ((byte(sent, chunk + UNIVERSELEN - 2) + 1) & 0xFF))
            return i + UNIVERSELEN;
    }
    return std::string::npos;
}

} // namespace pc::callerscreen
