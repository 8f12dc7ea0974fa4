// Inside the data files: how a save reaches the disk.
#pragma once

#include <functional>

namespace pc {

// Tests see a save's flushes to the disk: while a syncer is set, every
// flush of a data file or its folder that writedatafile makes calls it in
// place of fsync (it returns 0, or -1 with errno set).
void setsyncer(std::function<int(int fd)> sync);

} // namespace pc
