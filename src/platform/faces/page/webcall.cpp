#include "platform/faces/page/webcall.h"

#include <algorithm>
#include <emscripten.h>
#include <emscripten/websocket.h>

#include "platform/pc/wait.h"

namespace pc {

namespace {

EM_BOOL onopen(int, const EmscriptenWebSocketOpenEvent *, void *call)
{
    static_cast<webcall *>(call)->opened();
    pageevent();
    return EM_TRUE;
}

// An error is followed by the close, which tells it all.
EM_BOOL onerror(int, const EmscriptenWebSocketErrorEvent *, void *) { return EM_TRUE; }

EM_BOOL onclose(int, const EmscriptenWebSocketCloseEvent *, void *call)
{
    static_cast<webcall *>(call)->shut();
    pageevent();
    return EM_TRUE;
}

// A text message is no part of the line: only binary ones carry its bytes.
EM_BOOL onmessage(int, const EmscriptenWebSocketMessageEvent *e, void *call)
{
    if (!e->isText) {
        static_cast<webcall *>(call)->arrived(reinterpret_cast<const char *>(e->data), e->numBytes);
        pageevent();
    }
    return EM_TRUE;
}

} // namespace

std::string webcall::lineat(const std::string &hostport)
{
    // The browser throws at an address it cannot parse instead of refusing
    // the call: a host is letters, digits, dots and dashes, or an IPv6
    // address in brackets.
    const char *const v6 = "0123456789abcdefABCDEF:.[]";
    const char *const named = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:";
    if (hostport.empty() || hostport.find_first_not_of(hostport.starts_with('[') ? v6 : named) != std::string::npos)
        return "";
    const bool secure = EM_ASM_INT({ return location.protocol === 'https:' ? 1 : 0; });
    return (secure ? "wss://" : "ws://") + hostport + "/line";
}

webcall::webcall(const std::string &url)
{
    if (url.empty())
        return;
    EmscriptenWebSocketCreateAttributes attrs;
    emscripten_websocket_init_create_attributes(&attrs);
    attrs.url = url.c_str();
    attrs.protocols = nullptr;
    const EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attrs);
    if (s <= 0)
        return;
    socket_ = s;
    emscripten_websocket_set_onopen_callback(s, this, onopen);
    emscripten_websocket_set_onerror_callback(s, this, onerror);
    emscripten_websocket_set_onclose_callback(s, this, onclose);
    emscripten_websocket_set_onmessage_callback(s, this, onmessage);
}

webcall::~webcall()
{
    if (socket_ <= 0)
        return;
    // Deleting the socket takes its handlers away: no event of it reaches
    // this call once it is gone.
    emscripten_websocket_close(socket_, 1000, "");
    emscripten_websocket_delete(socket_);
}

std::size_t webcall::send(const char *bytes, std::size_t n)
{
    if (state_ == state::open && n > 0)
        emscripten_websocket_send_binary(socket_, const_cast<char *>(bytes), uint32_t(n));
    return n;
}

std::size_t webcall::recv(char *bytes, std::size_t room)
{
    const std::size_t n = std::min(room, inbox_.size());
    std::copy_n(inbox_.data(), n, bytes);
    inbox_.erase(0, n);
    return n;
}

} // namespace pc
