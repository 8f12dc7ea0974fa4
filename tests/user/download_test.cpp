// The user's side of joining: the galaxy arriving in universe-data messages
// and the ids the host announces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "link/connection.h"
#include "programs/role.h"
#include "programs/user/download.h"
#include "link/peerline.h"
#include "link/twoships.h"

namespace {

packet datamessage(const uint8_t *from, int bytes)
{
    packet p = makepacket({15, uint8_t(bytes)});
    std::memcpy(p.data + 2, from, size_t(bytes));
    return p;
}

std::vector<uint8_t> galaxybytes()
{
    std::vector<uint8_t> image(SYSTMBYTES);
    packsystm(image.data());
    return image;
}

// A galaxy unlike the empty one: every field of every body set.
void makegalaxy()
{
    for (int s = 0; s < NSYSTEMS; ++s) {
        for (int b = 0; b < 4; ++b) {
            BODY &body = b == 0 ? systm[s].star.mass : systm[s].planet[b - 1].mass;
            std::snprintf(body.name, sizeof body.name, "Body%d-%d", s, b);
            const int k = s * 4 + b;
            body.id = int16_t(k);
            body.cls = int16_t(b == 0 ? 3 + s % 3 : 1 + k % 2);
            body.x = int16_t(1000 * k - 20000);
            body.y = int16_t(-700 * k);
            body.head = int16_t(k % 2);
            body.radius = int16_t(100 + k);
            body.angle = int16_t(9 * k);
            body.inc = int16_t(k % 7);
            if (b > 0) {
                systm[s].planet[b - 1].armies = int16_t(k);
                systm[s].planet[b - 1].armytype = int16_t(s % 9);
            }
        }
        systm[s].star.xc = int16_t(s * 3000);
        systm[s].star.yc = int16_t(-s * 3000);
    }
}

TEST(download, GalaxyIsCompleteWithThe487thMessageAndLaterBytesAreRefused)
{
    resettwoships();
    makegalaxy();
    const std::vector<uint8_t> host = galaxybytes();
    cleargalaxy();

    // Seven bytes do not fit a message's data: refused, and nothing moves on.
    execpacket(datamessage(host.data(), 6));
    packet seven = datamessage(host.data(), 6);
    seven.data[1] = 7;
    execpacket(seven);
    int at = 6;
    for (int n = 2; n <= 486; ++n, at += 6) {
        execpacket(datamessage(host.data() + at, 6));
        ASSERT_EQ(downloaded, 0) << "message " << n;
    }
    execpacket(datamessage(host.data() + at, 4));
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(galaxybytes(), host);

    // The end mark leaves it complete; bytes past the end go nowhere.
    execpacket(makepacket({15, 0}));
    EXPECT_EQ(downloaded, 1);
    const uint8_t junk[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    execpacket(datamessage(junk, 6));
    execpacket(datamessage(junk, 1));
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(galaxybytes(), host);
}

TEST(handshake, OurOwnIdComesFirstAndTheHostsShipJoinsTheRing)
{
    resettwoships();
    // As Ctrl-D leaves the user side: alone on the ring, the count emptied.
    player[1] = PLAYER{};
    pmap[OURID] = pmap[PEERID] = nullptr;
    player[0].ship.next = &player[0];
    player[0].ship.id = 0x30;
    playercnt = 0;

    execpacket(makepacket({9, 0x31}));
    EXPECT_EQ(player[0].ship.id, 0x31);
    EXPECT_EQ(pmap[0x31], &player[0]);
    EXPECT_EQ(player[0].ship.next, &player[0]);
    EXPECT_EQ(playercnt, 1);

    execpacket(makepacket({9, 0x30}));
    EXPECT_EQ(pmap[0x30], &player[1]);
    EXPECT_EQ(player[1].ship.id, 0x30);
    EXPECT_EQ(player[0].ship.next, &player[1]);
    EXPECT_EQ(player[1].ship.next, &player[0]);
    EXPECT_EQ(playercnt, 2);
    EXPECT_EQ(out_sequence, 0);   // the user side answers nothing

    execpacket(makepacket({9, 0x90}));
    EXPECT_EQ(playercnt, 2);
}

// The galaxy's universe-data messages as a host sends them, numbered from 0,
// the end mark last.
bytes galaxyonline(const std::vector<uint8_t> &image)
{
    bytes line;
    uint8_t seq = 0;
    for (size_t at = 0; at < image.size(); at += 6) {
        const size_t n = image.size() - at < 6 ? image.size() - at : 6;
        bytes m{15, uint8_t(n), 0, 0, 0, 0, 0, 0};
        std::memcpy(m.data() + 2, image.data() + at, n);
        line = line + wire(m, seq++);
    }
    return line + wire({15, 0, 0, 0, 0, 0, 0, 0}, seq);
}

// ESC in a stalled download gives the call up; the next Ctrl-D calls a host
// started anew, whose galaxy is numbered from 0 again.
TEST(download, AfterAGivenUpCallTheNextHostsGalaxyIsTakenFromItsFirstPacket)
{
    resettwoships();
    makegalaxy();
    const std::vector<uint8_t> second = galaxybytes();
    cleargalaxy();
    std::vector<uint8_t> first(SYSTMBYTES, 0x5A);

    peerline line;
    ASSERT_TRUE(line.open());
    line.drain();
    startdownload();
    // Ten packets of the first host's galaxy and half of the eleventh, then
    // the line goes quiet.
    const bytes stalled = galaxyonline(first);
    line.feed(bytes(stalled.begin(), stalled.begin() + 105));
    receivepackets();
    ASSERT_EQ(in_sequence, 10);
    ASSERT_NE(pack_size, 0);
    playalone();
    EXPECT_EQ(in_sequence, 0);
    EXPECT_EQ(pack_size, 0);
    EXPECT_EQ(connected, 0);

    // Ctrl-D again: connected, the port open, a new download.
    connected = 1;
    ASSERT_TRUE(line.open());
    line.drain();
    startdownload();
    const bytes fresh = galaxyonline(second);
    ASSERT_EQ(fresh.size(), 488u * 10);
    for (size_t at = 0; at < fresh.size(); at += 1000) {
        const size_t n = fresh.size() - at < 1000 ? fresh.size() - at : 1000;
        line.feed(bytes(fresh.begin() + long(at), fresh.begin() + long(at + n)));
        receivepackets();
    }
    EXPECT_EQ(in_sequence, 488 % 256);
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(galaxybytes(), second);
}

} // namespace
