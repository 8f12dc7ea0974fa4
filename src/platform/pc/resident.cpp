// A resident program's options: registered before the machine is switched
// on, read by the machine's command line, handed back by name.
#include "platform/resident.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/recorder/recorder.h"

namespace {

std::vector<residentoption> registered;
std::map<std::string, std::string> given;

} // namespace

// Replaces the whole list, so a second call drops the earlier options and invalidates pointers
// findresident has handed out.
void residentoptions(const residentoption *options, int count) { registered.assign(options, options + count); }

// Null means the option was not given; one given without text yields "". The pointer lasts until
// setresidentvalues replaces the map.
const char *residentvalue(const char *name)
{
    const auto v = given.find(name);
    return v == given.end() ? nullptr : v->second.c_str();
}

unsigned residentseed()
{
    const pc::options &o = pc::settings();
    // Either seed goes through tapseed; without --seed, it starts from the clock in whole seconds.
    return unsigned(pc::tapseed(o.seeded ? o.seed : unsigned(std::time(nullptr))));
}

void residentkeyrecord(const char *file) { pc::recordkeys(file); }

namespace pc {

const residentoption *findresident(const std::string &name)
{
    for (const residentoption &r : registered)
        if (name == r.name)
            return &r;
    return nullptr;
}

// The first option registered is the switch, so registration order matters.
std::string residentswitch() { return registered.empty() ? "" : registered[0].name; }

std::string residentnames(bool kept)
{
    std::vector<std::string> names;
    for (const residentoption &r : registered)
        if ((r.kept != 0) == kept)
            names.push_back(r.name);
    std::string all;
    // A lone name takes the i == 0 branch and gets no separator; two give "--a or --b".
    for (size_t i = 0; i < names.size(); ++i)
        all += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return all;
}

void residenthelp()
{
    for (const residentoption &r : registered) {
        // "--a" with "FILE" becomes "--a FILE", but with "[=N]" it becomes "--a[=N]".
        const std::string left = std::string(r.name) + (*r.shown && *r.shown != '[' ? " " : "") + r.shown;
        std::printf("  %-24s", left.c_str());
        for (const char *c = r.help; *c; ++c) {
            std::putchar(*c);
            // Indents continuation lines by the same 26 columns.
            if (*c == '\n')
                std::printf("  %-24s", "");
        }
        std::putchar('\n');
    }
}

void setresidentvalues(std::map<std::string, std::string> values) { given = std::move(values); }

} // namespace pc
