// Reading a data file whole: opened without blocking and looked at before a
// byte is read, so that a FIFO or a device under a data file's name is
// refused at once instead of waiting for a writer that never comes.
#include "platform/datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/pc/datafile.h"
#include "platform/recorder/recorder.h"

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

namespace {

std::function<int(int)> syncer;

int flushtodisk(int fd) { return syncer ? syncer(fd) : fsync(fd); }

// The folder that holds name, for flushing its entries.
std::string folderof(const std::string &name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

} // namespace

void pc::setsyncer(std::function<int(int fd)> sync) { syncer = std::move(sync); }

bool writedatafile(const std::string &name, std::string_view bytes)
{
    const std::string tmp = name + ".new";
    const int f = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (f < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(f, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n == 0 || errno != EINTR) {
            if (n == 0)
                errno = ENOSPC;
            break;
        }
    }
    // The flush and the close are where a full or failing disk may speak last.
    bool ok = done == bytes.size() && flushtodisk(f) == 0;
    int why = errno;
    if (close(f) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (ok && rename(tmp.c_str(), name.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        unlink(tmp.c_str());
        errno = why;
        return false;
    }
    const fd folder{open(folderof(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return folder.n >= 0 && flushtodisk(folder.n) == 0;
}


// Also on the text screen, for a player who started the game from a desktop.
void unusabledatafile(const char *name, const std::string &what, const char *advice)
{
    if (advice)
        pcfatal(2, "%s: %s\n%s", name, what.c_str(), advice);
    pcfatal(2, "%s: %s", name, what.c_str());
}
