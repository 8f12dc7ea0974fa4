// The host's --web options as its command line reads them: what is refused
// at the start, with status 2 and a line saying why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/programs.h"
#include "support/tempdir.h"

namespace {

// One command line the program must turn down, and a piece of text its output must contain.
struct refused {
    const char *program;
    std::vector<std::string> args;
    std::string says;
};

TEST(weboptions, AreRefusedAtTheStartWithWhy)
{
    const tempdir root;
    int held = 0;
    // Kept listening until the loop is over, so that the row naming this port finds it in use.
    const int taken = listenonloopback(held);
    ASSERT_GE(taken, 0);
    const refused table[] = {
        {VX_HOSTPLAYER, {"--web", "0"}, "--web wants [ADDR:]PORT"},
        {VX_HOSTPLAYER, {"--web", "page"}, "--web wants [ADDR:]PORT"},
        {VX_HOSTPLAYER, {"--web", ":8080"}, "--web wants [ADDR:]PORT"},
        {VX_HOSTPLAYER, {"--web", "70000"}, "--web wants [ADDR:]PORT"},
        {VX_HOSTPLAYER, {"--web"}, "--web wants a value"},
        {VX_HOSTPLAYER, {"--web", "2323"}, "--web wants a port of its own: the modem answers on 2323"},
        {VX_HOSTPLAYER, {"--web", "127.0.0.1:5000", "--listen", "5000"}, "--web wants a port of its own"},
        {VX_HOSTPLAYER, {"--web-dir", ""}, "--web-dir wants a file name"},
        {VX_HOSTPLAYER, {"--web", "127.0.0.1:" + std::to_string(held)},
         "cannot serve the page on 127.0.0.1:" + std::to_string(held) + ": Address already in use"},
        {VX_HOSTPLAYER, {"--replay", "run.vxr", "--web", "8080"}, "it goes with no"},
        {VX_USERPLAYER, {"--web", "8080"}, "unknown option '--web'"},
    };
    int n = 0;
    for (const refused &c : table) {
        // Names the row in a failure; a lone --web has no second argument to show.
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::vector<std::string> args{"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A folder for each run keeps its out.txt apart from the others'.
        program p(c.program, root.path() / std::to_string(n++), args);
        // wait gives -1 at the limit, so a program that starts up instead of refusing fails here,
        // and p's destructor then kills it.
        EXPECT_EQ(p.wait(std::chrono::seconds(60)), 2) << p.output();
        EXPECT_NE(p.output().find(c.says), std::string::npos) << p.output();
    }
    close(taken);
}

} // namespace
