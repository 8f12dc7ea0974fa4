// Running the built programs as processes for end-to-end tests: headless,
// in a folder of their own, with a key script; their state dump read back.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/launch.h"

struct program {
    pid_t pid = -1;
    std::filesystem::path dir;

    // Starts exe in dir with args; standard output and error go to dir/out.txt.
    // inchild (with its argument) prepares the child before it runs exe.
    program(const std::string &exe, const std::filesystem::path &folder, const std::vector<std::string> &args,
            bool (*inchild)(const void *) = nullptr, const void *with = nullptr)
        : pid(launch(exe, folder, args, inchild, with)), dir(folder)
    {
    }
    ~program()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    program(const program &) = delete;
    program &operator=(const program &) = delete;

    // The exit status, or -1 if it is still running after the time given.
    int wait(std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (const int status = exited(pid); status >= 0) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::string output() const
    {
        std::ifstream in(dir / "out.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Waits until the program has printed the text; false if it has not
    // within the limit or has left without it.
    bool awaitoutput(const std::string &text, std::chrono::seconds limit) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            siginfo_t info{};   // whether it has left, leaving it to wait() to collect
            const bool gone = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
            if (output().find(text) != std::string::npos)
                return true;
            if (gone || std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    nlohmann::json dump(const std::string &name = "state.json") const
    {
        std::ifstream in(dir / name);
        return nlohmann::json::parse(in);
    }
};

// A TCP port on the loopback that nothing listens on now.
inline int freeport()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// A socket listening on the loopback's TCP port (0: a free one), with room
// for that many calls waiting to be taken; -1 if the port cannot be had.
inline int listenonport(int port, int waiting = 1)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, waiting) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// A socket listening for one call on a free TCP port of the loopback,
// the port it took in port.
inline int listenonloopback(int &port)
{
    const int s = listenonport(0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

// A call to the loopback's TCP port, made again and again until it is
// answered (a modem still setting up answers nothing) or stop is set: the
// connected socket, or -1.
inline int callloopback(int port, const std::atomic<bool> &stop)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    while (!stop) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return s;
        close(s);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

// Whether something on this machine listens on the TCP port, as the kernel
// tells it (a connection to find out would be a call).
inline bool islistening(int port)
{
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);   // the heading
        while (std::getline(in, line)) {
            // "  sl  local_address rem_address   st ...": local as ADDR:PORT in hex, st 0A = LISTEN.
            std::istringstream fields(line);
            std::string sl, local, remote, st;
            fields >> sl >> local >> remote >> st;
            const auto colon = local.rfind(':');
            if (st == "0A" && colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                return true;
        }
    }
    return false;
}

// Waits until the port listens; false if it does not within the limit.
inline bool awaitlistening(int port, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!islistening(port)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void writekeys(const std::filesystem::path &file, const std::string &script)
{
    std::ofstream(file) << script;
}
