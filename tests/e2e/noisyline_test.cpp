// Both programs over a noisy line: a relay between the two virtual modems
// drops, flips and doubles bytes for the first seconds of the call, then
// carries them cleanly and at last cuts the line.  By then the packet
// layer's NACKs must have made every loss good: each side has executed, once
// and in order, every packet that crossed the clean line before the cut,
// and both hold the same galaxy, ships, torpedoes in flight and mail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "link/kinds.h"
#include "link/packet.h"
#include "platform/recorder/recording.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using clk = std::chrono::steady_clock;

constexpr long GALAXYBYTES = 488 * 10;   // the transfer on the line

// What crossed the relay in one direction.
struct direction {
    long bytes = 0, dropped = 0, flipped = 0, doubled = 0;
    std::vector<uint8_t> given;   // all that the sender gave the line, the cut notwithstanding
    std::vector<uint8_t> line;    // everything forwarded, noise and all
    size_t cleanfrom = 0;         // where in line the clean stretch begins
};

// The relay: listens for the user's call, dials the host, and copies bytes
// both ways.  From the end of the galaxy transfer until noiseend each byte
// is dropped, has one bit flipped or is sent twice, each with a third of the
// rate; from cut on nothing passes.  The transfer itself crosses cleanly:
// a loss among the last packets of the transfer, or of an answer to a NACK,
// is asked for only once more packets follow, and until the user's ship has
// joined the host sends none of its own.
class noisyrelay {
public:
    noisyrelay(int hostport, double rate, clk::time_point noiseend, clk::time_point cut)
        : rate_(rate), noiseend_(noiseend), cut_(cut)
    {
        listener_ = listenonloopback(port_);
        thread_ = std::thread([this, hostport] { relay(hostport); });
    }
    ~noisyrelay()
    {
        finish();
        close(listener_);
    }
    int port() const { return port_; }
    // Once the thread has ended (the programs have hung up).
    const direction &tohost() const { return dir_[0]; }
    const direction &touser() const { return dir_[1]; }
    // Once a call has joined the two, the relay reads each side to its end
    // (until the program has left); stopping only gives up a call not yet made.
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    void relay(int hostport)
    {
        pollfd lp{listener_, POLLIN, 0};
        while (!stop_ && poll(&lp, 1, 50) == 0) {
        }
        if (stop_)
            return;
        const int user = accept(listener_, nullptr, nullptr);
        // The host may still be setting up its modem: call until it answers.
        const int host = callloopback(hostport, stop_);
        if (host < 0) {
            close(user);
            return;
        }
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> chance(0, 1);
        const int from[2] = {user, host}, to[2] = {host, user};
        bool open[2] = {true, true};
        while (open[0] || open[1]) {
            pollfd p[2] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            for (int d = 0; d < 2; ++d) {
                if (!(p[d].revents & (POLLIN | POLLHUP)))
                    continue;
                uint8_t buf[4096];
                const ssize_t n = read(from[d], buf, sizeof buf);
                if (n <= 0) {
                    open[d] = false;
                    shutdown(to[d], SHUT_WR);
                    continue;
                }
                const auto now = clk::now();
                const bool noisy = dir_[1].bytes >= GALAXYBYTES && now < noiseend_;
                direction &dir = dir_[d];
                dir.given.insert(dir.given.end(), buf, buf + n);
                if (now >= cut_)
                    continue;   // the line is cut: what comes now is lost
                std::vector<uint8_t> out;
                for (ssize_t i = 0; i < n; ++i) {
                    ++dir.bytes;
                    const double c = noisy ? chance(random) : 1;
                    if (c < rate_ / 3) {
                        ++dir.dropped;
                    } else if (c < 2 * rate_ / 3) {
                        ++dir.flipped;
                        out.push_back(uint8_t(buf[i] ^ (1 << (random() % 8))));
                    } else if (c < rate_) {
                        ++dir.doubled;
                        out.push_back(buf[i]);
                        out.push_back(buf[i]);
                    } else {
                        out.push_back(buf[i]);
                    }
                }
                if (now < noiseend_)
                    dir.cleanfrom = dir.line.size() + out.size();
                dir.line.insert(dir.line.end(), out.begin(), out.end());
                for (size_t sent = 0; sent < out.size();) {
                    const ssize_t w = send(to[d], out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                    if (w <= 0)
                        break;
                    sent += size_t(w);
                }
            }
        }
        close(user);
        close(host);
    }

    double rate_;
    clk::time_point noiseend_, cut_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    direction dir_[2];
    std::thread thread_;
};

// The packets in bytes that crossed the line, framed as the packet layer
// frames them: a byte that begins no kind is passed over.  took(at, good)
// sees each whole packet (at its kind byte; good: its checksum holds) and
// answers how many bytes of raw mail text follow it.
template <typename F>
void framepackets(const std::vector<uint8_t> &line, F took)
{
    for (size_t i = 0; i < line.size();) {
        const uint16_t len = msg_length(line[i]);
        if (len == 0) {
            ++i;
            continue;
        }
        if (i + len + 2 > line.size())
            break;
        uint8_t sum = line[i + len];
        for (size_t k = 0; k < len; ++k)
            sum = uint8_t(sum + line[i + k]);
        const size_t at = i;
        i += len + 2;
        i += took(at, sum == line[at + len + 1]);
    }
}

// How many bytes of raw text follow the packet at at (a mail header's).
size_t mailtext(const std::vector<uint8_t> &line, size_t at)
{
    return line[at] == MAIL ? size_t(line[at + 2] | line[at + 3] << 8) : 0;
}

// What the receiver makes of the line: the packets whose checksum fails,
// the NACKs that come whole, the packets out of order that it drops (it
// expects them in order from number 0 and takes the raw text that follows
// an accepted mail header as text), and the number of the last whole packet
// that is no NACK from cleanfrom on, or -1.
struct receiving {
    long damaged = 0, nacks = 0, outoforder = 0, cleanpackets = 0;
    int lastclean = -1;
};
receiving received(const std::vector<uint8_t> &line, size_t cleanfrom)
{
    receiving r;
    uint8_t expected = 0;
    framepackets(line, [&](size_t at, bool good) -> size_t {
        const uint8_t seq = line[at + msg_length(line[at])];
        if (!good) {
            ++r.damaged;
            return 0;
        }
        if (line[at] == NACK) {
            ++r.nacks;
            return 0;
        }
        if (at >= cleanfrom) {
            r.lastclean = seq;
            ++r.cleanpackets;
        }
        if (seq != expected) {
            ++r.outoforder;
            return 0;
        }
        ++expected;
        return mailtext(line, at);
    });
    return r;
}

// What the sender gave the line: its NACKs, and the packets it sent again
// (numbered before the last new one), reading on from the number of the
// first packet on the line (those numbered while no port was open never
// reached it).
struct sending {
    long packets = 0, nacks = 0, resent = 0;
};
sending given(const std::vector<uint8_t> &line)
{
    sending s;
    int next = -1;
    framepackets(line, [&](size_t at, bool) -> size_t {
        const uint8_t seq = line[at + msg_length(line[at])];
        ++s.packets;
        if (line[at] == NACK) {
            ++s.nacks;
            return 0;
        }
        if (next >= 0 && seq != next) {
            ++s.resent;
            return 0;
        }
        next = uint8_t(seq + 1);
        return mailtext(line, at);
    });
    return s;
}

// Every byte that arrived on the line, as a recording holds them.
std::string arrivedbytes(const std::filesystem::path &recording)
{
    std::ifstream in(recording, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    pc::recordfile r;
    std::string error;
    EXPECT_TRUE(pc::readrecording(file, r, error)) << error;
    std::string bytes;
    for (const auto &e : r.events)
        if (e.kind == pc::recordkind::arrived)
            bytes += e.bytes;
    return bytes;
}

// What vxline reads in a recording, as JSON.
nlohmann::json linereport(const std::filesystem::path &recording)
{
    const auto out = recording.parent_path() / "line.json";
    const std::string command = std::string(VX_VXLINE) + " --json " + recording.string() + " > " + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    return nlohmann::json::parse(in);
}

// Race 4 on the host (ship 0x30) and race 5 on the user's side (0x40), each
// at home; warp 5, 10 torpedoes, phaser 10, no joystick.
const std::string HOSTDESIGN = "Enter \"4\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";
const std::string USERDESIGN = "Enter \"5\" Enter \"5\" Enter \"10\" Enter \"10\" Enter n\n";

std::vector<std::string> common(const std::filesystem::path &dir, const char *seed)
{
    return {"--headless", "--clock=10", "--seed", seed, "--keys", (dir / "keys.txt").string(),
            "--dump-state", (dir / "state.json").string(), "--record", (dir / "run.vxr").string()};
}

class noisyline : public ::testing::TestWithParam<double> {};

TEST_P(noisyline, NacksMakeEveryLossGoodOnceTheLineIsClean)
{
    const double rate = GetParam();
    tempdir root;
    const auto hostdir = root.path() / "host", userdir = root.path() / "user";
    std::filesystem::create_directories(hostdir);
    std::filesystem::create_directories(userdir);

    // At ten times real time 182 ticks are a second.  The user calls at
    // tick 200; the galaxy crosses the noise; both ships fire torpedoes and
    // phasers and the host's first minute alarm comes in the noise.  From
    // 7 s (tick ~1270) the line is clean: mail both ways, then one torpedo
    // each at tick 2500 that is still in flight when the line is cut at
    // 14 s (tick ~2550) and both leave at tick 2650.  A loss late in the
    // noise is asked for again only when enough packets have followed it, a
    // few seconds of the once-a-second messages: the clean stretch leaves
    // time for that.
    const auto start = clk::now();
    const int hostport = freeport();
    noisyrelay relay(hostport, rate, start + std::chrono::milliseconds(7000),
                     start + std::chrono::milliseconds(14000));
    writekeys(hostdir / "keys.txt", HOSTDESIGN + "C-d \"1\" Enter \"9600\" Enter\n"
                                                 "@700 KP* @800 p @900 KP* @1000 p @1100 KP* @1200 p\n"
                                                 "@1450 M Space f r o m Space h o s t Enter\n"
                                                 "@2500 KP*\n@2650 Esc Esc\n");
    writekeys(userdir / "keys.txt", USERDESIGN + "@200 C-d \"1\" Enter \"9600\" Enter \"127.0.0.1:" +
                                        std::to_string(relay.port()) + "\" Enter\n"
                                        "@750 KP* @850 p @950 KP* @1050 p @1150 KP*\n"
                                        "@1400 M Space f r o m Space u s e r Enter\n"
                                        "@2500 KP*\n@2650 Esc Esc\n");
    auto hostargs = common(hostdir, "7");
    hostargs.insert(hostargs.end(), {"--listen", "127.0.0.1:" + std::to_string(hostport)});
    program host(VX_HOSTPLAYER, hostdir, hostargs);
    program user(VX_USERPLAYER, userdir, common(userdir, "8"));
    ASSERT_EQ(user.wait(std::chrono::seconds(120)), 0) << user.output();
    ASSERT_EQ(host.wait(std::chrono::seconds(120)), 0) << host.output();
    relay.finish();

    const direction &up = relay.tohost(), &down = relay.touser();
    std::printf("rate %.3f: to host %ld bytes (%ld dropped, %ld flipped, %ld doubled), "
                "to user %ld bytes (%ld dropped, %ld flipped, %ld doubled)\n",
                rate, up.bytes, up.dropped, up.flipped, up.doubled, down.bytes, down.dropped, down.flipped,
                down.doubled);
    if (rate > 0) {
        EXPECT_GT(up.dropped + up.flipped + up.doubled + down.dropped + down.flipped + down.doubled, 0);
    }

    const nlohmann::json h = host.dump(), u = user.dump();
    ASSERT_EQ(u["downloaded"], 1) << user.output();
    ASSERT_EQ(h["playercnt"], 2);
    ASSERT_EQ(u["playercnt"], 2);

    // Every packet that crossed the clean line was run, in order: the
    // receiver expects the one after the last it was given.  The sender has
    // numbered only the few the cut kept back beyond that.
    for (const auto &[name, dir, sender, receiver] :
         {std::tuple{"to the host", &up, &u, &h}, std::tuple{"to the user", &down, &h, &u}}) {
        SCOPED_TRACE(name);
        const receiving r = received(dir->line, dir->cleanfrom);
        const int last = r.lastclean;
        ASSERT_GE(last, 0);
        std::printf("%s: %ld packets on the clean line, the last numbered %d; sent %d, expected next %d\n", name,
                    r.cleanpackets, last, int((*sender)["link"]["out_sequence"]), int((*receiver)["link"]["in_sequence"]));
        EXPECT_EQ((*receiver)["link"]["in_sequence"], (last + 1) % 256);
        const int held = (int((*sender)["link"]["out_sequence"]) - (last + 1) + 256) % 256;
        EXPECT_LT(held, 20);
    }

    // The same galaxy: each minute alarm moved the planets on both sides.
    // Planet armies are left out, since each machine grows them with its own
    // random numbers at the alarm.
    nlohmann::json hs = h["systems"], us = u["systems"];
    for (auto *systems : {&hs, &us})
        for (auto &s : *systems)
            for (auto &p : s["planets"])
                p.erase("armies");
    EXPECT_EQ(hs, us);

    // The same two ships, both at rest at home, each with its last torpedo
    // in flight on both machines.
    for (const char *field : {"id", "x", "y", "head", "vel", "sstat", "hstat", "cloaked", "torpsout"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(h["ships"][1][field], u["ships"][0][field]);
        EXPECT_EQ(u["ships"][1][field], h["ships"][0][field]);
    }
    EXPECT_EQ(h["ships"][0]["torpsout"], 1);
    EXPECT_EQ(u["ships"][0]["torpsout"], 1);
    EXPECT_EQ(h["ptorps"], u["ptorps"]);

    // The line as vxline reads each side's recording against what the
    // relay saw: each receiver's damaged packets, whole NACKs and packets
    // dropped out of order in what the relay delivered, each sender's NACKs
    // and packets sent again in what it gave the relay.  A NACK the noise
    // damaged counts among the sender's NACKs and the receiver's damaged
    // packets, so the NACKs sent and received are compared each at its end.
    struct side {
        const char *name;
        const direction *in, *out;
        std::filesystem::path folder;
    };
    long nacks = 0, resent = 0, damaged = 0;
    for (const auto &[name, in, out, folder] : {side{"the host", &up, &down, hostdir}, side{"the user", &down, &up, userdir}}) {
        SCOPED_TRACE(name);
        // The recording holds what the relay delivered, and at most the
        // modem's NO CARRIER after it (which may finish a packet the cut
        // left half sent).
        const std::string arrived = arrivedbytes(folder / "run.vxr");
        const std::string relayed(in->line.begin(), in->line.end());
        const auto from = arrived.find(relayed.substr(0, 64));
        ASSERT_NE(from, std::string::npos);
        const std::string tail = arrived.substr(std::min(arrived.size(), from + relayed.size()));
        EXPECT_EQ(arrived.substr(from, relayed.size()), relayed);
        EXPECT_TRUE(tail.empty() || tail == "3\r") << tail;
        std::vector<uint8_t> delivered = in->line;
        delivered.insert(delivered.end(), tail.begin(), tail.end());
        const receiving r = received(delivered, 0);
        const sending g = given(out->given);
        std::printf("%s: received %ld damaged, %ld NACKs, %ld out of order; sent %ld packets, %ld NACKs, "
                    "%ld again\n",
                    name, r.damaged, r.nacks, r.outoforder, g.packets, g.nacks, g.resent);

        const nlohmann::json report = linereport(folder / "run.vxr");
        const auto &summary = report["summary"][0];
        EXPECT_EQ(summary["received"]["damaged"], r.damaged);
        EXPECT_EQ(summary["received"]["nacks"], r.nacks);
        EXPECT_EQ(summary["received"]["outoforder"], r.outoforder);
        EXPECT_EQ(summary["sent"]["nacks"], g.nacks);
        EXPECT_EQ(summary["sent"]["resent"], g.resent);
        long sent = 0;
        for (const auto &[kind, n] : summary["sent"]["packets"].items())
            sent += n.get<long>();
        // Both leave at the same tick: what one side hands its line after
        // the other has hung up is in its recording but never reaches the
        // relay (seen on a loaded machine: two packets).
        EXPECT_GE(sent, g.packets);
        nacks += g.nacks;
        resent += g.resent;
        damaged += r.damaged;

        // Each packet counted is marked on its line.
        long marked[3] = {};
        for (const auto &l : report["lines"])
            for (const auto &m : l["marks"]) {
                const std::string mark = m;
                marked[0] += mark.starts_with("DAMAGED") && l["dir"] == "in";
                marked[1] += mark.starts_with("NACK") && l["dir"] == "out";
                marked[2] += mark == "RESEND" && l["dir"] == "out";
            }
        EXPECT_EQ(marked[0], r.damaged);
        EXPECT_EQ(marked[1], g.nacks);
        EXPECT_EQ(marked[2], g.resent);
    }
    if (rate > 0) {
        EXPECT_GT(damaged, 0);
        EXPECT_GT(nacks, 0);
        EXPECT_GT(resent, 0);
    }

    // Each mail line arrived once, whole.
    EXPECT_EQ(h["mail"]["front"], 1);
    EXPECT_EQ(h["mail"]["msgs"][1], " from user");
    EXPECT_EQ(u["mail"]["front"], 1);
    EXPECT_EQ(u["mail"]["msgs"][1], " from host");
}

// Up to 3 % of the bytes.  At 10 % two packets in three are damaged; every
// damaged packet draws a NACK and every NACK a replay of all that followed,
// and those replays, damaged in their turn, can multiply faster than the
// line clears them: such a line is beyond what go-back-N without timers
// can be sure to put right in the clean stretch.
INSTANTIATE_TEST_SUITE_P(rates, noisyline, ::testing::Values(0.0, 0.01, 0.03),
                         [](const auto &p) { return "permille" + std::to_string(int(p.param * 1000)); });

} // namespace
