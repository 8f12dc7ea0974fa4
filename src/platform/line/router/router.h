// The host's home router asked to open the modem's listening port to the
// internet, so that a friend outside can call without the player forwarding
// a port by hand: NAT-PMP first (one datagram to the gateway), then UPnP's
// Internet Gateway Device.  All of it runs on a thread of its own beside
// the machine; the machine only reads what it has to tell.  The router is
// none of the machine's inputs: nothing of it is recorded, and a replay,
// which has no modem, makes no call to it.
#pragma once

#include <memory>
#include <string>

namespace pc {

class router {
public:
    // bindhost: the address the modem listens on ("" for every address).
    explicit router(std::string bindhost);
    // Has whatever mapping is held given back: at once when the thread is
    // idle, or once its call to the router is over (the program's end waits
    // for that).
    ~router();
    router(const router &) = delete;
    router &operator=(const router &) = delete;

    // The port to keep open from now on (0: none).  Cheap when it does not
    // change, so the modem says it at every service.
    void want(int port);

    // What the player should know about it in a few words: how a friend
    // outside dials in, or why none can and what to do; "" while there is
    // nothing to tell yet.
    std::string line() const;
    // Whether the router's first answer for the port wanted is still awaited.
    bool asking() const;

    struct inside;

private:
    std::shared_ptr<inside> in_;   // shared with the thread, which may outlive the router
};

// Whether an IPv4 address given as text lies in a private or shared range
// (10/8, 172.16/12, 192.168/16, 100.64/10), where the address a router
// has outside is itself behind another NAT.
bool sharedaddress(const std::string &ipv4);

} // namespace pc
