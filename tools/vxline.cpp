// vxline: the line's traffic in a recording, as a person reads it.  Each
// packet that went out or came in, with the machine time, its sequence
// number, its kind and its fields, and what the packet layer made of it: a
// damaged packet, a NACK, a resend, a packet out of order that the receiver
// dropped, bytes that were no packet at all.  Then a summary.
//
//   vxline [--json] [--plot FILE.png] RECORDING
//
// Incoming packets are read as the receiving program reads them (its
// expected sequence number, its checksum test, the raw mail text after an
// accepted mail header); outgoing ones as the sender numbered them.  Before
// the modem's CONNECT the port carries the modem's commands and results.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "link/kinds.h"
#include "link/packet.h"
#include "platform/recorder/recording.h"
#include "tools/vxplot.h"

namespace {

// The PC timer runs at 1193180 Hz and ticks once per 65536 counts, about 18.2 ticks a second, so
// tick 182 prints as 10.00 seconds.
constexpr double TICKSPERSECOND = 1193180.0 / 65536.0;
constexpr uint8_t NACKKIND = NACK, MAILKIND = MAIL, DOWNLOADKIND = DOWNLOAD;
constexpr int MAXKIND = NKINDS;

// Indexed directly by a packet's kind byte, so the names must stay in the numbering order of
// link/kinds.h. A new kind needs its name here too: an unfilled slot would be a null pointer
// handed to the printers.
const char *const kindnames[MAXKIND + 1] = {
    "?",       "VECTOR",       "LAUNCH",     "PHASER",         "DETONATE", "STATUS",       "ORBIT",
    "ALARM",   "MAIL",         "NEWPLAYER",  "PLANETPHASER",   "PLANETTORP", "PLANETDETONATE",
    "BEAM",    "PLANETARMIES", "DOWNLOAD",   "NACK"};

// Indexed by the modem's one-digit result code, 0 to 8. Codes 1 and 5 are the two that feed()
// takes as a connection.
const char *const modemresults[] = {"OK", "CONNECT", "RING", "NO CARRIER", "ERROR", "CONNECT 1200",
                                    "NO DIALTONE", "BUSY", "NO ANSWER"};

// Low byte first, and signed: the bytes FE FF give -2. A field that is really unsigned must be
// cast back by the caller, as the mail length is. Both at and at + 1 must lie inside d.
int16_t word(const std::vector<uint8_t> &d, int at) { return int16_t(d[at] | d[at + 1] << 8); }

// One line of the report.
struct entry {
    // Ticks since the start of the recording, taken when the entry's last byte crossed the line.
    int32_t tick = 0;
    bool out = false;         // sent by this program
    int port = 0;
    bool packet = false;      // a packet (else: modem, noise or mail text)
    int seq = -1;
    int kind = 0;
    // The kind byte and its payload, without sequence number and checksum. packetdone() sets it to
    // exactly 8 bytes, zero filled, so that decode() can read any field position without a length
    // test.
    std::vector<uint8_t> data;
    // Ship values are kept as "0x.." text; printjson() turns them into decimal, since JSON has no
    // hexadecimal numbers.
    std::vector<std::pair<std::string, std::string>> fields;   // name, value (a number or a quoted string)
    // Order matters: main() looks at the first mark to decide whether a packet belongs in the
    // picture, so DAMAGED and OUT OF ORDER must stay first.
    std::vector<std::string> marks;
    std::string text;         // modem line, mail text, noise
};

std::string quoted(const std::string &s)
{
    std::string q = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\')
            q += '\\', q += char(c);
        else if (c < 0x20 || c >= 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            q += b;
        } else
            q += char(c);
    }
    return q + "\"";
}

std::string hex(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "0x%02x", v);
    return b;
}

// The fields of each kind, byte by byte as the messages lay them out.
void decode(entry &e)
{
    // Relies on the padding to 8 bytes done by packetdone(). It runs before the checksum is
    // tested, so a damaged packet shows its fields as they arrived.
    const auto &d = e.data;
    auto f = [&](const char *name, long v) { e.fields.emplace_back(name, std::to_string(v)); };
    auto ship = [&] { e.fields.emplace_back("ship", hex(d[1])); };
    auto place = [&] {
        f("x", word(d, 2));
        f("y", word(d, 4));
    };
    // Two values often share this word: an angle in the low 9 bits and a count in the upper 7.
    // Bytes 5A 0A make 0x0A5A, or 2650, which is heading 90 and speed 5. It is unsigned so that
    // the shift brings no sign bits into the upper value.
    const uint16_t w6 = d.size() >= 8 ? uint16_t(d[6] | d[7] << 8) : 0;
    // A kind with no case, such as ALARM, leaves the fields empty and is printed with its name
    // alone.
    switch (e.kind) {
    case VECTOR:
        ship(), place(), f("heading", w6 & 0x1FF), f("speed", w6 >> 9);
        break;
    case LAUNCH:
        ship(), place(), f("bearing", w6 & 0x1FF), f("torpedoes", w6 >> 9);
        break;
    case PHASER:
        ship(), place(), f("bearing", w6 & 0x1FF), f("recharge", w6 >> 9);
        break;
    case DETONATE:
        ship(), place(), f("torpedo", d[6]);
        break;
    case STATUS:
        // Here the word splits into two nibbles and a byte: 0x0312 is up 2, cloaked 1, armies 3.
        ship(), f("shields", word(d, 2)), f("hull", word(d, 4)), f("up", w6 & 15), f("cloaked", (w6 >> 4) & 15),
            f("armies", w6 >> 8);
        break;
    case ORBIT:
        ship(), place();
        break;
    case MAIL:
        // Unsigned, as in inorder(), so that a length above 32767 does not show as negative.
        ship(), f("textbytes", uint16_t(word(d, 2)));
        break;
    case NEWPLAYER:
        ship();
        break;
    case PLANETPHASER:
        // Byte 1 holds no ship in this kind but the high byte of the power: 3 means 768.
        f("power", d[1] * 256), f("x", word(d, 2)), f("y", word(d, 4)), f("bearing", word(d, 6));
        break;
    case PLANETTORP:
        ship(), f("star", d[2]), f("planet", d[3]), f("heading", word(d, 4)), f("torpedo", d[6]);
        break;
    case PLANETDETONATE:
        ship(), place(), f("torpedo", d[6]);
        break;
    case BEAM:
        // The army count is a signed byte here, so FE reads as -2.
        ship(), f("star", d[2]), f("planet", d[3]), f("armies", int8_t(d[4])), f("race", d[5]);
        break;
    case PLANETARMIES:
        ship(), f("star", d[2]), f("planet", d[3]), f("armies", word(d, 4));
        break;
    case DOWNLOAD:
        f("bytes", d[1]);
        break;
    case NACK:
        ship(), f("asks", d[2]);
        break;
    }
}

struct counts {
    // Counts every completed packet, damaged, resent and dropped ones included. A damaged NACK is
    // therefore in here but not in nacks below.
    std::map<int, long> packets;   // per kind
    long damaged = 0, resent = 0, outoforder = 0, noise = 0, nacks = 0;
    // All in ticks. lastpacket is -1 until the first packet, so the wait before it is not taken
    // for a silence.
    int32_t lastpacket = -1, silence = 0, silencefrom = 0;
};

// One direction of one port: its bytes read packet by packet.
struct reader {
    bool out = false;
    int port = 0;
    bool data = false;             // past the modem's CONNECT
    std::string modem;             // a modem line being gathered
    std::vector<uint8_t> pending;  // the packet being gathered
    size_t need = 0;               // its length, once its first byte is in
    long mailtext = 0;             // raw mail text still to come
    std::string mail;
    std::string noise;
    char result = 0;               // in, between packets: a digit that may begin a modem result
    size_t read = 0;               // bytes fed so far
    size_t lastgood = 0;           // bytes fed up to the end of the last packet that checked out
    // Eight bits wide like the number on the line, so it wraps from 255 to 0 by itself.
    uint8_t expected = 0;          // in: the receiver's next number; out: the sender's
    bool numbered = false;         // out: the first packet on the line gives the sender's numbering
    counts c;
};

struct report {
    std::vector<entry> entries;
    // Per port, the bytes received before which a digit and a carriage
    // return are noise: up to the last packet that checks out the call
    // was still up, and the modem says nothing in the middle of a call.
    size_t resultsafter[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    // The second index is the bool out, so false and true must keep meaning 0 and 1.
    reader dirs[4][2];             // [port][0 in, 1 out]
    std::vector<uint8_t> galaxy;   // the galaxy as it crossed the line
    bool downloadwhole = false;
};

// Turns the gathered bytes into one entry. It is called just before a packet begins, which puts
// the noise ahead of that packet in the report, and so the entry bears the tick of that packet's
// first byte rather than of the noise.
void flushnoise(report &r, reader &rd, int32_t tick)
{
    if (rd.noise.empty())
        return;
    entry e;
    e.tick = tick;
    e.out = rd.out;
    e.port = rd.port;
    // A run made up wholly of 0xFF is told apart from noise and is not counted as such.
    const bool preamble = rd.noise.find_first_not_of('\xff') == std::string::npos;
    e.text = preamble ? "sync preamble" : "noise";
    e.marks.push_back(std::to_string(rd.noise.size()) + (preamble ? " bytes 0xFF" : " bytes that are no packet"));
    // Counted for incoming bytes only; the sent direction's noise total stays 0.
    if (!rd.out && !preamble)
        rd.c.noise += long(rd.noise.size());
    rd.noise.clear();
    r.entries.push_back(std::move(e));
}

// The galaxy as it crossed the line, sent or received, for the picture.
void galaxychunk(report &r, const entry &e)
{
    // An entry holds 8 bytes, two of them kind and length, so a length above 6 would copy past its
    // end. Once the galaxy is whole, later downloads are ignored.
    if (e.data[1] > 6 || r.downloadwhole)
        return;
    // Pieces carry no position: they are joined in the order they come, which is right because
    // inorder() passes on each one once and in sequence.
    r.galaxy.insert(r.galaxy.end(), e.data.begin() + 2, e.data.begin() + 2 + e.data[1]);
    r.downloadwhole = r.galaxy.size() >= 2920;
}

// A packet in its turn, sent or received: the next is awaited, and a mail
// header's text or a piece of the galaxy is taken from it.
void inorder(report &r, reader &rd, const entry &e)
{
    // Damaged packets, resends, dropped packets and NACKs do not come through here, so they
    // neither move the number nor start a mail text.
    ++rd.expected;
    if (e.kind == MAILKIND)
        rd.mailtext = uint16_t(word(e.data, 2));
    if (e.kind == DOWNLOADKIND)
        galaxychunk(r, e);
}

void packetdone(report &r, reader &rd, int32_t tick)
{
    entry e;
    e.tick = tick;
    e.out = rd.out;
    e.port = rd.port;
    e.packet = true;
    const size_t len = rd.pending.size() - 2;
    e.data.assign(rd.pending.begin(), rd.pending.begin() + long(len));
    e.data.resize(8, 0);
    e.kind = rd.pending[0];
    e.seq = rd.pending[len];
    const uint8_t sum = packetsum(rd.pending.data(), int(len), uint8_t(e.seq));
    const uint8_t cksum = rd.pending[len + 1];
    rd.pending.clear();
    rd.need = 0;
    decode(e);
    counts &c = rd.c;
    if (c.lastpacket >= 0 && tick - c.lastpacket > c.silence) {
        c.silence = tick - c.lastpacket;
        c.silencefrom = c.lastpacket;
    }
    c.lastpacket = tick;
    // A damaged framing is counted as damaged only: its kind byte may be noise.
    if (sum == cksum) {
        ++c.packets[e.kind];
        rd.lastgood = rd.read;
    }
    if (sum != cksum) {
        ++c.damaged;
        e.marks.push_back("DAMAGED (checksum " + hex(cksum) + ", the bytes give " + hex(sum) + ")");
        if (!rd.out && e.kind != NACKKIND)
            e.marks.push_back("the receiver asks for #" + std::to_string(rd.expected));
    } else if (e.kind == NACKKIND) {
        ++c.nacks;
        e.marks.push_back(std::string(rd.out ? "NACK: asks the other side" : "NACK: the other side asks") +
                          " to go back to #" + std::to_string(e.data[2]));
    } else if (rd.out) {
        // Packets numbered while the port was closed never reached the line.
        if (!rd.numbered)
            rd.expected = uint8_t(e.seq);
        rd.numbered = true;
        if (e.seq == rd.expected) {
            inorder(r, rd, e);
        } else {
            ++c.resent;
            e.marks.push_back("RESEND");
        }
    } else if (e.seq == rd.expected) {
        inorder(r, rd, e);
    } else {
        ++c.outoforder;
        const int d = int(e.seq) - int(rd.expected);
        e.marks.push_back("OUT OF ORDER (expected #" + std::to_string(rd.expected) + "): dropped" +
                          (d % 5 == 0 ? ", the receiver asks for #" + std::to_string(rd.expected) : ""));
    }
    r.entries.push_back(std::move(e));
}

void modemline(report &r, reader &rd, int32_t tick)
{
    entry e;
    e.tick = tick;
    e.out = rd.out;
    e.port = rd.port;
    if (rd.out) {
        e.text = "modem command";
        e.marks.push_back(rd.modem);
    } else {
        e.text = "modem result";
        // Anything but a single digit from 0 to 8 gives -1 and is shown as it came.
        const int code = rd.modem.size() == 1 && rd.modem[0] >= '0' && rd.modem[0] <= '8' ? rd.modem[0] - '0' : -1;
        e.marks.push_back(code >= 0 ? rd.modem + " " + modemresults[code] : rd.modem);
    }
    rd.modem.clear();
    r.entries.push_back(std::move(e));
}

void feed(report &r, int port, bool out, const std::string &bytes, int32_t tick)
{
    reader &rd = r.dirs[port][out];
    rd.out = out;
    rd.port = port;
    for (const char ch : bytes) {
        const auto b = uint8_t(ch);
        ++rd.read;
        if (!rd.data) {
            if (b == '\r') {
                if (!rd.modem.empty()) {
                    const bool connect = !out && (rd.modem == "1" || rd.modem == "5");
                    modemline(r, rd, tick);
                    if (connect)
                        r.dirs[port][0].data = r.dirs[port][1].data = true;
                }
            } else if (b != '\n') {
                rd.modem += char(b);
            }
            continue;
        }
        if (rd.mailtext > 0) {
            rd.mail += char(b);
            if (--rd.mailtext == 0) {
                entry e;
                e.tick = tick;
                e.out = out;
                e.port = port;
                e.text = "mail text";
                const auto nul = rd.mail.find('\0');
                e.marks.push_back(quoted(rd.mail.substr(0, nul)));
                rd.mail.clear();
                r.entries.push_back(std::move(e));
            }
            continue;
        }
        if (rd.need == 0 && !out && rd.read > r.resultsafter[port]) {
            // After the call's last packet a digit and a carriage return
            // are the modem's result (no packet begins with a digit): NO
            // CARRIER when the other side has left, after which the port
            // carries the modem's results and commands again.
            if (rd.result) {
                const char digit = rd.result;
                rd.result = 0;
                if (b == '\r') {
                    flushnoise(r, rd, tick);
                    rd.modem = std::string(1, digit);
                    modemline(r, rd, tick);
                    if (digit == '3')
                        r.dirs[port][0].data = r.dirs[port][1].data = false;
                    continue;
                }
                rd.noise += digit;
            }
            if (b >= '0' && b <= '8') {
                rd.result = char(b);
                continue;
            }
        }
        if (rd.need == 0) {
            const uint16_t len = msg_length(b);
            if (len == 0) {
                rd.noise += char(b);
                continue;
            }
            flushnoise(r, rd, tick);
            rd.need = len + 2;
        }
        rd.pending.push_back(b);
        if (rd.pending.size() == rd.need)
            packetdone(r, rd, tick);
    }
}

report readline(const pc::recordfile &f, const size_t (&resultsafter)[4])
{
    report r;
    std::copy(std::begin(resultsafter), std::end(resultsafter), std::begin(r.resultsafter));
    int32_t tick = 0;
    for (const auto &e : f.events) {
        if (e.kind == pc::recordkind::tick)
            ++tick;
        else if (e.kind == pc::recordkind::ticks)
            tick += int32_t(e.value);
        else if (e.kind == pc::recordkind::sent || e.kind == pc::recordkind::arrived)
            feed(r, e.port, e.kind == pc::recordkind::sent, e.bytes, tick);
    }
    for (auto &port : r.dirs)
        for (auto &rd : port) {
            if (rd.result)
                rd.noise += std::exchange(rd.result, char(0));
            flushnoise(r, rd, tick);
        }
    return r;
}

// Read twice: first to find each port's last packet that checks out, then
// with the modem's results taken only after it.
report readline(const pc::recordfile &f)
{
    const report first = readline(f, report{}.resultsafter);
    size_t after[4];
    for (int port = 0; port < 4; ++port)
        after[port] = first.dirs[port][0].lastgood;
    return readline(f, after);
}

std::string seconds(int32_t tick)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", tick / TICKSPERSECOND);
    return b;
}

void printtext(const report &r, const pc::recordfile &f)
{
    std::printf("# %s", f.header.program.c_str());
    for (const auto &a : f.header.args)
        std::printf(" %s", a.c_str());
    std::printf("\n#   seconds   tick  dir  seq  kind            fields\n");
    for (const auto &e : r.entries) {
        std::printf("%10s %6d  %s  ", seconds(e.tick).c_str(), int(e.tick), e.out ? "->" : "<-");
        if (e.packet) {
            std::printf("#%-3d %-15s", e.seq, e.kind <= MAXKIND ? kindnames[e.kind] : "?");
            for (const auto &[name, value] : e.fields)
                std::printf(" %s %s", name.c_str(), value.c_str());
        } else {
            std::printf("     %-15s", e.text.c_str());
        }
        for (const auto &m : e.marks)
            std::printf("  [%s]", m.c_str());
        std::printf("\n");
    }
    std::printf("\n# summary%s\n", f.cut ? " (the recording was cut short)" : "");
    for (int port = 0; port < 4; ++port) {
        const reader &in = r.dirs[port][0], &out = r.dirs[port][1];
        if (in.c.packets.empty() && out.c.packets.empty() && in.c.damaged == 0)
            continue;
        std::printf("# port %d         sent  received\n", port + 1);
        for (int k = 1; k <= MAXKIND; ++k) {
            const auto s = out.c.packets.find(k), g = in.c.packets.find(k);
            if (s != out.c.packets.end() || g != in.c.packets.end())
                std::printf("#   %-14s %5ld %9ld\n", kindnames[k], s == out.c.packets.end() ? 0 : s->second,
                            g == in.c.packets.end() ? 0 : g->second);
        }
        std::printf("#   resent           %5ld\n", out.c.resent);
        std::printf("#   NACKs            %5ld %9ld\n", out.c.nacks, in.c.nacks);
        std::printf("#   damaged                %9ld\n", in.c.damaged);
        std::printf("#   out of order           %9ld\n", in.c.outoforder);
        std::printf("#   noise bytes            %9ld\n", in.c.noise);
        std::printf("#   longest silence: %s s received from %s s, %s s sent from %s s\n",
                    seconds(in.c.silence).c_str(), seconds(in.c.silencefrom).c_str(), seconds(out.c.silence).c_str(),
                    seconds(out.c.silencefrom).c_str());
    }
}

void printjson(const report &r, const pc::recordfile &f)
{
    std::printf("{\"program\": %s, \"args\": [", quoted(f.header.program).c_str());
    for (size_t i = 0; i < f.header.args.size(); ++i)
        std::printf("%s%s", i ? ", " : "", quoted(f.header.args[i]).c_str());
    std::printf("], \"cut\": %s,\n\"lines\": [\n", f.cut ? "true" : "false");
    for (size_t i = 0; i < r.entries.size(); ++i) {
        const entry &e = r.entries[i];
        std::printf(" {\"tick\": %d, \"seconds\": %s, \"dir\": \"%s\", \"port\": %d", int(e.tick), seconds(e.tick).c_str(),
                    e.out ? "out" : "in", e.port + 1);
        if (e.packet) {
            std::printf(", \"seq\": %d, \"kind\": %s, \"fields\": {", e.seq,
                        quoted(e.kind <= MAXKIND ? kindnames[e.kind] : "?").c_str());
            for (size_t k = 0; k < e.fields.size(); ++k) {
                const auto &[name, value] = e.fields[k];
                const std::string v = value.rfind("0x", 0) == 0 ? std::to_string(std::stoi(value, nullptr, 16)) : value;
                std::printf("%s\"%s\": %s", k ? ", " : "", name.c_str(), v.c_str());
            }
            std::printf("}");
        } else {
            std::printf(", \"what\": %s", quoted(e.text).c_str());
        }
        std::printf(", \"marks\": [");
        for (size_t k = 0; k < e.marks.size(); ++k)
            std::printf("%s%s", k ? ", " : "", quoted(e.marks[k]).c_str());
        std::printf("]}%s\n", i + 1 < r.entries.size() ? "," : "");
    }
    std::printf("],\n\"summary\": [");
    bool first = true;
    for (int port = 0; port < 4; ++port) {
        const reader &in = r.dirs[port][0], &out = r.dirs[port][1];
        if (in.c.packets.empty() && out.c.packets.empty() && in.c.damaged == 0)
            continue;
        std::printf("%s\n {\"port\": %d", first ? "" : ",", port + 1);
        first = false;
        for (const auto *d : {&out, &in}) {
            std::printf(", \"%s\": {\"packets\": {", d == &out ? "sent" : "received");
            bool k1 = true;
            for (const auto &[k, n] : d->c.packets) {
                std::printf("%s\"%s\": %ld", k1 ? "" : ", ", k <= MAXKIND ? kindnames[k] : "?", n);
                k1 = false;
            }
            std::printf("}, \"resent\": %ld, \"nacks\": %ld, \"damaged\": %ld, \"outoforder\": %ld, \"noise\": %ld, "
                        "\"longestsilence\": %s, \"silencefrom\": %s}",
                        d->c.resent, d->c.nacks, d->c.damaged, d->c.outoforder, d->c.noise,
                        seconds(d->c.silence).c_str(), seconds(d->c.silencefrom).c_str());
        }
        std::printf("}");
    }
    std::printf("\n]}\n");
}

// Returns the exit status so that main() can return it directly; --help drops it and ends with 0.
int usage()
{
    std::fprintf(stderr, "usage: vxline [--json] [--plot FILE.png] RECORDING\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    bool json = false;
    std::string plot, file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A --plot with no name after it fails its own test and falls to the "--" test below,
        // which ends in usage, as does a second recording name.
        if (a == "--json")
            json = true;
        else if (a == "--plot" && i + 1 < argc)
            plot = argv[++i];
        else if (a == "--help") {
            usage();
            return 0;
        } else if (a.rfind("--", 0) == 0 || !file.empty())
            return usage();
        else
            file = a;
    }
    if (file.empty())
        return usage();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxline: %s: cannot be read\n", file.c_str());
        return 2;
    }
    std::ostringstream all;
    all << in.rdbuf();
    pc::recordfile f;
    std::string error;
    if (!pc::readrecording(all.str(), f, error)) {
        std::fprintf(stderr, "vxline: %s: %s\n", file.c_str(), error.c_str());
        return 2;
    }
    const report r = readline(f);
    if (json)
        printjson(r, f);
    else
        printtext(r, f);
    if (!plot.empty()) {
        std::vector<vxplot::mark> marks;
        for (const auto &e : r.entries) {
            // The picture takes what took effect: damaged packets are left out, and so are
            // incoming ones that the receiver dropped. Outgoing resends stay in.
            if (!e.packet || (!e.marks.empty() && e.marks[0].rfind("DAMAGED", 0) == 0))
                continue;
            if (!e.out && !e.marks.empty() && e.marks[0].rfind("OUT OF ORDER", 0) == 0)
                continue;
            vxplot::mark m;
            m.tick = e.tick;
            m.local = e.out;
            m.kind = e.kind;
            // Depends on VECTOR to DETONATE being numbered in a row; all four carry x and y in the
            // same bytes.
            if (e.kind >= VECTOR && e.kind <= DETONATE) {
                m.x = word(e.data, 2);
                m.y = word(e.data, 4);
            } else if (e.kind == STATUS) {
                m.hull = word(e.data, 4);
            } else {
                continue;
            }
            marks.push_back(m);
        }
        // The report is already printed by now, so a failure here changes only the exit status.
        // The galaxy may be empty or partial if no whole download was recorded.
        if (!vxplot::draw(plot, r.galaxy, marks, f)) {
            std::fprintf(stderr, "vxline: %s: cannot be written\n", plot.c_str());
            return 1;
        }
    }
    return 0;
}
