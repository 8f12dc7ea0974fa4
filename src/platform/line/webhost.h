// The host's web server: on one port it serves the page that plays the
// user's side in a browser, and takes the page's WebSocket on /line as a
// call to the modem.  It runs on a thread of its own beside the machine and
// touches nothing of the machine's but the hand-over below; the call's bytes
// reach the program through the modem and the serial port as a TCP call's
// do, so the recorder sees them the same way.
#pragma once

#include "platform/line/serialline.h"

#include <filesystem>
#include <string>

namespace pc {

// The folder the page's build writes its files to, when no --web-dir says.
std::filesystem::path defaultwebdir();

// Serves the page out of dir on "[ADDR:]PORT" until stopwebhost(); false
// with why when the port cannot be had.
bool startwebhost(const std::string &listenat, const std::filesystem::path &dir, std::string &why);
void stopwebhost();
// The port it serves on (0 when it does not).
int webhostport();

// The hand-over of a call from the server's thread to the modem.  A modem
// says at every service whether it would take a caller now (as its own port
// accepts one); the pages' calls go to the first that does, until it stops.
// A call handed in while it answers waits until the modem takes it, and one
// still waiting when it stops is dropped, as a caller queued at a port that
// closes.
void answeringcalls(const void *modem, bool answering);
struct incomingcall {
    descriptor line;     // the modem's end of the call
    std::string caller;  // who called, for the window's title
};
// Takes the call waiting, if there is one, and stops answering: the next
// caller is busy until the modem answers again.
bool takeincomingcall(const void *modem, incomingcall &call);
// From the server: false (line left with the caller) when the modem is not
// answering or another call waits already.
bool handincall(descriptor &line, const std::string &caller);

} // namespace pc
