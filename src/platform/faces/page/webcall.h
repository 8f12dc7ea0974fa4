// A call the page's modem makes: a WebSocket carrying the line's bytes as
// binary messages, both ways.  Its events come in while the page has its
// turn; the modem looks at the call only when the machine services it.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

class webcall {
public:
    enum class state { opening, open, refused, closed };

    // The address of the line at HOST:PORT: ws://HOST:PORT/line, or wss://
    // from a page that came over https (which may call no plain socket);
    // "" when HOST has what no host name or address has.
    static std::string lineat(const std::string &hostport);

    // A call to url that is under way; failed() when the page cannot even
    // try it (no url).
    explicit webcall(const std::string &url);
    ~webcall();
    webcall(const webcall &) = delete;
    webcall &operator=(const webcall &) = delete;

    bool failed() const { return socket_ <= 0; }
    state now() const { return state_; }
    // All n bytes go into the page's buffer (a closed call takes them too:
    // recv() tells that the call has gone).
    std::size_t send(const char *bytes, std::size_t n);
    // Up to room of the bytes that have arrived.
    std::size_t recv(char *bytes, std::size_t room);
    // Nothing left to read and no more to come.
    bool ended() const { return state_ != state::open && state_ != state::opening && inbox_.empty(); }

    // The socket's events (from the page).
    void opened() { state_ = state::open; }
    void shut() { state_ = state_ == state::opening ? state::refused : state::closed; }
    void arrived(const char *bytes, std::size_t n) { inbox_.append(bytes, n); }

private:
    int socket_ = 0;
    state state_ = state::opening;
    std::string inbox_;
};

} // namespace pc
