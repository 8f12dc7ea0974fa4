// The data files compiled into the programs, used when a file is absent.
#pragma once

#include <string_view>

extern const unsigned char builtin_universe[];
extern const unsigned long builtin_universe_size;
extern const unsigned char builtin_keydefs[];
extern const unsigned long builtin_keydefs_size;
extern const unsigned char builtin_images[];
extern const unsigned long builtin_images_size;

// One of them as the bytes that the data-file reader stands in with.
inline std::string_view builtincopy(const unsigned char *bytes, unsigned long size)
{
    return {reinterpret_cast<const char *>(bytes), size};
}
