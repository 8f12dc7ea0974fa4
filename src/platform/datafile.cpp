// Reading a data file whole, through the recorder's tap.
#include "platform/datafile.h"

#include <cerrno>
#include <cstdio>

#include "platform/pc.h"
#include "platform/recorder.h"

fileread readdatafile(const char *name, std::string &bytes)
{
    pc::service();
    bytes.clear();
    fileread how = fileread::read;
    int error = 0;
    if (!pc::replaying()) {
        if (std::FILE *f = std::fopen(name, "rb")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                bytes.append(buf, n);
            if (std::ferror(f)) {
                how = fileread::unreadable;
                error = errno ? errno : EIO;
            }
            std::fclose(f);
        } else {
            error = errno;
            how = error == ENOENT ? fileread::absent : fileread::unreadable;
        }
        if (how != fileread::read)
            bytes.clear();
    }
    how = fileread(pc::tapfile(name, int(how), error, bytes));
    errno = error;
    return how;
}

bool datafileswritable() { return !pc::replaying(); }
