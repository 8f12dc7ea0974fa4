// The router client's thread.  The machine's side only stores the port it
// wants and reads the line; everything that waits on the network (the
// gateway's answers, UPnP's discovery and its SOAP calls) happens here.
#include "platform/line/router/router.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#define ENABLE_STRNATPMPERR 1   // the library has it; its header hides it by default
#include <natpmp.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pc {

namespace {

using clock = std::chrono::steady_clock;

constexpr unsigned LEASE = 3600;             // seconds asked for; renewed at half of what is granted
constexpr int PMPWAIT = 600;                 // milliseconds for the gateway's NAT-PMP answer
constexpr int DISCOVERY = 1000;              // milliseconds UPnP's discovery listens for devices
const char *const DESCRIPTION = "Vextara modem";

// SIGINT and SIGTERM end the program as they always did, but only once the
// router thread has given the mapping back: the handler writes the signal
// to the thread's pipe, and the thread raises it again.
std::atomic<int> signalpipe{-1};

void onsignal(int sig)
{
    const int fd = signalpipe.load();
    const unsigned char c = static_cast<unsigned char>(sig);
    if (fd < 0 || ::write(fd, &c, 1) != 1) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

bool inrange(uint32_t a, uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); }

// The host's global IPv6 address (2000::/3), as the modem would be dialled
// there, or "".  No NAT stands in the way of one.
std::string globalipv6(const std::string &bindhost)
{
    if (!bindhost.empty() && bindhost.find(':') == std::string::npos)
        return {};   // listening on an IPv4 address only
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (const ifaddrs *i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6 || !(i->ifa_flags & IFF_UP))
            continue;
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(i->ifa_addr);
        if ((a->sin6_addr.s6_addr[0] & 0xE0) != 0x20)
            continue;
        char text[INET6_ADDRSTRLEN];
        if (::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text) && (bindhost.empty() || bindhost == text))
            found = text;
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace

bool sharedaddress(const std::string &ipv4)
{
    in_addr a{};
    if (::inet_pton(AF_INET, ipv4.c_str(), &a) != 1)
        return false;
    const uint32_t h = ntohl(a.s_addr);
    return inrange(h, 0x0A000000, 8) || inrange(h, 0xAC100000, 12) || inrange(h, 0xC0A80000, 16) ||
           inrange(h, 0x64400000, 10);
}

struct router::inside {
    std::string bindhost;
    int wake[2] = {-1, -1};          // the machine's side pokes the thread through it
    int sigs[2] = {-1, -1};          // SIGINT and SIGTERM reach the thread through it
    std::thread worker;

    mutable std::mutex lock;         // guards what follows
    int wanted = 0;
    int lost = 0;                    // a port whose mapping the router dropped: not asked for again
    bool stopping = false;
    std::string said;                // the line for the player
    bool answered = false;           // the router's outcome for wanted is known

    std::atomic<int> lastwanted{0};  // the machine's side: what it last asked for

    // The thread's own: the mapping held and how it was made.
    int held = 0;
    int publicport = 0;
    enum class way { none, pmp, upnp } how = way::none;
    clock::time_point renewat;
    UPNPUrls urls{};
    IGDdatas data{};
    bool haveigd = false;
    char lanaddr[64] = "";
    std::string outside;             // the router's outside address

    ~inside();
    void run();
    bool waitforwork();
    void settle(int port, const std::string &text);
    void giveup(int port);
    void map(int port);
    void renew();
    void unmap();
    bool pmpmap(int port, unsigned lease, std::string &why);
    bool upnpmap(int port, unsigned lease, std::string &why);
    std::string dialline(int port) const;
    std::string forwardline(int port, const std::string &why) const;
};

namespace {

// Threads whose router has gone while they still had to give a mapping
// back (a discovery under way takes a second or two): the machine does not
// wait for them, the program's end does.
struct finishing {
    std::mutex lock;
    std::vector<std::thread> threads;
    ~finishing()
    {
        for (std::thread &t : threads)
            t.join();
    }
};

finishing &finishers()
{
    static finishing f;
    return f;
}

} // namespace

router::router(std::string bindhost) : in_(std::make_shared<inside>())
{
    in_->bindhost = std::move(bindhost);
    if (::pipe2(in_->wake, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(in_->sigs, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "modem: cannot ask the router: %s\n", std::strerror(errno));
        return;
    }
    int expected = -1;
    if (signalpipe.compare_exchange_strong(expected, in_->sigs[1])) {
        for (const int sig : {SIGINT, SIGTERM}) {
            struct sigaction old{};
            ::sigaction(sig, nullptr, &old);
            if (old.sa_handler == SIG_DFL) {
                struct sigaction sa{};
                sa.sa_handler = onsignal;
                sigemptyset(&sa.sa_mask);
                sa.sa_flags = SA_RESTART;
                ::sigaction(sig, &sa, nullptr);
            }
        }
    }
    in_->worker = std::thread([in = in_] { in->run(); });
}

router::~router()
{
    if (!in_->worker.joinable())
        return;
    {
        const std::lock_guard g(in_->lock);
        in_->stopping = true;
    }
    const char c = 0;
    (void)!::write(in_->wake[1], &c, 1);
    finishing &f = finishers();
    const std::lock_guard g(f.lock);
    f.threads.push_back(std::move(in_->worker));
}

router::inside::~inside()
{
    int mine = sigs[1];
    if (mine >= 0 && signalpipe.compare_exchange_strong(mine, -1)) {
        for (const int sig : {SIGINT, SIGTERM}) {
            struct sigaction old{};
            ::sigaction(sig, nullptr, &old);
            if (old.sa_handler == onsignal)
                std::signal(sig, SIG_DFL);
        }
    }
    for (const int fd : {wake[0], wake[1], sigs[0], sigs[1]})
        if (fd >= 0)
            ::close(fd);
}

void router::want(int port)
{
    if (in_->lastwanted.exchange(port) == port || !in_->worker.joinable())
        return;
    {
        const std::lock_guard g(in_->lock);
        in_->wanted = port;
        in_->lost = 0;
        in_->answered = false;
        in_->said.clear();
    }
    const char c = 0;
    (void)!::write(in_->wake[1], &c, 1);
}

std::string router::line() const
{
    const std::lock_guard g(in_->lock);
    return in_->said;
}

bool router::asking() const
{
    const std::lock_guard g(in_->lock);
    return in_->wanted != 0 && !in_->answered;
}

// Until there is something to do: a change of the port wanted, the end, a
// signal, or the lease's renewal.  False when the thread is to end.
bool router::inside::waitforwork()
{
    for (;;) {
        {
            const std::lock_guard g(lock);
            if (stopping)
                return false;
            if (wanted != held && wanted != lost)
                return true;
        }
        if (held && clock::now() >= renewat)
            return true;
        int timeout = -1;
        if (held)
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(renewat - clock::now()).count());
        pollfd p[2] = {{wake[0], POLLIN, 0}, {sigs[0], POLLIN, 0}};
        if (::poll(p, 2, timeout < 0 ? -1 : timeout) < 0 && errno != EINTR)
            return false;
        char buf[16];
        while (::read(wake[0], buf, sizeof buf) > 0) {
        }
        unsigned char sig = 0;
        if (::read(sigs[0], &sig, 1) == 1) {
            unmap();
            std::signal(sig, SIG_DFL);
            ::kill(::getpid(), sig);
            return false;
        }
    }
}

void router::inside::run()
{
    while (waitforwork()) {
        int port;
        {
            const std::lock_guard g(lock);
            port = wanted;
        }
        if (held && held != port)
            unmap();
        if (!port && !held)
            continue;
        if (port && port != held)
            map(port);
        else if (held)
            renew();
    }
    unmap();
    if (haveigd)
        FreeUPNPUrls(&urls);
}

// The outcome for port, told once on standard error too.
void router::inside::settle(int port, const std::string &text)
{
    {
        const std::lock_guard g(lock);
        if (wanted != port)
            return;   // the modem has moved on meanwhile
        answered = true;
        if (said == text)
            return;
        said = text;
    }
    std::fprintf(stderr, "modem: %s\n", text.c_str());
}

std::string router::inside::dialline(int port) const
{
    std::string text = "friends dial " + outside + ":" + std::to_string(publicport);
    if (const std::string v6 = globalipv6(bindhost); !v6.empty())
        text += " (over IPv6 [" + v6 + "]:" + std::to_string(port) + ")";
    return text;
}

std::string router::inside::forwardline(int port, const std::string &why) const
{
    std::string text = "no router mapping";
    if (!why.empty())
        text += " (" + why + ")";
    text += ": forward port " + std::to_string(port) + " for friends outside your network";
    if (const std::string v6 = globalipv6(bindhost); !v6.empty())
        text += "; over IPv6 friends dial [" + v6 + "]:" + std::to_string(port);
    return text;
}

void router::inside::map(int port)
{
    std::string why, upnpwhy;
    outside.clear();
    if (pmpmap(port, LEASE, why) || upnpmap(port, LEASE, upnpwhy)) {
        held = port;
        if (sharedaddress(outside)) {
            // The router itself is behind another NAT: the port it opened
            // leads nowhere from the internet.
            unmap();
            settle(port, "no router mapping can help: the router's own outside address " + outside +
                             " is private or shared (a second router, or the provider's NAT, stands in front of it); "
                             "friends outside cannot reach port " + std::to_string(port));
            giveup(port);
            return;
        }
        settle(port, dialline(port));
        return;
    }
    if (why == "no router answered")
        why = upnpwhy;
    settle(port, forwardline(port, why));
    giveup(port);
}

// Not asked for again until the modem asks afresh: the answer stands.
void router::inside::giveup(int port)
{
    const std::lock_guard g(lock);
    if (wanted == port)
        lost = port;
}

void router::inside::renew()
{
    std::string why;
    const int port = held;
    const bool again = how == way::pmp ? pmpmap(port, LEASE, why) : upnpmap(port, LEASE, why);
    if (!again) {
        // The router is gone or has forgotten us: nothing is held any more
        // that could be given back.
        held = 0;
        how = way::none;
        settle(port, forwardline(port, "the router stopped keeping it: " + why));
        giveup(port);
    }
}

void router::inside::unmap()
{
    if (held > 0) {
        std::string why;
        if (how == way::pmp) {
            pmpmap(held, 0, why);
        } else if (how == way::upnp && haveigd) {
            const std::string ext = std::to_string(publicport);
            UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), "TCP", nullptr);
        }
    }
    held = 0;
    how = way::none;
}

namespace {

// One NAT-PMP request answered, or false (why says what went wrong).
bool pmpanswer(natpmp_t &n, natpmpresp_t &r, std::string &why)
{
    const auto until = clock::now() + std::chrono::milliseconds(PMPWAIT);
    for (;;) {
        const int rc = readnatpmpresponseorretry(&n, &r);
        if (rc >= 0)
            return true;
        if (rc != NATPMP_TRYAGAIN) {
            // The router's own refusals are told; a socket's failure (no
            // one at the gateway's port) is no answer at all.
            switch (rc) {
            case NATPMP_ERR_NOTAUTHORIZED: why = "the router refused it"; break;
            case NATPMP_ERR_OUTOFRESOURCES: why = "the router has no room for it"; break;
            case NATPMP_ERR_NETWORKFAILURE: why = "the router has no outside connection"; break;
            case NATPMP_ERR_UNSUPPORTEDVERSION:
            case NATPMP_ERR_UNSUPPORTEDOPCODE:
            case NATPMP_ERR_UNDEFINEDERROR: why = std::string("the router answered: ") + strnatpmperr(rc); break;
            default: why = "no router answered"; break;
            }
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now()).count();
        if (left <= 0) {
            why = "no router answered";
            return false;
        }
        timeval tv{};
        int wait = static_cast<int>(left);
        if (getnatpmprequesttimeout(&n, &tv) == 0)
            wait = std::min<int>(wait, static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000) + 1);
        pollfd p{n.s, POLLIN, 0};
        ::poll(&p, 1, std::max(wait, 1));
    }
}

} // namespace

bool router::inside::pmpmap(int port, unsigned lease, std::string &why)
{
    natpmp_t n{};
    if (initnatpmp(&n, 0, 0) < 0) {
        why = "no router answered";
        return false;
    }
    natpmpresp_t r{};
    bool ok = true;
    if (lease > 0) {
        ok = sendpublicaddressrequest(&n) >= 0 && pmpanswer(n, r, why) &&
             r.type == NATPMP_RESPTYPE_PUBLICADDRESS;
        if (ok) {
            char text[INET_ADDRSTRLEN];
            outside = ::inet_ntop(AF_INET, &r.pnu.publicaddress.addr, text, sizeof text) ? text : "";
        }
    }
    // A renewal asks for the outside port it was given; a removal names none.
    const int ask = lease == 0 ? 0 : held == port && publicport ? publicport : port;
    ok = ok && sendnewportmappingrequest(&n, NATPMP_PROTOCOL_TCP, static_cast<uint16_t>(port),
                                         static_cast<uint16_t>(ask), lease) >= 0 &&
         pmpanswer(n, r, why) && r.type == NATPMP_RESPTYPE_TCPPORTMAPPING;
    closenatpmp(&n);
    if (!ok || lease == 0)
        return ok;
    publicport = r.pnu.newportmapping.mappedpublicport;
    const unsigned granted = r.pnu.newportmapping.lifetime;
    if (granted == 0 || publicport == 0) {
        why = "the router gave no lease";
        return false;
    }
    how = way::pmp;
    renewat = clock::now() + std::chrono::seconds(std::max(1u, granted / 2));
    return true;
}

// UPnP: the gateway found by discovery (once; again after it failed us),
// then its outside address and the mapping to this host's LAN address.
bool router::inside::upnpmap(int port, unsigned lease, std::string &why)
{
    if (!haveigd || how != way::upnp) {
        if (haveigd)
            FreeUPNPUrls(&urls);
        haveigd = false;
        int err = 0;
        UPNPDev *devices = upnpDiscover(DISCOVERY, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &err);
        if (!devices) {
            why = "no router answered";
            return false;
        }
        urls = UPNPUrls{};
        data = IGDdatas{};
        const int found = UPNP_GetValidIGD(devices, &urls, &data, lanaddr, sizeof lanaddr);
        freeUPNPDevlist(devices);
        if (found == 0) {
            why = "no router answered";
            return false;
        }
        haveigd = true;
        if (found != 1) {
            why = "the router says it is not connected";
            FreeUPNPUrls(&urls);
            haveigd = false;
            return false;
        }
    }
    char external[40] = "";
    if (const int rc = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, external);
        rc != UPNPCOMMAND_SUCCESS || external[0] == 0) {
        why = "the router did not tell its outside address";
        return false;
    }
    outside = external;
    const std::string ext = std::to_string(port), leasetext = std::to_string(lease);
    int rc = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), ext.c_str(), lanaddr,
                                 DESCRIPTION, "TCP", nullptr, leasetext.c_str());
    unsigned granted = lease;
    if (rc == 725) {
        // OnlyPermanentLeasesSupported: the mapping lasts until it is removed.
        rc = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), ext.c_str(), lanaddr,
                                 DESCRIPTION, "TCP", nullptr, "0");
        granted = 0;
    }
    if (rc != UPNPCOMMAND_SUCCESS) {
        const char *text = strupnperror(rc);
        why = rc == 718 ? "the router refused it: port " + ext + " is mapped to another host"
                        : std::string("the router refused it: ") + (text ? text : "error " + std::to_string(rc));
        return false;
    }
    // What the router says it keeps, which may be less than asked.
    char client[40] = "", inport[6] = "", desc[80] = "", enabled[4] = "", duration[16] = "";
    if (UPNP_GetSpecificPortMappingEntry(urls.controlURL, data.first.servicetype, ext.c_str(), "TCP", nullptr,
                                         client, inport, desc, enabled, duration) == UPNPCOMMAND_SUCCESS &&
        duration[0]) {
        const long left = std::strtol(duration, nullptr, 10);
        if (left > 0 && static_cast<unsigned long>(left) < granted)
            granted = static_cast<unsigned>(left);
    }
    publicport = port;
    how = way::upnp;
    renewat = clock::now() + (granted ? std::chrono::seconds(std::max(1u, granted / 2)) : std::chrono::hours(24 * 365));
    return true;
}

} // namespace pc
