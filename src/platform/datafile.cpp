// Reading a data file whole: opened without blocking and looked at before a
// byte is read, so that a FIFO or a device under a data file's name is
// refused at once instead of waiting for a writer that never comes.
#include "platform/datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/recorder.h"

namespace {

struct fd {
    int n;
    ~fd()
    {
        if (n >= 0)
            close(n);
    }
};

databytes failed(const std::string &why) { return {{}, datafrom::error, why}; }

} // namespace

namespace {

databytes readfromdisk(const std::string &name, const std::string_view *builtin)
{
    const fd f{open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.n < 0) {
        if (errno == ENOENT && builtin)
            return {std::string(*builtin), datafrom::builtin, {}};
        return failed(std::strerror(errno));
    }
    struct stat st;
    if (fstat(f.n, &st) != 0)
        return failed(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return failed("a directory, not a file");
    if (!S_ISREG(st.st_mode))
        return failed("not a regular file");
    // Read straight into the bytes, with a byte of room beyond the size
    // found so that the end shows without growing; a file that grows while
    // it is read is read to its end all the same.
    databytes out{std::string(size_t(st.st_size) + 1, '\0'), datafrom::file, {}};
    std::size_t have = 0;
    for (;;) {
        if (have == out.bytes.size())
            out.bytes.resize(2 * have);
        const ssize_t n = read(f.n, out.bytes.data() + have, out.bytes.size() - have);
        if (n == 0) {
            out.bytes.resize(have);
            return out;
        }
        if (n > 0)
            have += size_t(n);
        else if (errno != EINTR)
            return failed(std::strerror(errno));
    }
}

} // namespace

databytes readdatafile(const std::string &name, const std::string_view *builtin)
{
    databytes d;
    if (!pc::replaying())
        d = readfromdisk(name, builtin);
    // The built-in copy is the program's own: the recording need not hold it.
    // Without a recording nothing is copied for it.
    std::string &kept = d.from == datafrom::error ? d.error : d.bytes;
    const bool tapped = pc::recording() || pc::replaying();
    std::string recorded = d.from == datafrom::builtin || !tapped ? std::string() : kept;
    d.from = datafrom(pc::tapfile(name, int(d.from), recorded));
    if (pc::replaying()) {
        if (d.from == datafrom::builtin && builtin)
            d.bytes = std::string(*builtin);
        else
            (d.from == datafrom::error ? d.error : d.bytes) = std::move(recorded);
    }
    return d;
}

bool datafileswritable() { return !pc::replaying(); }

// Also on the text screen, for a player who started the game from a desktop.
void unusabledatafile(const char *name, const std::string &what, const char *advice)
{
    if (advice)
        pcfatal(2, "%s: %s\n%s", name, what.c_str(), advice);
    pcfatal(2, "%s: %s", name, what.c_str());
}
