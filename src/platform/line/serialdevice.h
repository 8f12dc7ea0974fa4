// A real serial device behind a port (--com1 DEV ...): opened raw and
// non-blocking at the line settings that the program asks for.  A
// pseudo-terminal serves as well.
#pragma once

#include "platform/line/serialline.h"

#include <string>

namespace pc {

class serialdevice final : public serialline {
public:
    // parity 0 none, 1 odd, 2 even; stopbits 1-2 and databits 5-8, as the
    // kit has checked.  Throws std::runtime_error saying why
    // the device cannot be used (missing, not a terminal, speed it cannot do).
    serialdevice(const std::string &path, long baud, int parity, int stopbits, int databits,
                 bool dtr, bool rts);

    std::size_t send(const char *bytes, std::size_t n) override;
    std::size_t recv(char *bytes, std::size_t room) override;
    int waitfd() const override { return fd_.get(); }
    bool pending() const override { return false; }

private:
    descriptor fd_;
};

} // namespace pc
