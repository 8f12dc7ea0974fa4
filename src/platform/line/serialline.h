// What stands behind one of the PC's serial ports: the virtual modem or a
// real serial device.  The serial kit moves bytes between a port's buffers
// and its line whenever the machine is serviced; a line never blocks.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace pc {

// A file descriptor that closes itself.
class descriptor {
public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() { reset(); }
    descriptor(descriptor &&other) noexcept : fd_(other.release()) {}
    descriptor &operator=(descriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    descriptor(const descriptor &) = delete;
    descriptor &operator=(const descriptor &) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

class serialline {
public:
    virtual ~serialline() = default;
    // Timers and connections that move on their own (rings, dialling).
    virtual void service() {}
    // Takes up to n bytes that the program transmits; returns how many the
    // line took now (the rest stays in the transmit buffer).
    virtual std::size_t send(const char *bytes, std::size_t n) = 0;
    // Delivers up to room received bytes; returns how many.
    virtual std::size_t recv(char *bytes, std::size_t room) = 0;
    // A descriptor that becomes readable when bytes may arrive, or -1.
    virtual int waitfd() const = 0;
    // Whether recv may deliver bytes that the descriptor does not announce
    // (the line's own words, or a line without a descriptor): the kit then
    // asks it at every service, and otherwise when the descriptor is ready.
    virtual bool pending() const { return true; }

    // The call's state in a few words for the window's title ("" when there
    // is nothing to tell), and whether the call is up and talking.
    struct status {
        std::string text;
        bool talking = false;
    };
    virtual status linestate() const { return {}; }

    // The program has turned to the keyboard for a typed line: what it had
    // the line do before that (a modem's set-up) is over.
    virtual void programwaits() {}
};

// Tests and fuzz targets put a line of their own behind the ports: while a
// maker is set, asiopen takes the port's line from it instead of opening
// the modem or a device (nullptr from it: the port cannot be opened).
void setlinemaker(std::function<std::unique_ptr<serialline>(int port)> make);

void serialfinish();           // at exit: close every port
bool linesopen();              // a port is open (its line is serviced each tick)

} // namespace pc
