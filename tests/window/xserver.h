// A virtual X display for the window tests (Xvfb), the X tool that types at
// the window, and the window's picture as the server has it.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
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
    // screen: Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit xserver(const std::string &screen = "1600x1200x24")
    {
        // A window that has gone (its program ended or put up another) is
        // an error to Xlib, whose own handler would end the test program:
        // the call fails instead and the test says what did not come.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        for (int tries = 0, n = 100 + getpid() % 800; tries < 20 && name.empty(); ++tries, ++n)
            if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                start(n, screen);
    }
    ~xserver()
    {
        if (wmpid > 0) {
            kill(wmpid, SIGTERM);
            waitpid(wmpid, nullptr, 0);
        }
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    xserver(const xserver &) = delete;
    xserver &operator=(const xserver &) = delete;

    std::string name;   // ":N", empty if the server did not start
    std::string why = "no free display number";   // why not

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

    // The id of the mapped window whose title (its UTF-8 name) starts with
    // prefix, waiting for it to be mapped.
    std::string findwindow(const std::string &prefix, std::chrono::seconds limit) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (const std::string id = mapped(prefix); !id.empty())
                return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // Keys typed at the window, as X key names (xdotool's).
    void type(const std::string &window, const std::string &keys) const
    {
        run("xdotool windowfocus " + window + " mousemove --window " + window + " 5 5 key --delay 40 " + keys);
    }
    // Text typed at the window, character by character.
    void typetext(const std::string &window, const std::string &text) const
    {
        run("xdotool windowfocus " + window + " mousemove --window " + window + " 5 5 type --delay 40 '" + text + "'");
    }

    // The window's title as a window manager reads it (its UTF-8 name).
    std::string title(const std::string &window) const
    {
        Display *d = XOpenDisplay(name.c_str());
        if (!d)
            return {};
        const std::string t = titleof(d, Window(std::stoul(window)));
        XCloseDisplay(d);
        return t;
    }

    // The type of the window's WM_NAME, the name that X clients of every age
    // read ("" without one).
    std::string nametype(const std::string &window) const
    {
        Display *d = XOpenDisplay(name.c_str());
        if (!d)
            return {};
        std::string type;
        XTextProperty p{};
        if (XGetWMName(d, Window(std::stoul(window)), &p) && p.encoding != None) {
            if (char *n = XGetAtomName(d, p.encoding)) {
                type = n;
                XFree(n);
            }
        }
        if (p.value)
            XFree(p.value);
        XCloseDisplay(d);
        return type;
    }

    // Waits until the window's title is one that ok accepts; the last title
    // seen (which the caller checks with ok again to tell a timeout).
    template <typename F>
    std::string awaittitle(const std::string &window, F ok, std::chrono::seconds limit) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        std::string t = title(window);
        while (!ok(t) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            t = title(window);
        }
        return t;
    }

    // Starts a window manager (openbox) on the display; true once it takes
    // new windows: it frames one of our own.  Its check window on the root
    // comes earlier, while it still starts up; a window mapped then may be
    // left unmapped and unframed for good.
    bool startwm(std::chrono::seconds limit)
    {
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            setenv("DISPLAY", name.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
            _exit(127);
        }
        wmpid = child;
        Display *d = XOpenDisplay(name.c_str());
        if (!d)
            return false;
        const Window root = DefaultRootWindow(d);
        const Window probe = XCreateSimpleWindow(d, root, 0, 0, 16, 16, 0, 0, 0);
        bool framed = false;
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!framed && std::chrono::steady_clock::now() < until) {
            // Asked again each time: a request made before the window
            // manager listened was the server's to grant, or is lost.
            XMapWindow(d, probe);
            XSync(d, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Window r, parent, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(d, probe, &r, &parent, &children, &n)) {
                framed = parent != root;
                if (children)
                    XFree(children);
            }
            if (!framed && waitpid(child, nullptr, WNOHANG) == child) {
                wmpid = -1;
                break;
            }
        }
        XDestroyWindow(d, probe);
        XCloseDisplay(d);
        return framed;
    }

    // Where the window and the window manager's frame round it lie on the
    // screen, as the window manager tells (_NET_FRAME_EXTENTS).
    struct placing {
        int x = 0, y = 0, width = 0, height = 0;          // the window itself
        long left = 0, right = 0, top = 0, bottom = 0;    // the frame's widths
        bool framed = false;                              // the window manager told them
    };
    placing placed(const std::string &window) const
    {
        placing p;
        Display *d = XOpenDisplay(name.c_str());
        if (!d)
            return p;
        const Window w = Window(std::stoul(window));
        XWindowAttributes a;
        Window child;
        if (XGetWindowAttributes(d, w, &a) &&
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &p.x, &p.y, &child)) {
            p.width = a.width;
            p.height = a.height;
        }
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *value = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &value) == Success &&
            value && count == 4) {
            const long *e = reinterpret_cast<const long *>(value);
            p.left = e[0], p.right = e[1], p.top = e[2], p.bottom = e[3];
            p.framed = true;
        }
        if (value)
            XFree(value);
        XCloseDisplay(d);
        return p;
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
    static std::string titleof(Display *d, Window w)
    {
        std::string t;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *value = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &value) == Success &&
            value) {
            t.assign(reinterpret_cast<char *>(value), count);
            XFree(value);
        }
        return t;
    }

    // A mapped window whose title starts with prefix, or "": a top-level
    // one, or one that a window manager has put in its frame.
    std::string mapped(const std::string &prefix) const
    {
        Display *d = XOpenDisplay(name.c_str());
        if (!d)
            return {};
        const std::string found = mappedunder(d, DefaultRootWindow(d), prefix, 3);
        XCloseDisplay(d);
        return found;
    }
    static std::string mappedunder(Display *d, Window w, const std::string &prefix, int depth)
    {
        std::string found;
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && found.empty(); ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
                    continue;
                if (titleof(d, children[i]).starts_with(prefix))
                    found = std::to_string(children[i]);
                else if (depth > 1)
                    found = mappedunder(d, children[i], prefix, depth - 1);
            }
            if (children)
                XFree(children);
        }
        return found;
    }

    // Starts Xvfb on display n; name is set once it is ready: the server has
    // said so through -displayfd and its socket takes a client.
    void start(int n, const std::string &screen)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]), display = ":" + std::to_string(n);
            // The server goes when the test program goes, however it ends,
            // and keeps none of its output open: ctest waits for whatever
            // holds the test's pipe.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            // -noreset: a server whose last client leaves starts afresh and
            // refuses whoever connects meanwhile (the game starting just
            // after the readiness check or an xdotool run has closed).
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its number, then a newline, and gives up if
        // either write fails: the pipe stays open until the whole line is in.
        const std::string said = readline(fds[0], std::chrono::seconds(30));
        close(fds[0]);
        const std::string display = ":" + std::to_string(n);
        if (said.ends_with('\n') && std::atoi(said.c_str()) == n && accepts(display)) {
            pid = child;
            name = display;
            return;
        }
        why = said.ends_with('\n') ? "Xvfb on " + display + " took no client" : "Xvfb on " + display + " never said it was ready";
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }

    // What comes through fd up to its first newline (included), its end or
    // the time limit.
    static std::string readline(int fd, std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        std::string line;
        char c;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1 || read(fd, &c, 1) != 1)
                return line;
            line += c;
            if (c == '\n')
                return line;
        }
    }

    // Whether a client can open the display, trying for up to ten seconds.
    static bool accepts(const std::string &display)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (Display *d = XOpenDisplay(display.c_str())) {
                XCloseDisplay(d);
                return true;
            }
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    pid_t pid = -1, wmpid = -1;
};

// A test at its own X display, skipped where the X tools are not installed.
class xtest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool"})
            if (!installed(tool))
                GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh --test installs it)";
        x = std::make_unique<xserver>(screen);
        ASSERT_FALSE(x->name.empty()) << "Xvfb did not start: " << x->why;
    }
    std::unique_ptr<xserver> x;
    std::string screen = "1600x1200x24";   // the display's size, as a fixture may set it
};

struct picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *at(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// What the window shows now, as the X server has it; empty if the window
// is not mapped (any more).
inline picture photograph(const xserver &x, const std::string &window)
{
    picture p;
    Display *d = XOpenDisplay(x.name.c_str());
    if (!d)
        return p;
    const Window w = Window(std::stoul(window));
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
        if (XImage *image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
            const auto channel = [](unsigned long pixel, unsigned long mask) {
                return uint8_t((pixel & mask) >> __builtin_ctzl(mask));
            };
            p.width = a.width;
            p.height = a.height;
            p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
            for (int y = 0; y < p.height; ++y)
                for (int col = 0; col < p.width; ++col) {
                    const unsigned long pixel = XGetPixel(image, col, y);
                    uint8_t *to = p.rgb.data() + (size_t(y) * size_t(p.width) + size_t(col)) * 3;
                    to[0] = channel(pixel, image->red_mask);
                    to[1] = channel(pixel, image->green_mask);
                    to[2] = channel(pixel, image->blue_mask);
                }
            XDestroyImage(image);
        }
    XCloseDisplay(d);
    return p;
}
