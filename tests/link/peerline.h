// The far end of the serial line for the link tests: serial port 0 is put on
// a pseudo-terminal, and the test plays the other machine on its master side,
// writing the bytes that arrive and reading the bytes that go out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/pc/machine.h"
#include "platform/serial.h"
#include "world/world.h"

using bytes = std::vector<uint8_t>;

class peerline {
public:
    peerline()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            ADD_FAILURE() << "no pseudo-terminal";
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        pc::settings().com[0] = ptsname(master_);
        myport = 0;
    }
    ~peerline()
    {
        asiquit(0);
        close(master_);
    }

    bool open() { return asiopen(0, 3, 4096, 4096, 9600, 0, 1, 8, 1, 1) == 0; }

    // Bytes from the other machine, waited for until the port has them all
    // (the terminal carries them in its own time, whatever the machine's clock).
    void feed(const bytes &b)
    {
        const unsigned before = getrxcnt(0);
        ASSERT_EQ(write(master_, b.data(), b.size()), ssize_t(b.size()));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (getrxcnt(0) < before + b.size() && std::chrono::steady_clock::now() < until)
            delay(1);
        ASSERT_EQ(getrxcnt(0), before + b.size()) << "the bytes did not reach the port within 10 s";
    }

    // The next n bytes this machine has transmitted (fewer if they do not
    // come within 10 s).
    bytes take(size_t n)
    {
        bytes got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            uint8_t buf[4096];
            const ssize_t r = read(master_, buf, n - got.size() < sizeof buf ? n - got.size() : sizeof buf);
            if (r > 0) {
                got.insert(got.end(), buf, buf + r);
            } else {
                delay(1);   // the machine sends what it still holds
                pollfd p{master_, POLLIN, 0};
                poll(&p, 1, 1);
            }
        }
        return got;
    }

    // Forget whatever either side still holds.
    void drain()
    {
        uint8_t buf[4096];
        for (int i = 0; i < 20; ++i) {
            delay(1);
            while (read(master_, buf, sizeof buf) > 0) {
            }
        }
        asiclear(0, 1);
    }

private:
    int master_ = -1;
};

// A packet as it goes on the line: the message, its number, its checksum.
inline bytes wire(bytes message, uint8_t sequence)
{
    uint8_t sum = sequence;
    for (uint8_t b : message)
        sum = uint8_t(sum + b);
    message.push_back(sequence);
    message.push_back(sum);
    return message;
}

inline bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
