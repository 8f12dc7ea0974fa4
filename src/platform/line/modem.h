// The virtual Hayes modem behind a serial port: "AT" command lines from the
// program, numeric or verbose result codes back, and calls carried over TCP.
// Dialling "HOST" or "HOST:PORT" connects to that address; with S0=n (n > 0)
// it listens and answers a caller at the n-th ring.  Once connected, data
// passes raw in both directions until either side hangs up.  A busy or
// unanswered number is dialled again by the modem itself, every few seconds
// for a while, as long as the program gives it no new command.  A number
// dialled as HOST:PORT#CODE gives the host's modem that call code first.
#pragma once

#include "platform/line/router/router.h"
#include "platform/line/serialline.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace pc {

class webcall;

class modem final : public serialline {
public:
    static constexpr const char *DEFAULTPORT = "2323";

    // The real time that the network and the person at the other end keep
    // (a test gives a clock of its own).
    using realclock = std::function<std::chrono::steady_clock::time_point()>;

    // How the modem takes calls that come in.
    struct answering {
        // Have the home router open the listening port to the internet
        // while the modem listens (not for a loopback address).
        bool askrouter = false;
        // A caller must announce its ship within JOINWAIT of the galaxy's
        // end, or it is hung up and the modem answers the next caller, who
        // is sent everything the program has sent on the call so far.
        bool screencallers = false;
        // A caller's modem must give this code before the call rings ("":
        // any caller rings, and one that gives a code is taken too).
        std::string callcode;
    };
    static constexpr double JOINWAIT = 30000;   // milliseconds of machine time

    // listenat: "[ADDR:]PORT" where S0=n answers calls.
    explicit modem(std::string listenat, realclock now = std::chrono::steady_clock::now);
    modem(std::string listenat, realclock now, answering how);
    ~modem() override;

    // The address and port of a listenat (host empty: every address); false
    // when it is no [ADDR:]PORT.
    static bool parselisten(const std::string &listenat, std::string &host, std::string &port);

    void service() override;
    std::size_t send(const char *bytes, std::size_t n) override;
    std::size_t recv(char *bytes, std::size_t room) override;
    int waitfd() const override;
    bool pending() const override;
    status linestate() const override;
    void programwaits() override;

    enum result {
        ok = 0, connect = 1, ring = 2, nocarrier = 3, error = 4,
        nodialtone = 6, busy = 7, noanswer = 8
    };

private:
    // held: the call the program has on the line has lost its caller, who
    // never joined, and the modem waits for the next.
    enum class state { idle, ringing, dialling, online, held };

    void type(char c);
    void execute(const std::string &line);
    bool dial(std::string number);
    void startdialling();
    void redial();
    bool autoanswer(int rings);
    bool startlistening();
    void reset();
    void say(result r);
    void hangup();
    void goonline(std::string peer);
    std::string listeningport() const;
    std::string waitingline() const;
    void tellrouter();
    bool screened(bool now);
    void greet();
    void record(const char *bytes, std::size_t n);
    void flush();
    void heardcaller(const char *bytes, std::size_t n);
    void nextcaller();
    void checkjoined();
    bool silent() const;

    void acceptcallers();
    void answer(descriptor caller, std::string from);
    void ringcaller();
    bool callergone() const;
    void trynextaddress();
    void dialfailed(int err);
    void callfailed(result r);
    void checkdialling();

    std::string listenat_;
    realclock now_;
    std::unique_ptr<router> router_;   // none without one to ask
    answering how_;
    bool incoming_ = false;      // the call ringing or up came in on the listener

    // An incoming call until its caller has joined (screencallers): what the
    // program has sent on it, how much of that the caller now on the line
    // has been sent, where the galaxy ends in it, and by when (machine ms)
    // the caller must have joined (-1: the galaxy has not reached it yet).
    bool ontrial_ = false;
    std::string transcript_;
    std::size_t sentpos_ = 0;
    std::size_t galaxyend_ = std::string::npos;
    double joinby_ = -1;
    std::string heardtail_;      // the caller's last few bytes, for a packet cut between reads
    bool again_ = false;         // the caller ringing is the next for a held call: it is put straight through
    bool screenedcaller_ = false;   // whether the caller ringing has given its code, or needs none
    std::chrono::steady_clock::time_point greetby_;
    std::string dialcode_;       // the code the number being dialled carries
    state state_ = state::idle;
    bool settingup_ = true;      // from the port's opening until the modem first has a call to make or take
    std::string typed_;          // the command line being typed
    bool overflow_ = false;      // the line grew past what the modem holds
    std::string said_;           // what the modem has yet to say to the program
    bool echo_ = true;           // E
    bool verbose_ = true;        // V
    int answerrings_ = 0;        // S0

    descriptor listener_;
#ifdef __EMSCRIPTEN__
    // In a page the modem's calls are WebSockets to the host that served it.
    std::unique_ptr<webcall> web_;
#endif
    descriptor call_;            // the caller ringing, the call being dialled, or the call up
    std::string peer_;           // who is on the call: the number dialled, or the caller's address
    std::string number_;         // the number being dialled, as HOST:PORT
    std::string caller_;         // who rings: the caller's address, or the page that called
    double lastheard_ = 0;       // machine time in milliseconds of the last byte from the call
    double firstsent_ = -1;      // machine times of the call's first byte each way (-1: none yet)
    double firstheard_ = -1;
    bool dropped_ = false;       // the call that was up has ended
    result failed_ = ok;         // how the last dial failed (ok: it has not), until the next command

    // Ringing: machine time in milliseconds of the next ring and of the answer.
    int rings_ = 0;
    double nextring_ = 0;
    double answerat_ = -1;

    // Dialling: the addresses of the number, the next to try, the outcome so far.
    struct address {
        sockaddr_storage sa;
        socklen_t len;
    };
    std::vector<address> addresses_;
    std::size_t nextaddress_ = 0;
    result failure_ = nodialtone;
    std::chrono::steady_clock::time_point giveup_;

    // Dialling again: whether the dial under way is the modem's own, whether
    // another is due and when, and until when the modem keeps on.
    bool redialling_ = false;
    bool redialdue_ = false;
    std::chrono::steady_clock::time_point redialat_, redialuntil_;
};

} // namespace pc
