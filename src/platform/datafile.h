// The disk as the game reads it: a data file of the current directory read
// whole in one go, with the copy built into the program standing in when no
// file has that name.  Every data file and key script is read here, and
// here the recorder writes down what was read; a replay reads no file but
// is handed what its run read.
#pragma once

#include <string>
#include <string_view>

enum class datafrom { file, builtin, error };

struct databytes {
    std::string bytes;
    datafrom from = datafrom::error;
    std::string error;   // why it could not be read, when from is error
};

// The bytes of the regular file name.  When nothing has that name, the
// built-in copy if there is one (builtin not null), an error otherwise.
// Anything else under the name (a directory, a FIFO, a device) or a file
// that cannot be read is an error: it is opened without waiting and never
// read, so it cannot hold up the start.
databytes readdatafile(const std::string &name, const std::string_view *builtin = nullptr);

// Whether the program's own saves of its data files take place: not in a
// replay, whose run made them already.
bool datafileswritable();

// Writes the data file name anew with bytes, so that neither a program
// killed while saving nor the machine losing its power leaves half a file:
// the bytes go to name.new, which is flushed to the disk and renamed over
// name, and then the folder is flushed so that the rename is on the disk
// too.  false with errno saying why when a step fails (a full disk, an
// error of the disk): name is then as it was and name.new is gone.
bool writedatafile(const std::string &name, std::string_view bytes);

// A data file that is present but unusable: the message goes to standard
// error (and on the text screen) as "name: what", with a line of advice
// below it when there is one, and the program ends with status 2.
[[noreturn]] void unusabledatafile(const char *name, const std::string &what, const char *advice = nullptr);
