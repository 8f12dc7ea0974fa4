// A page has no web server of its own: it is the page that a host serves.
// Its modem only dials (a WebSocket to that host), so no page's call is
// ever handed to it, and serving a page from a page is refused.
#include "platform/line/webhost.h"

namespace pc {

std::filesystem::path defaultwebdir() { return {}; }

bool startwebhost(const std::string &, const std::filesystem::path &, std::string &why)
{
    why = "a page cannot serve the page";
    return false;
}

void stopwebhost() {}

int webhostport() { return 0; }

void answeringcalls(const void *, bool) {}

bool takeincomingcall(const void *, incomingcall &) { return false; }

bool handincall(descriptor &, const std::string &) { return false; }

} // namespace pc
