// The stand-in PC as a whole: start-up from the command line and the one way
// out of the program.
#pragma once

#include <string>

// Parse the command line and switch the machine on; --help and --version and
// usage errors end the program here.  name is "hostplayer" or "userplayer".
void bootpc(int argc, char **argv, const char *name);

// The game's state as text, asked for at every exit before the process
// ends and written to the --dump-state file.
void setstatedumper(std::string (*dump)());

// A harness that runs the game's code again and again in one process (a
// fuzz target) ends one run where the program would end: while a catcher is
// set, pcexit hands it the exit status instead, and the catcher must not
// return (it throws back to the harness).
void setexitcatcher(void (*catcher)(int code));

// Every exit of the program comes here.  In a window, an ending that leaves
// something on the screen (a message, the last of the dialogue) keeps it
// shown, the title asking for a key, until a key is pressed or the window
// is closed; an ending on a cleared screen (ESC confirmed) leaves at once.
[[noreturn]] void pcexit(int code);

// An ending for a reason the player must be told (a data file that cannot
// be used): the one-line message goes to standard error and on the text
// screen, then the program ends with code.
[[noreturn]] void pcfatal(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));

// What the program is busy with, in a few words, for the window's title
// while the call is up ("receiving the galaxy: ..."); nullptr when nothing.
void pcactivity(const char *text);

