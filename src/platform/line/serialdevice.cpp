// A serial device through termios: raw bytes, no flow control, the modem
// lines DTR and RTS as asked.
#include "platform/line/serialdevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>

namespace pc {

namespace {

// The speeds of the serial kit that termios has a setting for.
speed_t termiosspeed(long baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B0;
    }
}

[[noreturn]] void fail(const std::string &path, const std::string &why)
{
    throw std::runtime_error(path + ": " + why);
}

} // namespace

serialdevice::serialdevice(const std::string &path, long baud, int parity, int stopbits,
                           int databits, bool dtr, bool rts)
{
    const speed_t speed = termiosspeed(baud);
    if (speed == B0)
        fail(path, "no device setting for " + std::to_string(baud) + " bits per second");
    fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd_)
        fail(path, std::strerror(errno));
    termios t{};
    if (::tcgetattr(fd_.get(), &t) != 0)
        fail(path, std::strerror(errno));

    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[databits - 5];
    if (parity != 0)
        t.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    if (stopbits == 2)
        t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0 ||
        ::tcsetattr(fd_.get(), TCSANOW, &t) != 0)
        fail(path, std::strerror(errno));
    // tcsetattr succeeds when any one setting took; read back what the device made of them.
    termios now{};
    if (::tcgetattr(fd_.get(), &now) != 0)
        fail(path, std::strerror(errno));
    if (::cfgetospeed(&now) != speed || ::cfgetispeed(&now) != speed)
        fail(path, "the device cannot run at " + std::to_string(baud) + " bits per second");
    if ((now.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB)) != (t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB)))
        fail(path, "the device cannot take these data bits, parity and stop bits");

    // A pseudo-terminal has no modem lines; a real port has.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    const int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    const int off = lines & ~on;
    if ((on && ::ioctl(fd_.get(), TIOCMBIS, &on) != 0 && errno != ENOTTY && errno != EINVAL) ||
        (off && ::ioctl(fd_.get(), TIOCMBIC, &off) != 0 && errno != ENOTTY && errno != EINVAL))
        fail(path, std::strerror(errno));
    ::tcflush(fd_.get(), TCIOFLUSH);
}

std::size_t serialdevice::send(const char *bytes, std::size_t n)
{
    const ssize_t put = ::write(fd_.get(), bytes, n);
    return put > 0 ? static_cast<std::size_t>(put) : 0;   // full, or the line is down: later
}

std::size_t serialdevice::recv(char *bytes, std::size_t room)
{
    const ssize_t got = ::read(fd_.get(), bytes, room);
    return got > 0 ? static_cast<std::size_t>(got) : 0;   // nothing yet, or the far end closed
}

} // namespace pc
