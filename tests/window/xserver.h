// A virtual X display for the window tests (Xvfb), and the X tools that type
// at the window and photograph it.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <png.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline bool installed(const char *tool)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t from = 0; from <= dirs.size();) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        if (access((dirs.substr(from, to - from) + "/" + tool).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

// Xvfb on a display number of its own.  Two servers left to find free
// numbers for themselves at the same moment can take over each other's
// socket, so each test asks for a number picked from its process id (the
// server says when it is ready through -displayfd) and tries the next one
// if that is taken.
class xserver {
public:
    xserver()
    {
        for (int tries = 0, n = 100 + getpid() % 800; tries < 20 && name.empty(); ++tries, ++n)
            if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                start(n);
    }
    ~xserver()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    xserver(const xserver &) = delete;
    xserver &operator=(const xserver &) = delete;

    std::string name;   // ":N", empty if the server did not start

    // A command run against this display; its standard output.
    std::string run(const std::string &command) const
    {
        std::string out;
        if (FILE *p = popen(("DISPLAY=" + name + " " + command + " 2>/dev/null").c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        return out;
    }

    // The id of the window with this title, waiting for it to be mapped.
    std::string findwindow(const std::string &title, std::chrono::seconds limit) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            std::string id = run("xdotool search --onlyvisible --name '" + title + "'");
            if (const auto nl = id.find('\n'); nl != std::string::npos)
                return id.substr(0, nl);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Keys typed at the window, as X key names (xdotool's).
    void type(const std::string &window, const std::string &keys) const
    {
        run("xdotool windowfocus " + window + " mousemove --window " + window + " 5 5 key --delay 40 " + keys);
    }

    // What a window manager sends when the player closes the window.
    void closewindow(const std::string &window) const
    {
        Display *d = XOpenDisplay(name.c_str());
        if (!d)
            return;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(std::stoul(window));
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
        XCloseDisplay(d);
    }

private:
    // Starts Xvfb on display n; name is set once it is ready.
    void start(int n)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]), display = ":" + std::to_string(n);
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        const ssize_t got = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        // Ready, and ours: a client can connect (a server that lost the
        // race for the number to another leaves a display no client reaches).
        Display *d = got > 0 && std::atoi(buf) == n ? XOpenDisplay((":" + std::to_string(n)).c_str()) : nullptr;
        if (d) {
            XCloseDisplay(d);
            pid = child;
            name = ":" + std::to_string(n);
        } else if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }

    pid_t pid = -1;
};

struct picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *at(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// What the window shows now, as the X server has it.
inline picture photograph(const xserver &x, const std::string &window, const std::filesystem::path &file)
{
    picture p;
    x.run("import -window " + window + " png:" + file.string());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        p.rgb.clear();
        return p;
    }
    p.width = int(image.width);
    p.height = int(image.height);
    return p;
}
