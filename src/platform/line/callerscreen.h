// What the answering modem looks for at the start of an incoming call, so
// that a stranger or a port scanner does not take the host's only call:
// the call code a dialling modem of ours sends before anything else, the
// end of the galaxy the host sends, and the caller's ship announcing itself.
// These are the only two of the game's packets the machine knows by shape
// (message, sequence number, checksum); it never acts on what they carry.
#pragma once

#include <cstddef>
#include <string>

namespace pc::callerscreen {

constexpr std::size_t CODEMAX = 32;

// A call code: 1 to CODEMAX letters, digits, '-' or '_'.
bool validcode(const std::string &code);

// The line a dialling modem sends first on a call whose number carries a
// code (NUMBER#CODE); the game never sees it.
std::string greeting(const std::string &code);

// What the first bytes of a call say: more bytes are needed to tell; they
// are no greeting (the caller's modem sends none); or a whole greeting of
// length bytes, giving code.
enum class opening { more, none, greeting };
opening readopening(const std::string &first, std::size_t &length, std::string &code);

// Whether bytes from the caller hold its ship's announcement (a well-formed
// new-player packet): the caller has joined.
bool joins(const std::string &bytes);

// Where the host's galaxy ends in what it has sent (just past the end mark
// that follows its last chunk), looking from offset from on; npos while it
// has not ended.
std::size_t galaxyend(const std::string &sent, std::size_t from);

} // namespace pc::callerscreen
