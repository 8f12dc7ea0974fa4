// A page has no home router to ask: its modem only dials (a WebSocket to
// the host that served it) and never listens, so it never keeps a port
// open and has nothing to tell of one.
#include "platform/line/router/router.h"

namespace pc {

router::router(std::string) {}

router::~router() = default;

void router::want(int) {}

std::string router::line() const { return {}; }

bool router::asking() const { return false; }

} // namespace pc
