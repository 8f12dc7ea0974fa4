// The data files compiled into the programs, used when a file is absent.
#pragma once

extern const unsigned char builtin_universe[];
extern const unsigned long builtin_universe_size;
extern const unsigned char builtin_keydefs[];
extern const unsigned long builtin_keydefs_size;
extern const unsigned char builtin_images[];
extern const unsigned long builtin_images_size;
